#pragma once

// One GLSL source built into the program: its text (without the "#version" line, which the shader
// manager puts in front) and its length.
class ShaderSourceProxy {
 public:
  // `text` must live for the whole run (a string literal).
  constexpr ShaderSourceProxy(const char* text, int length) : _text(text), _length(length) {}
  void GetInfo(const char*& text, int& length) const {
    text = _text;
    length = _length;
  }

 private:
  const char* _text;
  int _length;
};

// The stored sources, by stage.
namespace shadersources {
enum ESource {
  DrawAlphaVS,
  DrawAlphaFS,
  DrawAlphaPickVS,
  DrawAlphaPickFS,
  DrawAlphaColorOnUVVS,
  DrawAlphaColorOnUVFS,
  DitherGradientVS,
  DitherGradientFS,
  ColorPickerGradientVS,
  ColorPickerGradientFS,
  DefaultShaderColorVS,
  DefaultShaderColorFS,
  DefaultShaderUVVS,
  DefaultShaderUVFS,
  MRSVS,
  MRSFS,
  MRSAureoleVS,
  MRSAureoleFS,
  LineToTriangleVS,
  LineToTriangleGS,
  LineToTriangleFS,
  GPUSkinningVS,
  GPUSkinningFS,
  SourceCount
};
// The restored text of a source.
const ShaderSourceProxy& Get(ESource source);
}  // namespace shadersources
