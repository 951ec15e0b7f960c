#pragma once
// The faces thumbnail dialog: the stored faces of the mesh driven by the last selected blendshape
// controller. While one is open, the commands that set the blendshape point of view, show the sight
// or store a face are not offered (they look it up through its registration). GUI thread only.

#include "ui/dialogs/DialogReg.h"
#include "ui/dialogs/GenericDialog.h"

class CObject3D;

class CFacesThumbnailDialog : public CGenericDialog {
 public:
  static CDialogReg<CFacesThumbnailDialog> DialogReg;

  explicit CFacesThumbnailDialog(CRenderControl* parent);

  // The "Mesh" of the current scene's last selected object when that object is a blendshape
  // controller; null otherwise.
  static CObject3D* GetSelectedBlendshapeControllerMesh();
  // Whether a faces thumbnail dialog is open (false without a dialog manager).
  static bool IsOpen();
};
