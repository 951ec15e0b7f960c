#pragma once
// A flat stamp button: an image drawn at half its file size in one colour, inverted (dark on light)
// inside the active dialog, with an optional pushed image and an optional hover frame. Sized to its
// image; a missing image gives a sized placeholder picture.

#include "ui/buttons/RenderButton.h"

struct InterfaceTexture;

class CRenderButtonStamp : public CRenderButton {
 public:
  enum : unsigned long {
    // A hover outline and a black-or-highlight scheme (the base also paints with replacing blend).
    StyleFramed = 0x08000000ul,
    // The pushed image keeps the state colour instead of turning red.
    StyleKeepPushedColour = 0x00010000ul,
  };

  // `pushedImage` may be empty (no pushed image).
  CRenderButtonStamp(CRenderControl* parent, const CLocalString& name, const QString& image,
                     const QString& pushedImage);

  void Paint() override;
  void PaintPick(unsigned& pickId) override;
  // True when the parent is the active dialog.
  virtual bool InvertColor();

  // The stamp's colour before GetDrawColor, for a state.
  static RGBAi StateColor(bool inverted, bool framed, bool hovered);
  // The colour and picture the current state draws: GetDrawColor applied, colorBackTop when
  // disabled, colorChannelX when pushed (unless StyleKeepPushedColour). `pushedImage` tells whether
  // the pushed image is the one drawn.
  RGBAi ComputeColor(bool& pushedImage);

  // The pictures drawn (owned by the interface draw engine); null when missing.
  InterfaceTexture* GetTexture() const { return _texture; }
  InterfaceTexture* GetPushedTexture() const { return _pushed; }

 protected:
  // Replaces the pictures drawn, for buttons that switch pictures with a mode.
  void SetTextures(InterfaceTexture* image, InterfaceTexture* pushed) {
    _texture = image;
    _pushed = pushed;
  }

 private:
  InterfaceTexture* _texture = nullptr;
  InterfaceTexture* _pushed = nullptr;
};
