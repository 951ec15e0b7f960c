#pragma once

#include "scene/MRSKey.h"

#include <map>

class CObject3D;

// What a track hands to a layer-wide key operation: its copy of one frame's value, pasted later
// into a key of the same or another track. Owned by the operation that asked for it.
class ObjectKeyDataElementBase {
 public:
  ObjectKeyDataElementBase() = default;
  ObjectKeyDataElementBase(const ObjectKeyDataElementBase&) = default;
  ObjectKeyDataElementBase& operator=(const ObjectKeyDataElementBase&) = default;
  virtual ~ObjectKeyDataElementBase();
};

// A move/rotate/scale track's element: the value and the space it is expressed in (null: the
// target's parent).
class ObjectKeyDataElementMRS : public ObjectKeyDataElementBase {
 public:
  CMRSKey value;
  CObject3D* space = nullptr;
};

// What a track samples before its layer is rebuilt with one key per frame, written back into the
// new keys afterwards. Owned by the bake that asked for it.
class BakeInfos {
 public:
  BakeInfos() = default;
  BakeInfos(const BakeInfos&) = default;
  BakeInfos& operator=(const BakeInfos&) = default;
  virtual ~BakeInfos();
};

// A move/rotate/scale track's samples by frame: its value and its own space at each frame.
class BakeInfosMRS : public BakeInfos {
 public:
  std::map<int, CMRSKey> values;
  std::map<int, CObject3D*> spaces;
};
