#pragma once
// The icon box: a button whose icon is tinted by its state and shadowed, with an optional smaller
// aux icon over it, a light background while it looks pushed, and an optional tooltip of its own.
// Sized to its main image; a missing main image gives a sized placeholder picture.

#include "objectmodel/Atom.h"
#include "ui/buttons/RenderButton.h"

struct InterfaceTexture;

class CRenderButtonStampBox : public CRenderButton {
 public:
  // What one paint draws: the pushed background, the shadows, the icon and aux colours.
  struct Look {
    bool pushedBackground = false;
    bool shadow = false;
    RGBAi icon;
    RGBAi aux;
  };

  CRenderButtonStampBox(CRenderControl* parent, const CLocalString& name, const QString& image,
                        const QString& auxImage);

  void OnResize() override;
  void Paint() override;
  void PaintPick(unsigned& pickId) override;
  // The tooltip text when set, else the name text.
  QString GetToolTipText(unsigned part) override;

  virtual void GetMainTexture(InterfaceTexture*& texture) { texture = _main; }
  virtual void GetAuxTexture(InterfaceTexture*& texture) { texture = _aux; }
  // The icon's colour for the button's state, then GetDrawColor's when it gives one.
  virtual void GetIconColor(RGBAi& colour, bool pushedLook);
  virtual void UpdateImageFile(InterfaceTexture* texture) { _main = texture; }
  virtual void UpdateAuxImageFile(InterfaceTexture* texture) { _aux = texture; }
  virtual void UpdateToolTipText(const QString& text) { _toolTip = text; }
  virtual void DrawPushedBackground();

  // The pushed look of a state: pressing previews the release, so it is pressing XOR (pushed and
  // enabled).
  static bool PushedLook(bool pressing, bool pushed, bool enabled);
  // The icon colour of a state before GetDrawColor: disabled colorBackTop; hovered without the
  // pushed look colorHighlight; pushed look colorBlack; else colorText.
  static RGBAi StateIconColor(bool disabled, bool hovered, bool pushedLook);
  // The aux icon colour of a state before GetAuxColor: as the icon, with colorLocator at rest.
  static RGBAi StateAuxColor(bool disabled, bool hovered, bool pushedLook);
  // Everything the current state draws.
  Look ComputeLook();

 protected:
  // Draws `texture` over `icon` in `colour`, its shadow (black, moved by (2, -1)) first when
  // `shadow`. Nothing for a null texture.
  static void DrawIcon(const InterfaceTexture* texture, const QRectangle& icon, const RGBAi& colour,
                       bool shadow);
  bool HasMainImage() const { return _main != nullptr; }

 private:
  InterfaceTexture* _main = nullptr;
  InterfaceTexture* _aux = nullptr;
  CAtom _mainName;
  CAtom _auxName;
  QString _toolTip;
};
