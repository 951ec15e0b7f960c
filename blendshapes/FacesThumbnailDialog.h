#pragma once
// The faces thumbnail dialog: the stored faces of the mesh driven by the last selected blendshape
// controller, one thumbnail per face of the mesh's "BlendshapeFaces", following that list as faces
// are stored and deleted. While one is open, the commands that set the blendshape point of view,
// show the sight or store a face are not offered (they look it up through its registration). GUI
// thread only.

#include "blendshapes/ThumbnailDialog.h"
#include "objectmodel/RefOwner.h"
#include "objectmodel/Reference.h"
#include "objectmodel/ReferenceArray.h"

class CBlendshapeFace;
class CObject3D;

class CFacesThumbnailDialog : public CThumbnailDialog, public CRefOwner {
 public:
  static CDialogReg<CFacesThumbnailDialog> DialogReg;

  explicit CFacesThumbnailDialog(CRenderControl* parent);
  ~CFacesThumbnailDialog() override;

  // Follows the last selected controller's mesh and shows its faces; nothing (an empty grid) when
  // the last selected object is not a blendshape controller with a mesh.
  void CreateThumbnails() override;
  // The followed mesh's "BlendshapeFaces" changed: thumbnails for the faces not shown yet.
  void OnRefValueChanged(const CDataObject* target, const CAtom& member) override;
  void OnRefDeleted(CReferenceBase* reference, CDataObject* target) override;

  CObject3D* GetMesh() const { return _mesh.Get(); }

  // The "Mesh" of the current scene's last selected object when that object is a blendshape
  // controller; null otherwise.
  static CObject3D* GetSelectedBlendshapeControllerMesh();
  // The stored faces of `mesh` (its "BlendshapeFaces"), or null when it has no such member.
  static const CReferenceArray<CBlendshapeFace>* FacesOf(const CDataObject* mesh);
  // Whether a faces thumbnail dialog is open (false without a dialog manager).
  static bool IsOpen();

 private:
  // Adds a thumbnail for each face of the mesh that none shows; true when one was added.
  bool AddMissingThumbnails();

  CReference<CObject3D> _mesh;
};
