#pragma once
// The mode button in the bottom-right corner of the main GL view: it shows the interface context
// the current scene is in (rigging or animation) and a click switches to the other one
// (ChangeInterfaceContext). It also carries out the answers of the reference-pose question that
// leaving rigging may ask: convert the animations, keep the keys, or go back to the previous
// reference pose, each as a command of its own. GUI thread only.

#include "objectmodel/RefOwner.h"
#include "objectmodel/RefProxy.h"
#include "objectmodel/Reference.h"
#include "objectmodel/Subscription.h"
#include "ui/buttons/RenderButton.h"

#include <memory>

class CAtom;
class CDataObject;
struct InterfaceTexture;

class CModesButton : public CRenderButton, public CRefOwner {
 public:
  static constexpr unsigned NameText = 145;
  // The notifications of the reference-pose question.
  static const CAtom& NeedToRecomputeAnimation();
  static const CAtom& NoNeedToRecomputeAnimation();
  static const CAtom& GoBackToPreviousRefPose();

  // Sized to its background picture, at the bottom-right corner of the host's client rectangle;
  // runs ChangeInterfaceContext when clicked.
  explicit CModesButton(CRenderControl* parent);
  ~CModesButton() override;

  void Paint() override;
  void PaintPick(unsigned& pickId) override;
  void OnMainWindowResize(QRectangle const& client) override;
  void OnProxyTargetChanged(const CRefProxyBase* proxy) override;
  void OnRefValueChanged(const CDataObject* target, const CAtom& member) override;

  // The answers of the reference-pose question, each run as a command.
  virtual void PutBackTheOldRefPose();
  virtual void UpdateRefPoseOld();
  virtual void RecomputeAnimationAndUpdateRefPoseOld();

  // The picture a paint shows over the background: animation's in the animation context,
  // rigging's otherwise, each in its pointer-over form while hovered.
  static const char* PictureFor(int context, bool hovered);

 private:
  InterfaceTexture* _background = nullptr;
  std::unique_ptr<CRefProxy<CReference<CDataObject>>> _sceneProxy;
  CSubscription<CModesButton> _recompute;
  CSubscription<CModesButton> _keep;
  CSubscription<CModesButton> _goBack;
};
