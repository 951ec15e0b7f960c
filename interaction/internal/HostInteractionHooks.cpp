// Connects the GL host's wheel zoom, selection outline and playback slots to the view
// gestures, the camera navigation and the playback clock.

#include "interaction/CameraNavigation.h"
#include "interaction/PlaybackClock.h"
#include "interaction/ViewGestures.h"
#include "interaction/ViewInteraction.h"
#include "scene/PomeliaView.h"
#include "scene/Scene.h"
#include "ui/core/ControlHost.h"
#include "ui/core/GLHostHooks.h"
#include "ui/core/HostInput.h"
#include "ui/host/CustomControlGL.h"

namespace {

bool Install() {
  CGLHostHooks& host = GLHostHooks();
  host.viewCursorRequest = [](bool askView, QPoint point, int viewManipMode, bool cameraMoved,
                              bool meshUnderMouse, bool longClick, int& mode, int& kind) {
    CScene* scene = CCameraNavigation::CurrentScene();
    if (!scene) return false;
    CPomeliaView* view = askView ? scene->GetViewUnderPos(point) : nullptr;
    if (view) {
      bool selectionCursor = false;
      const CPomeliaView::CursorRequest request =
          view->DrawCamManipTool(viewManipMode, cameraMoved, meshUnderMouse, longClick, selectionCursor);
      mode = request.mode;
      kind = request.kind;
    }
    return true;
  };
  host.cameraZoom = [](long step) {
    if (CCameraNavigation* navigation = CViewInteraction::Get().GetNavigation())
      navigation->OnWheelZoom(step);
  };
  // Every frame draws the outline: the first one attaches the gestures to the rendering host,
  // whose view input they receive from then on.
  host.drawSelectionOutline = [] {
    if (CViewGestures* gestures = CViewInteraction::Get().GetGestures()) gestures->DrawSelectionOutline();
  };
  host.playMode = [] { return int(CViewInteraction::Get().GetPlaybackClock().GetPlayMode()); };
  host.updatePlayback = [] { CViewInteraction::Get().GetPlaybackClock().UpdateRender(false); };
  host.currentFrame = [] {
    const CPlaybackClock& clock = CViewInteraction::Get().GetPlaybackClock();
    if (clock.GetPlayMode() != CPlaybackClock::PlayStopped) return clock.GetCurrentFrame();
    const CScene* scene = CCameraNavigation::CurrentScene();
    return scene ? scene->GetCurrentTimeOnTimeLine() : 0;
  };
  return true;
}

[[maybe_unused]] const bool s_installed = Install();

}  // namespace
