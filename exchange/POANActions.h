#pragma once

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"

#include <vector>

class CDataObject;
class CObject3D;

// Animation exchange files (".poan"): one character with its rig and the animations the user
// selected, written in the document format with meshes as plain 3D nodes, so that the animations
// can be brought onto another character.

// Writes the scene's current character. Parameters: CScene* scene, QString path. Flags 0x01. A file
// that cannot be written is posted as an error naming the path.
class CActionExportPOAN : public CUserAction {
  POM_USER_ACTION(CActionExportPOAN)

 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  // Marks not stored, and appends to `flagged`, every plain animation that is neither selected nor
  // the rig pseudo-animation and every stored retargeting table at or below `object`.
  static void SetObjectFlagToNoSaveIfNeededRec(CDataObject* object, std::vector<CDataObject*>& flagged);
};

// Reads a file into the scene as a hidden character that is never saved, pairs its rig objects by
// exact name with the scene's current character and retargets its animations onto it.
// Parameters: CScene* scene, QString path. Flags 0x40. A file that is not an exchange file of one
// character of rig, animation and 3D-node classes is refused with a warning and changes nothing.
class CActionImportPOAN : public CUserAction {
  POM_USER_ACTION(CActionImportPOAN)

 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  // Whether the matched pairs' reference positions coincide (see the exchange-file import).
  static bool ReferencePosesAligned(const std::vector<CDataObject*>& sources,
                                    const std::vector<CDataObject*>& matched);
};

// Erases one object without leaving an undo step. Parameter: CDataObject* object. Flags 0x40.
class CActionDestroyPOAN : public CUserAction {
  POM_USER_ACTION(CActionDestroyPOAN)

 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};
