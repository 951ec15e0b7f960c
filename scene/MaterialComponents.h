#pragma once

#include "objectmodel/Colors.h"
#include "objectmodel/Reference.h"
#include "objectmodel/RegistrationDeclare.h"

class CRefOwner;
class CTexture;

// A colour channel of a material: its value and the texture that may replace it.
struct CColorComponent {
  POM_SMART_STRUCT(CColorComponent)

  static CMemberStructAtom<RGBAf> __Value;
  static CMemberRefStructAtom<CReference<CTexture>> __Texture;

  // Value (0, 0, 0, 1); the texture reference has no owner.
  CColorComponent() = default;
  // `owner` (the material) is told when the texture is deleted.
  explicit CColorComponent(CRefOwner* owner) : Texture(owner) {}

  RGBAf Value{0.f, 0.f, 0.f, 1.f};
  CReference<CTexture> Texture;
};

// A scalar channel of a material: its value and the texture that may replace it.
struct CScalarComponent {
  POM_SMART_STRUCT(CScalarComponent)

  static CMemberStructAtom<float> __Value;
  static CMemberRefStructAtom<CReference<CTexture>> __Texture;

  // Value 0; the texture reference has no owner.
  CScalarComponent() = default;
  explicit CScalarComponent(CRefOwner* owner) : Texture(owner) {}

  float Value = 0.f;
  CReference<CTexture> Texture;
};
