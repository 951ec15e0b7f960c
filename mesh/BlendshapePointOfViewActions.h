#pragma once
// The blendshape point of view of meshes and the faces stored from it.
//
// "SetBlendShapesPointOfView" stores, in each mesh of its list, where a camera stands relative to
// the mesh's anchor object, so that face thumbnails are always taken from the same place in front
// of the face whatever the pose. "DisplayBlendShapesSight" switches the Spinner into the sight mode
// (6), in which the views draw the framing sight. "CreateBlendshapeFace" stores the current face of
// a mesh, with the picture taken from its point of view, as a new face of the mesh.

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"
#include "objectmodel/ValueTypes.h"
#include "render/Img.h"

#include <vector>

class CBlendshapeFace;
class CCameraBase;
class CMesh;
class CScene;

// Parameters: a pointer to a vector of CMesh* and a CCameraBase*. Each mesh of the list takes the
// camera's global matrix as its point of view (CMesh::SetBlendShapesPointOfView) and the camera's
// target distance as "BlendshapeCameraDistanceFromAnchor"; then the scene's photo camera takes the
// same placement. Null entries are skipped. The log names the meshes and the camera by their paths
// in the document; on replay a path that no longer names a mesh (or a camera) refuses the whole
// command: nothing changes.
class CActionSetBlendShapesPointOfView : public CUserAction {
  POM_USER_ACTION(CActionSetBlendShapesPointOfView)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;

  // False while the faces thumbnail dialog is open; otherwise true when the current scene's first
  // "CameraList" entry is a camera and an object selection of the scene selects a blendshape
  // controller.
  static bool CanSelfExec();
  // Runs the command with the meshes of the selected blendshape controllers (selection-list order,
  // controllers without a mesh left out) and the scene's first camera.
  static void SelfExec();

  // The meshes of the selected blendshape controllers of `scene`, one entry per controller with a
  // mesh, in selection-list order.
  static std::vector<CMesh*> SelectedControllerMeshes(CScene* scene);
  // What the command does, outside any command plumbing.
  static void PublicExecute(const std::vector<CMesh*>& meshes, CCameraBase* camera);
};

// No parameter: writes the Spinner preferences' "Mode" 6, the mode in which the sight is drawn.
class CActionDisplayBlendShapesSight : public CUserAction {
  POM_USER_ACTION(CActionDisplayBlendShapesSight)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;

  // As CActionSetBlendShapesPointOfView::CanSelfExec.
  static bool CanSelfExec();
  static void SelfExec();
};

// Parameter: the CMesh*. Adds a CBlendshapeFace named "Blendshape Face" (made unique among the
// faces) to the mesh's faces folder and to its "BlendshapeFaces"; its "Thumbnail" texture child
// (the face's "Texture") holds _image as raw square RGBA pixels (ThumbnailPixels), and it stores
// the current key of every face controller of the mesh's character, in the order of the
// character's controllers. A null mesh does nothing.
class CActionCreateBlendshapeFace : public CUserAction {
  POM_USER_ACTION(CActionCreateBlendshapeFace)
 public:
  // The picture of the face, drawn by whoever runs the command before it runs.
  static CImg _image;

  void Execute(const CParamListBase& params, CParamList** results) override;

  // False while the faces thumbnail dialog is open; otherwise true when the last selected object is
  // a blendshape controller whose mesh belongs to a character and has a point of view
  // (|"BlendshapeCameraDistanceFromAnchor"| at least 1e-5).
  static bool CanSelfExec();
  // Draws the last selected controller's mesh from its point of view into _image (the scene's photo
  // camera), then runs the command with that mesh.
  static void SelfExec();

  // The new face, null for a null mesh.
  static CBlendshapeFace* PublicExecute(CMesh* mesh);
  // The side of a stored face's picture.
  static constexpr int ThumbnailSide = 128;
  // The picture of `image` as a stored face keeps it: its largest centred square scaled to
  // ThumbnailSide × ThumbnailSide, four bytes red, green, blue, alpha per pixel, top row first;
  // empty when the image holds no pixels.
  static std::vector<unsigned char> ThumbnailPixels(const CImg& image);
  // The PNG file bytes of `image`, upright; empty when it holds no pixels.
  static std::vector<unsigned char> EncodePNG(const CImg& image);
};
