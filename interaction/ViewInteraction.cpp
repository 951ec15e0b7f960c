#include "interaction/ViewInteraction.h"

#include "interaction/CameraNavigation.h"
#include "interaction/PlaybackClock.h"
#include "interaction/ViewGestures.h"
#include "ui/core/HostInput.h"
#include "ui/host/CustomControlGL.h"

CViewInteraction& CViewInteraction::Get() {
  static CViewInteraction instance;
  return instance;
}

CViewInteraction::CViewInteraction() : _clock(std::make_unique<CPlaybackClock>()) {}

CViewInteraction::~CViewInteraction() = default;

bool CViewInteraction::Attach() {
  CCustomControlGL* host = CCustomControlGL::GetRenderingHost();
  if (!host) return false;
  CHostInput& input = host->GetInput();
  if (&input != _input || !_gestures) {
    // The gestures of another host: nothing of a drag on the previous one carries over. A previous
    // host still alive (its destruction detaches) stops sending its view input to them.
    if (_gestures && _input) _gestures->Unregister();
    Detach();
    _navigation = std::make_unique<CCameraNavigation>(input, host->GetControlHost());
    _gestures = std::make_unique<CViewGestures>(*_navigation, input, host->GetControlHost());
    _input = &input;
    // They refer to the host's input routing: they go with the host, before a new host can take
    // its place.
    QObject::connect(host, &QObject::destroyed, [gone = &input] {
      CViewInteraction& interaction = CViewInteraction::Get();
      if (interaction._input == gone) interaction.Detach();
    });
  }
  return true;
}

void CViewInteraction::Detach() {
  _gestures.reset();
  _navigation.reset();
  _input = nullptr;
}

CCameraNavigation* CViewInteraction::GetNavigation() {
  return Attach() ? _navigation.get() : nullptr;
}

CViewGestures* CViewInteraction::GetGestures() {
  return Attach() ? _gestures.get() : nullptr;
}
