#pragma once
// The hot point tool: started from the auto-rigger dialog's drag button, it makes one hot point
// per drag. While the left button is held the new hot point follows the cursor on the axis plane
// facing the camera; on release it settles midway through the mesh under the cursor. The drag is
// one undo step named after the tool.

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"
#include "rig/ActionCenteredElement.h"

#include <QString>

class CActionHotPoint : public CActionCenteredElement {
  POM_INTERACTIVE_USER_ACTION(CActionHotPoint)

 public:
  // The name and size of the next hot point; set by the drag button before it starts the tool.
  static void SetHotPointName(const QString& name) { _currentHotPointName = name; }
  static void SetHotPointRenderSize(float size) { _hotpointSize = size; }
  static const QString& GetHotPointName() { return _currentHotPointName; }
  static float GetHotPointRenderSize() { return _hotpointSize; }

  static bool CanActivate() { return true; }

  // (CCharacter*, Vec4f position): a hot point of the next name and size at the position, under
  // the current scene, appended to the auto-rigger's hot points and made the manipulated object.
  // Without an open auto-rigger, nothing but a warning.
  void Execute(const CParamListBase& params, CParamList** results) override;
  bool AllowMRSManipulator() const override { return true; }
  // The final place, midway through the mesh under the cursor; ends the drag and the tool and
  // brings the auto-rigger dialog up to date.
  bool OnLButtonUp(unsigned flags, QPoint point) override;
  // The hot point follows the cursor on the axis plane facing the camera.
  bool OnMouseMove(unsigned flags, QPoint point) override;
  // Joints shown in every view of the current layout (an undoable change of their cameras) and
  // the mouse captured; the drag's mouse action begins with the first move.
  void OnActivateAction() override;
  // The capture lost (another tool, a document change): the drag ends where it stands.
  void OnLoseCapture() override;

 private:
  void BeginDragStep();
  void EndDrag();

  static QString _currentHotPointName;
  static float _hotpointSize;
  bool _dragging = false;
  bool _mouseActionBegun = false;
};
