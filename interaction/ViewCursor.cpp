// The cursor a 3D view asks the GL host for while the pointer is over it: the selection cursors
// of a rectangle, lasso or ring pick, or the camera cursor while the view navigates.

#include "interaction/ViewGestures.h"
#include "scene/PomeliaView.h"
#include "scene/Scene.h"
#include "ui/core/ControlHost.h"
#include "ui/core/HostInput.h"
#include "ui/host/CustomControlGL.h"

CPomeliaView::CursorRequest CPomeliaView::DrawCamManipTool(int viewManipMode, bool cameraMoved,
                                                           bool meshUnderMouse, bool longClick,
                                                           bool& selectionCursor) const {
  CursorRequest request;
  CCustomControlGL* host = CCustomControlGL::GetRenderingHost();
  const CControlHost* controls = host ? host->GetControlHost() : nullptr;
  const bool shift = controls && controls->_shiftDown;
  const bool control = controls && controls->_controlDown;
  const bool alt = controls && controls->_altDown;
  const int kind = cameraMoved ? 2 : 1;
  const bool picking = CViewGestures::IsRectangleOrLassoOrRingPickingMode(m_scene, shift, control, alt);
  if (picking) {
    selectionCursor = true;
    request.mode = m_scene->GetInterfaceContextIndex() == 0 ? 2 : 1;
    request.kind = kind;
  }
  // A navigation drag that moved the camera, or a long press that turned into one, shows the
  // camera cursor even over a selection mode; a press on a mesh that did not move the camera
  // keeps the object cursor.
  if ((cameraMoved || longClick) && viewManipMode != 0 && (!meshUnderMouse || cameraMoved)) {
    request.mode = 3;
    request.kind = kind;
  } else if (!picking && host && host->GetInput().IsNavShortcutActive()) {
    request.mode = 3;
    request.kind = kind;
  }
  return request;
}
