#include "audio/AudioManager.h"

CAudioManager& CAudioManager::Get() {
  static CAudioManager manager;
  return manager;
}

void CAudioManager::RequestPlayFromMainThread() {
  std::lock_guard<std::mutex> lock(_mutex);
  _requested.assign(_playList.begin(), _playList.end());
  ++_requests;
}

void CAudioManager::TakeRequestedPlayList(std::vector<AudioPlayEntry>& out) {
  std::lock_guard<std::mutex> lock(_mutex);
  out.swap(_requested);
  _requested.clear();
}

size_t CAudioManager::GetRequestCount() const {
  std::lock_guard<std::mutex> lock(_mutex);
  return _requests;
}
