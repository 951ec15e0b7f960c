#pragma once
// What the GL host and its input routing ask of subsystems built above the interface toolkit: the
// scene and its 3D views, camera navigation and playback, the manipulator, the curve editor, the
// logo, mode and view-option buttons, the colours and curve-editor preferences, and audio (view
// input goes to the views' receiver, CHostInput::SetViewReceiver). Every hook may be left null;
// the documented fallback then applies, which is what a host without a scene needs (the frame
// draws the background and the controls, nothing plays).

#include "objectmodel/Colors.h"

#include <QPoint>

class CRenderControl;
class CTextureContext;

struct CGLHostHooks {
  // Scene and views, once per frame.

  // Before the control tree is refreshed: the scene's view rectangles, the manipulator, the audio
  // and the global matrices of the current document; `frame` (from `currentFrame`) is written as
  // the document's render frame, the frame the views draw. Unset: nothing.
  void (*prepareFrame)(int frame) = nullptr;
  // Draws the views of the current layout on the two background textures. Unset: nothing.
  void (*renderViews)(CTextureContext* normal, CTextureContext* dimmed) = nullptr;
  // Draws the frames around the views. Unset: nothing.
  void (*drawViewFrames)() = nullptr;
  // Draws the current tool last in the frame. Unset: nothing.
  void (*drawTool)(bool overInterface, int viewManipMode, bool cameraManipulating, bool pressHitMesh,
                   bool longClickFired) = nullptr;
  // The frame the views draw: the playback's while it plays, else the timeline's. Unset: 0.
  int (*currentFrame)() = nullptr;

  // Preferences.

  // The curve editor's "DrawCurveFront": true draws it in front of the views. Unset: false.
  bool (*drawCurveFront)() = nullptr;

  // Top-level controls made by the host's set-up, each under `root`; null when the subsystem makes
  // none. Unset: none, except the curve editor, for which the host makes a stand-in that draws
  // nothing and is not an interface area.
  CRenderControl* (*createCurveboard)(CRenderControl* root) = nullptr;
  CRenderControl* (*createLogoButton)(CRenderControl* root) = nullptr;
  CRenderControl* (*createModesButton)(CRenderControl* root) = nullptr;
  CRenderControl* (*createRenderOptionsButton)(CRenderControl* root) = nullptr;

  // Camera zoom of the focused view by `step`. Unset: nothing.
  void (*cameraZoom)(long step) = nullptr;
  // Draws the outline of a rectangle or lasso selection drag, over the views and under the
  // control tree. Unset: nothing.
  void (*drawSelectionOutline)() = nullptr;

  // Playback.

  // The playback mode: 0 stopped, 1 the whole animation, 2 the time bar's range. While it is not
  // 0 the render timer repaints every tick and idle processing is held back. Unset: 0.
  int (*playMode)() = nullptr;
  // A render-timer tick while playing: the frame shown follows the clock. Unset: nothing.
  void (*updatePlayback)() = nullptr;
  // The wheel over the curve editor with Shift held; false when the curve editor is not visible.
  // Unset: false.
  bool (*curveboardWheel)(unsigned flags, short delta, QPoint point) = nullptr;
  // Makes the view under the point the focused one; true when that changed. Unset: false.
  bool (*updateFocusedViewStatus)(unsigned flags, QPoint point) = nullptr;
  // Ends a drag of a blendshape face-controller axis; true when one ended (the release then goes
  // nowhere else). Unset: false.
  bool (*endBlendshapeAxisDrag)(unsigned flags, QPoint point, int button) = nullptr;
  // Whether a 3D view lies under the point (camera cursors). Unset: false.
  bool (*isViewUnder)(QPoint point) = nullptr;
  // The cursor request of the view under the point (CPomeliaView::DrawCamManipTool) as its mode
  // and kind, left unchanged when no view is there; `askView` false only tells whether there is a
  // current document. False without one. Unset: false.
  bool (*viewCursorRequest)(bool askView, QPoint point, int viewManipMode, bool cameraMoved,
                            bool meshUnderMouse, bool longClick, int& mode, int& kind) = nullptr;
  // A long press fired on the views: the pressed manipulator becomes long-pressed. Unset: nothing.
  void (*handleLongClick)() = nullptr;

  // Whole-view 3D picking. Unset: nothing is drawn and the pass finds nothing.

  // Updates the painter's view validity for the point and, when a view lies under it, gives the
  // painter that view's rectangle and camera.
  void (*updatePainterView)(QPoint point) = nullptr;
  // Draws the meshes of the painter's view in pick colours from `pickId` on into the bound target,
  // appending (object, end identifier) pairs through the host's range table.
  void (*drawViewPick)(unsigned& pickId) = nullptr;

  // Teardown of the 3D gizmo resources and of audio. Unset: nothing.
  void (*releaseSceneResources)() = nullptr;
};

CGLHostHooks& GLHostHooks();
