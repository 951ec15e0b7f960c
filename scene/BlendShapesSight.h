#pragma once

#include "scene/Object3D.h"

// The framing sight of the blendshape point of view. Every scene gets a fresh one as its child; it is
// never stored, stays out of the Tree window and draws with the objects on top of everything. While
// the Spinner is in its sight mode (6) it draws, over the focused view when that view shows a
// perspective camera, a square two thirds of the view's height, centred: the frame in which face
// thumbnails are taken.
class CBlendShapesSight : public CObject3D {
  POM_DATA_OBJECT(CBlendShapesSight)

 public:
  // The Spinner mode in which the sight is drawn.
  static constexpr int SightMode = 6;
  // The interface image drawn as the sight.
  static const char* const SightImageName;

  CBlendShapesSight();
  ~CBlendShapesSight() override;

  // The side of the sight square in pixels for a view `viewHeight` pixels high: two thirds of it,
  // rounded down.
  static int SightSize(int viewHeight) { return (2 * viewHeight) / 3; }

  // Defined with the Spinner (transformui/BlendShapesSightRender.cpp), whose mode it follows.
  void Render() override;
};
