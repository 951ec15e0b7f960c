#pragma once

#include "objectmodel/Colors.h"

#include <QString>

class CDataObject;

// Services of higher subsystems that the object model calls. The object model is the lowest
// subsystem and links nothing above it: each service is a function pointer that the owning
// subsystem installs at start-up. Every hook may be left null; the object model then does what a
// document without that subsystem needs (documented per hook).
struct CObjectModelHooks {
  // The nearest character (CCharacter) at or above `object`, or null. Unset: no object has a
  // character, so objects of classes copied only with their character are never copied.
  CDataObject* (*findCharacter)(const CDataObject* object) = nullptr;
  // Sets the "LTM" member of the 3D object `object` (IsObject3D) to its bind-pose or build-pose
  // local matrix, through an accessor. Unset: nothing happens.
  void (*updateLTMFromBindOrDefaultPose)(CDataObject* object) = nullptr;
  // Whether `object` is selected as a whole, and whether it is the last selected object. Unset:
  // false.
  bool (*isSelected)(const CDataObject* object) = nullptr;
  bool (*isLastSelected)(const CDataObject* object) = nullptr;
  // The interface text of identifier `id`. Unset: the empty text.
  QString (*localText)(unsigned id) = nullptr;
  // The interface colour in which data objects are listed in the copy-skin matching dialog.
  // Unset: the colour table's default, (62, 62, 62, 255).
  RGBAi (*defaultMatchingColor)() = nullptr;
};

// The installed hooks (a plain global; no lock: installed once at start-up on the GUI thread).
CObjectModelHooks& ObjectModelHooks();
