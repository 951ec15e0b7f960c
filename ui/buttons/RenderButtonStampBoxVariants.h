#pragma once
// Small variants of the icon box: a beta overlay, drawing clipped above the parent's size bar, a red
// aux icon, an aux icon per pushed state and a second tinted image; and the small beta mark shown
// beside an icon box.

#include "ui/buttons/RenderButtonStampBox.h"

// An icon box with the "Beta_Flag.png" overlay, hidden while hovered.
class CRenderButtonStampBoxBeta : public CRenderButtonStampBox {
 public:
  using CRenderButtonStampBox::CRenderButtonStampBox;
  void Paint() override;
};

// An icon box whose drawing is clipped to its parent above the parent's size bar.
class CRenderButtonStampBoxScissored : public CRenderButtonStampBox {
 public:
  using CRenderButtonStampBox::CRenderButtonStampBox;
  void Paint() override;
};

// An icon box with a red aux icon: without `redOnlyWhenPushed` (delete buttons) red until hovered;
// with it, red only while pushed.
class CRenderButtonStampBoxRedAux : public CRenderButtonStampBox {
 public:
  using CRenderButtonStampBox::CRenderButtonStampBox;
  bool GetAuxColor(RGBAi& colour) override;
  void SetRedOnlyWhenPushed(bool red) { _redOnlyWhenPushed = red; }

 private:
  bool _redOnlyWhenPushed = false;
};

// An icon box whose aux icon follows the pushed state.
class CRenderButtonStampBoxPushable : public CRenderButtonStampBox {
 public:
  CRenderButtonStampBoxPushable(CRenderControl* parent, const CLocalString& name, const QString& image,
                                const QString& auxPushed, const QString& auxNotPushed);
  void GetAuxTexture(InterfaceTexture*& texture) override;

 private:
  InterfaceTexture* _auxNotPushed = nullptr;
  CAtom _auxNotPushedName;
};

// A pushable icon box with a second tinted image over the first.
class CRenderButtonStampBoxPushableWith2ImageFiles : public CRenderButtonStampBoxPushable {
 public:
  CRenderButtonStampBoxPushableWith2ImageFiles(CRenderControl* parent, const CLocalString& name,
                                               const QString& image, const QString& secondImage,
                                               const QString& auxPushed, const QString& auxNotPushed);
  void Paint() override;
  virtual bool HasSecondImage() { return true; }
  virtual void GetSecondImageColor(RGBAi&) {}

 private:
  InterfaceTexture* _second = nullptr;
};

// The small beta mark beside an icon box: "Beta_Mini.png", shown while its button is enabled.
class CRenderControlBetaFlag : public CRenderControl {
 public:
  explicit CRenderControlBetaFlag(CRenderControl* parent);
  void SetMainButton(CRenderButtonStampBox* button) { _mainButton = button; }
  void Paint() override;

 private:
  CRenderButtonStampBox* _mainButton = nullptr;
};
