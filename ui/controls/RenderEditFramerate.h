#pragma once
// The edit of the scene's "FrameRate": an on-scene unsigned integer edit whose write runs the
// frame-rate command, which also retimes the scene's animations and time bar.

#include "ui/edits/RenderIntEditDataOnScene.h"

class CRenderEditFramerate : public CRenderIntEditDataOnScene {
 public:
  using CRenderIntEditDataOnScene::CRenderIntEditDataOnScene;

  // "CUserActionRenderEditFrameRate" with the scene, the member name and `value`; nothing without a
  // scene.
  void ExecuteAction(unsigned int value) override;
};
