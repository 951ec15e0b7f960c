#pragma once

#include "animation/AnimStack.h"
#include "objectmodel/RefOwner.h"
#include "objectmodel/Reference.h"
#include "ui/controls/RenderSlide.h"

// A Mixer row's layer-weight slider: the layer's "Opacity" (0.00 to 1.00) on a rail, its thumb
// filled with the layer's colour. Dragging the thumb steps the value by 0.01; the whole drag is one
// command (CActionSetStackOpacity run as a mouse drag), so one undo step and one log line, and the
// layers' mixing sees every value on the way. It follows its layer through a reference; without it
// the slider shows 0.00 and changes nothing. GUI thread only.
class CRenderStackSlide : public CRenderSlide<float>, public CRefOwner {
 public:
  CRenderStackSlide(CRenderControl* parent, CAnimStack* stack);

  float GetValue() const override;
  // Runs the open drag command with (layer, value).
  void SetValue(float value) override;
  void OnStartDrag() override;
  void OnEndDrag() override;
  RGBAi GetColor() const override;

  void OnRefDeleted(CReferenceBase* reference, CDataObject* target) override;
  void OnRefValueChanged(const CDataObject* target, const CAtom& name) override;

  CAnimStack* GetStack() const { return _stack.Get(); }

 private:
  CReference<CAnimStack> _stack{this};
  bool _actionOpen = false;
};
