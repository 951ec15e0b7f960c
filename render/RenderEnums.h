#pragma once
// The render engine's own names for primitive kinds, blending, texture formats and texture
// wrapping. Callers name what they want with these; each engine maps them to its backend (the
// OpenGL engine to GL values), so that no code outside render/ needs the OpenGL header.

// What Draw makes of the batch's vertices.
enum class EPrimitive { Points, Lines, LineLoop, LineStrip, Triangles, TriangleStrip, TriangleFan };

// Blend factors of SetBlendFunc.
enum class EBlendFactor {
  Zero,
  One,
  SrcColor,
  OneMinusSrcColor,
  DstColor,
  OneMinusDstColor,
  SrcAlpha,
  OneMinusSrcAlpha,
  DstAlpha,
  OneMinusDstAlpha,
  ConstantColor,
  OneMinusConstantColor,
  ConstantAlpha,
  OneMinusConstantAlpha,
};

// How the blended source and destination combine (SetBlendOp).
enum class EBlendOp { Add, Subtract, ReverseSubtract, Min, Max };

// The order of the 8-bit components handed to TexImage2D and TexMipmaps2D.
enum class ETextureFormat { Red, RG, RGB, BGR, RGBA, BGRA };

// What a texture repeats beyond its [0, 1] coordinates (SetTextureAddress).
enum class ETextureWrap { Repeat, MirroredRepeat, ClampToEdge };
