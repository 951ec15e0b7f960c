#pragma once

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"

// The commands that write and read blendshape set-up files (".bsu", laid out in
// BlendshapeSetUpFile.h). Registered with flags 0; one parameter, the file path (QString).
//
// ExportBlendshapeSetUp writes the selected blendshape controllers of the current scene, in
// selection order, with their channels and the names of the shapes their placements refer to. The
// file is replaced whole or not at all; a path that cannot be written is reported as a warning
// naming it. The document does not change. A replayed log line of it runs only once the user has
// confirmed it (FileWritingActions.h).
class CActionExportBlendshapeSetUp : public CUserAction {
  POM_USER_ACTION(CActionExportBlendshapeSetUp)

 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};

// ImportBlendshapeSetUp rebuilds the file's controllers under the current character and connects
// each shape name to the first shape of that name on a mesh of the current scene (meshes depth
// first, shapes in child order). Every shape record becomes a channel of its own; an imported face
// controller has "Click" 0 and no interactive faces. A controller whose shapes are all missing, or
// that has no channel, is not kept; these cases and shapes missing or on another mesh than the
// controller's are posted as warnings, and the import goes on. A file that cannot be opened, or
// that is damaged (see BlendshapeSetUp::Read), is reported as a warning naming it, and nothing is
// built from it. The whole import is one undo step.
class CActionImportBlendshapeSetUp : public CUserAction {
  POM_USER_ACTION(CActionImportBlendshapeSetUp)

 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};
