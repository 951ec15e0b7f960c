/*
 * Keeps one lazily created object with a sliding window of frame times; each added frame also
 * trims the window.
 */
#include "render/PerfFeedback.h"

#include "objectmodel/SingletonDestruction.h"

CPerfFeedback* CPerfFeedback::_Instance = nullptr;

POM_SINGLETON_DESTRUCTOR(CPerfFeedback);

CPerfFeedback* CPerfFeedback::Get() {
  if (!_Instance) _Instance = new CPerfFeedback();
  return _Instance;
}

void CPerfFeedback::Release() {
  delete _Instance;
  _Instance = nullptr;
}

CPerfFeedback::CPerfFeedback() {
  _clock.start();
}

void CPerfFeedback::AddFrame() {
  const auto now = static_cast<int32_t>(_clock.elapsed());
  // A frame exactly 1,000 ms old stays.
  _frames.push_back(now);
  while (!_frames.empty() && now - _frames.front() > 1000) _frames.pop_front();
}

void CPerfFeedback::Render2D(int*, CRenderingFont*) {}
