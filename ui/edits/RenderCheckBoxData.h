#pragma once
// Check boxes bound to a data object: a bool member (CRenderCheckBoxData), one bit of an unsigned
// 32-bit flags member (CRenderCheckBoxFlagData), or a bit that means the opposite
// (CRenderCheckBoxFlagDataInversed). They read the member at every paint and write it through an
// accessor (one undo record and a change notice). Without their object they show unchecked and
// ignore clicks.

#include "objectmodel/RefOwner.h"
#include "ui/edits/BoundMember.h"
#include "ui/buttons/RenderCheckBox.h"

class CRenderCheckBoxData : public CRenderCheckBox, public CRefOwner {
 public:
  CRenderCheckBoxData(CRenderControl* parent, const CLocalString& name, CDataObject* object,
                      const CMemberAtomBase& member);

  bool IsChecked() override;
  void SetCheck(bool checked) override;
  bool HasState() override;
  void OnRefValueChanged(const CDataObject* target, const CAtom& name) override;
  void OnRefresh() override;

 protected:
  CBoundMember _bound;
  // A change notice from another thread, turned into a repaint on the GUI thread.
  std::atomic<bool> _stale{false};
};

class CRenderCheckBoxFlagData : public CRenderCheckBoxData {
 public:
  CRenderCheckBoxFlagData(CRenderControl* parent, const CLocalString& name, CDataObject* object,
                          const CMemberAtomBase& member, unsigned mask);

  // True when a bit of the mask is set.
  bool IsChecked() override;
  // Sets the mask's bits when checked, clears them otherwise.
  void SetCheck(bool checked) override;
  bool HasState() override;
  unsigned GetMask() const { return _mask; }

 private:
  unsigned _mask;
};

class CRenderCheckBoxFlagDataInversed : public CRenderCheckBoxFlagData {
 public:
  using CRenderCheckBoxFlagData::CRenderCheckBoxFlagData;
  bool IsChecked() override { return HasState() && !CRenderCheckBoxFlagData::IsChecked(); }
  void SetCheck(bool checked) override { CRenderCheckBoxFlagData::SetCheck(!checked); }
};
