#pragma once
// The program's one owner of what acts on the scene through the GL host: the playback clock, and
// the camera navigation and view gestures of the host that draws the views. The host reaches them
// through the slots of its hook table that this folder installs at start-up; the play commands and
// tests reach them here. GUI thread only.

#include <memory>

class CCameraNavigation;
class CControlHost;
class CHostInput;
class CPlaybackClock;
class CViewGestures;

class CViewInteraction {
 public:
  // The instance, created on first use.
  static CViewInteraction& Get();
  ~CViewInteraction();
  CViewInteraction(const CViewInteraction&) = delete;
  CViewInteraction& operator=(const CViewInteraction&) = delete;

  CPlaybackClock& GetPlaybackClock() { return *_clock; }
  // The navigation and gestures of the rendering GL host (CCustomControlGL::GetRenderingHost),
  // made for it on first use and made again when another host draws; null without a host.
  CCameraNavigation* GetNavigation();
  CViewGestures* GetGestures();

 private:
  CViewInteraction();
  // Binds the navigation and gestures to the rendering host's input routing; false without one.
  bool Attach();
  // Drops the navigation and gestures of the host they were made for.
  void Detach();

  std::unique_ptr<CPlaybackClock> _clock;
  CHostInput* _input = nullptr;
  std::unique_ptr<CCameraNavigation> _navigation;
  std::unique_ptr<CViewGestures> _gestures;
};
