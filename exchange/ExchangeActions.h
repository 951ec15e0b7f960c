#pragma once

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"

class CScene;
class QString;

// The import and export commands of FBX and animation exchange files, with their registered names,
// flags and parameters. The FBX import reads FBX, OBJ, COLLADA and BVH files through the Kestrune
// library; the FBX export reports, as an error line, that its format is not available yet. The
// animation exchange commands are in POANActions.h.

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

// Parameters: CScene* scene, unsigned long export scope (0 scene, 1 scene with the selected
// animations only, 16 selection, 17 selection with the selected animations only), QString path.
// Flags 0x01.
class CActionExportFBX : public CUserAction {
  POM_USER_ACTION(CActionExportFBX)

 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};
