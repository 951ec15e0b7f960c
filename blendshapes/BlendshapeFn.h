#pragma once

#include <QString>

#include <vector>

class CBlendshape;
class CBlendshapeChannel;
class CBlendshapeController;
class CBlendshapeFaceController;
class CBlendshapeInfoBlendshape;
class CBlendshapeSimpleController;
class CCharacter;
class CObject3D;

// Creation of blendshape controllers, channels and shape placements, and the blendshape reading of
// the selection. Every write goes through accessors: each call is undoable within the running action.
// The current scene and character are those the dialog manager follows.
class CBlendshapeFn {
 public:
  CBlendshapeFn() = delete;

  // A placement under `channel` with "Blendshape" `shape` (none when null) and "Position" `position`;
  // with a shape it takes the shape's name.
  static CBlendshapeInfoBlendshape* AddBlendshapeInfoBlendshape(CBlendshapeChannel* channel, float position,
                                                                CBlendshape* shape);
  // A channel of `direction` under `controller`, with one placement (`position`, `shape`) when
  // `withShape`. The caller enters it into the controller's "BlendshapeChannelArray".
  static CBlendshapeChannel* AddBlendshapeChannel(CBlendshapeController* controller, unsigned direction,
                                                  bool withShape, float position, CBlendshape* shape);
  // A face controller named `name` in the character's "__BlendshapeControllers" folder driving `mesh`
  // with mouse button `click`; with `withChannels` four channels, listed in this order, each holding
  // one placement without shape: up at +1, down at -1, right at +1, left at -1. Null when the
  // character has no such folder.
  static CBlendshapeFaceController* AddBlendshapeFaceController(CCharacter* character, const QString& name,
                                                                CObject3D* mesh, bool withChannels,
                                                                unsigned click);
  // A simple controller named `name` driving `mesh`; with `withChannel` one up channel holding
  // `shape` at +1. Null when the character has no controllers folder.
  static CBlendshapeSimpleController* AddBlendshapeSimpleController(CCharacter* character,
                                                                    const QString& name, CObject3D* mesh,
                                                                    bool withChannel, CBlendshape* shape);
  // The object of the current scene's last selection when it lies under the current character and
  // is a mesh (a 3D object of class "CMesh"), else null.
  static CObject3D* GetLastSelectedUnderCurrentCharacterIfMesh();
  // The object of the current scene's last selection when it is a shape placement, else null.
  static CBlendshapeInfoBlendshape* GetLastSelectedIfBlendshapeInfo();
  // Appends the selected blendshape controllers (face controllers) of the current scene, in the
  // order of its selection list.
  static void GetSelectedBlendshapeControllerArray(std::vector<CBlendshapeController*>& controllers);
  static void GetSelectedBlendshapeFaceControllerArray(std::vector<CBlendshapeFaceController*>& controllers);
};
