#pragma once

#include "animation/AnimStack.h"
#include "objectmodel/RefOwner.h"
#include "objectmodel/Reference.h"
#include "ui/buttons/RenderButtonSwitch.h"

#include <cstdint>

// A Mixer row's switch bound to one bit of its layer's "Flags" (shown, edited controllers). A
// click toggles the bit as one command (CActionToggleStackerFlag); the switch shows the bit as
// pushed. It follows its layer through a reference: once the layer is deleted the switch shows
// released and a click does nothing. GUI thread only.
class CRenderStackFlagButton : public CRenderButtonSwitch, public CRefOwner {
 public:
  // `image` is the interface image's name, `flag` the bit (or bits) of "Flags" it switches.
  CRenderStackFlagButton(CRenderControl* parent, const CLocalString& name, CAnimStack* stack,
                         const QString& image, uint32_t flag);

  // A release over the switch runs the toggle; a release elsewhere or a lost capture does not.
  void OnDrop(bool over) override;
  // The switch's own colours for a selected layer or a set bit; otherwise the flag-button colour,
  // lighter by 40 on each of red, green and blue while hovered.
  bool GetDrawColor(RGBAi& colour) override;
  // The layer's "Flags" share a bit with the switch's flag.
  bool IsPushed() override;
  // The layer is in its animation's "SelectedStackList".
  bool IsSelected() override;
  // The layer is its animation's current layer.
  bool IsLastSelected() override;

  void OnRefDeleted(CReferenceBase* reference, CDataObject* target) override;
  void OnRefValueChanged(const CDataObject* target, const CAtom& name) override;

  CAnimStack* GetStack() const { return _stack.Get(); }
  uint32_t GetFlag() const { return _flag; }

 private:
  CReference<CAnimStack> _stack{this};
  uint32_t _flag = 0;
};
