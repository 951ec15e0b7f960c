#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

// One sound to play in the current frame: the frame inside an audio clip and its level.
struct AudioPlayEntry {
  int frame = 0;
  float level = 1.f;
};

// The audio side of a repaint: the GUI thread rebuilds the play list of the frame and hands it to
// the audio output, which takes the last list handed under the manager's lock. A process-wide
// instance, created on first use.
class CAudioManager {
 public:
  static CAudioManager& Get();

  // Refreshes the decoded audio entries of the open documents. There are no audio file entries
  // to decode yet: nothing to refresh.
  void UpdateAudioPool() {}
  // GUI thread: the play list of the current frame.
  void ClearPlayList() { _playList.clear(); }
  void AddToPlayList(const AudioPlayEntry& entry) { _playList.push_back(entry); }
  const std::vector<AudioPlayEntry>& GetPlayList() const { return _playList; }
  // GUI thread: hands a copy of the play list to the audio output (replacing a list it has not
  // taken yet); the list's storage is reused from frame to frame.
  void RequestPlayFromMainThread();
  // Audio output side: the last list handed, emptied from the manager; empty when none came since.
  void TakeRequestedPlayList(std::vector<AudioPlayEntry>& out);
  // Lists handed since the start.
  size_t GetRequestCount() const;

 private:
  CAudioManager() = default;

  std::vector<AudioPlayEntry> _playList;
  mutable std::mutex _mutex;
  std::vector<AudioPlayEntry> _requested;
  size_t _requests = 0;
};
