#pragma once

#include "app/actions/UserAction.h"
#include "objectmodel/Colors.h"

class QCursor;
class QPoint;
class QRectangle;

// An interactive tool: while it is the action manager's active tool it receives the mouse and key
// events of the 3D views first, may draw itself over the views and chooses the cursor. The GL host
// handles a view event itself only when the tool's handler returns false. Tools run on the GUI
// thread. Created by CInteractiveUserActionInfo::CreateInteractiveAction, which calls
// OnActivateAction once; destroyed when switched off or replaced.
class CInteractiveUserAction : public CUserAction {
 public:
  // Whether the move/rotate/scale manipulator stays usable while the tool is active. True.
  virtual bool AllowMRSManipulator() const;
  // The arrow cursor.
  virtual QCursor GetActionCursor() const;

  // Event handlers: true when the event was consumed. The base consumes nothing.
  virtual bool OnKeyDown(int key, int count, unsigned flags);
  virtual bool OnLButtonDown(unsigned flags, QPoint point);
  virtual bool OnLButtonUp(unsigned flags, QPoint point);
  virtual bool OnMButtonDown(unsigned flags, QPoint point);
  virtual bool OnMButtonUp(unsigned flags, QPoint point);
  virtual bool OnRButtonDown(unsigned flags, QPoint point);
  virtual bool OnRButtonUp(unsigned flags, QPoint point);
  // Both buttons pressed (released) together.
  virtual bool OnLAndRButtonDown(unsigned flags, QPoint point);
  virtual bool OnLAndRButtonUp(unsigned flags, QPoint point);
  virtual bool OnMouseMove(unsigned flags, QPoint point);
  virtual void OnLoseCapture();
  // Called once, right after creation.
  virtual void OnActivateAction();
  // Draws the tool over a view; false when nothing was drawn.
  virtual bool DrawTool(const QRectangle& view, int viewIndex, bool flag);
  virtual bool ForceDrawToolIfMouseOutsideAView();
  // The interface's light colour (224, 224, 224, 255).
  virtual RGBAi GetToolColor();
  virtual bool CaptureInterfaceHovering();
};
