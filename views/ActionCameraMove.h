#pragma once

#include "app/actions/InteractiveUserAction.h"
#include "app/actions/UserActionInfo.h"

#include <QPoint>

// The camera move: the interactive tool that brackets a navigation drag of a camera whose moves
// are recorded (an animated camera), so that the whole drag becomes one undoable step. It sets the
// active tool aside while it runs and gives it back when it ends. Other cameras navigate without
// it: their moves are not recorded. GUI thread only.
class CActionCameraMove : public CInteractiveUserAction {
  POM_INTERACTIVE_USER_ACTION(CActionCameraMove)

 public:
  // The cursor position in the host widget when the current camera move began.
  static QPoint _sStartPoint;

  // The drag's steps change the camera themselves: nothing to execute.
  void Execute(const CParamListBase& params, CParamList** results) override;

  // When the focused view's camera of the current document records its moves, starts the camera
  // move as the active tool and as the open mouse drag, and stores the cursor position (left as it
  // was without a host widget). A camera move still running is ended first. Otherwise nothing.
  static void BeginAction();
  // When the action manager's active tool is a camera move, ends the drag (which closes its undo
  // step) and then the tool. Otherwise nothing.
  static void EndAction();
};
