#pragma once
// A button drawn from one image per state (normal, pushed, hover), picked through the shape of its
// pick image: transparent pixels of that image do not pick. Sized to its normal image; a missing
// normal image gives a sized placeholder picture instead.

#include "objectmodel/Atom.h"
#include "ui/buttons/RenderButton.h"

struct InterfaceTexture;

class CRenderButtonBitmap : public CRenderButton {
 public:
  // Which picture a paint uses.
  enum class EFace { Normal, NormalDisabled, Hover, Pushed };

  // Image names of the resource folder; empty or missing optional images are left out. Without a
  // pick image the normal image gives the pick shape.
  CRenderButtonBitmap(CRenderControl* parent, const CLocalString& name, const QString& normal,
                      const QString& pushed, const QString& hover, const QString& pick);

  void OnResize() override;
  void Paint() override;
  void PaintPick(unsigned& pickId) override;

  // The picture for a state: the pushed look (pushed XOR pressing) takes the pushed image when
  // there is one; else an enabled hovered button its hover image when there is one; else the
  // normal image, greyed when disabled.
  static EFace ChooseFace(bool pushedLook, bool hovered, bool disabled, bool hasPushed, bool hasHover);
  EFace CurrentFace();

  // The grey a disabled button's normal image is drawn in.
  static const RGBAi DisabledColor;

 protected:
  // The picture of a face (the normal one for NormalDisabled); null when the button has none.
  InterfaceTexture* GetFaceTexture(EFace face) const {
    return face == EFace::Pushed ? _pushed : face == EFace::Hover ? _hover : _normal;
  }

 private:
  InterfaceTexture* _normal = nullptr;
  InterfaceTexture* _hover = nullptr;
  InterfaceTexture* _pushed = nullptr;
  InterfaceTexture* _pick = nullptr;
  CAtom _normalName, _pushedName, _hoverName, _pickName;
};
