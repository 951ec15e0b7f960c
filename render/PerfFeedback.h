#pragma once

#include <QElapsedTimer>

#include <cstdint>
#include <deque>

class CRenderingFont;

// Frame times of the GL host: a monotonic clock started at creation and the frame times (in its
// milliseconds) of the last second. GUI thread only.
class CPerfFeedback {
 public:
  static CPerfFeedback* Get();
  static CPerfFeedback* GetOrNot() { return _Instance; }
  static void Release();
  virtual ~CPerfFeedback() = default;

  // Appends the current time and drops the times older than 1,000 ms.
  void AddFrame();
  const std::deque<int32_t>& GetFrameTimes() const { return _frames; }
  // Draws nothing.
  virtual void Render2D(int* rect, CRenderingFont* font);

 private:
  CPerfFeedback();
  QElapsedTimer _clock;
  std::deque<int32_t> _frames;
  static CPerfFeedback* _Instance;
};
