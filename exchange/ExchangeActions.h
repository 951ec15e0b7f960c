#pragma once

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"

class CScene;
class QString;

// The import command of FBX files and the frame-rate check, with their registered names, flags and
// parameters. The FBX import reads FBX, OBJ, COLLADA and BVH files through the Kestrune library. The
// FBX export command is in ExportFBXAction.h, the animation exchange commands in POANActions.h.

// Reads a file into the scene: characters, joints, cameras, dummies, meshes with their materials,
// textures, blendshapes and skins. Parameters: CScene* scene, QString path, unsigned frame rate (0
// keeps the scene's; another rate is written into the scene, whose animations are resampled to it
// first), int post-processing (EPostProcess). Flags 0x08. A file that cannot be read posts
// "Import : File unreadable" and adds nothing.
class CActionImportFBX : public CUserAction {
  POM_USER_ACTION(CActionImportFBX)

 public:
  enum EPostProcess { PostProcessNone = 0, PostProcessDaz = 1 };
  void Execute(const CParamListBase& params, CParamList** results) override;
  // The import itself, on the calling thread, inside the caller's undo step.
  static void Import(CScene* scene, const QString& path, unsigned frameRate, int postProcess);
};

// Parameters: CScene* scene, QString path, int post-processing. Flags 0x48. Compares the file's
// frame rate with the scene's: when they agree, or the file has no animation or cannot be read,
// runs the FBX import at once; otherwise the frame-rate dialog asks which rate to keep.
class CActionCheckFBXFrameRate : public CUserAction {
  POM_USER_ACTION(CActionCheckFBXFrameRate)

 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};
