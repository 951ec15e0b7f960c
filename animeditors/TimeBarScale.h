#pragma once

// Linear mapping between frames and the x of the time bar: frame `firstFrame` sits at x `left`
// and every frame is `pixelsPerFrame` pixels wide (any finite value; zero maps every frame to
// `left`).
class CTimeBarScale {
 public:
  CTimeBarScale(int left, float firstFrame, float pixelsPerFrame)
      : _left(left), _firstFrame(firstFrame), _pixelsPerFrame(pixelsPerFrame) {}

  // The x of a frame, rounded down to the pixel that holds it; clamped to +-MaxX (far outside any
  // window) so that callers may add widths to it without overflow, whatever the frame.
  static constexpr int MaxX = 1 << 29;
  int ConvertTimeToX(int frame) const;
  float ConvertTimeToXF(float frame) const;
  float GetPixelsPerFrame() const { return _pixelsPerFrame; }

 private:
  int _left;
  float _firstFrame;
  float _pixelsPerFrame;
};
