#pragma once

#include "audio/AudioDecode.h"
#include "audio/AudioSink.h"

#include <QByteArray>
#include <QObject>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class CAudioEntry;
class CKeyAudioFrame;
class CScene;
class QThread;
class QTimer;
struct InterfaceTexture;

// One sound audible at the rendered frame: the PCM buffer of its entry, the frames since its key
// started and its volume.
struct AudioPlayEntry {
  const QByteArray* buffer = nullptr;
  int delay = 0;
  float volume = 1.f;
};

// Makes the sound of the current scene audible. It negotiates the output format with the device
// (entries decode to it) and drives every output on a worker thread of its own. For every audio key
// of the scene it keeps two prepared outputs (the pool), started on the entry's PCM and suspended,
// so that a sound begins without delay. On every render the GUI thread hands the worker the sounds
// audible at the rendered frame; the worker leaves outputs already playing within 500 ms of their
// place, repositions and resumes the others, and destroys those no longer audible. While not
// playing, a step or a drop of the time (a scrub) hands the frame over once and the sound runs for
// the timeline preference "AudioScrubDuration" before a timer stops it.
//
// It also serves the waveform textures' hand-over between the thread that imports a sound and the
// GUI thread (texture mutex and wait condition), and holds the audio editors' two pictures.
//
// Every hand-over between threads goes through a std::mutex (or an atomic) of its own: the queued
// signals that wake the worker carry no data, so what one thread leaves for another is always
// published and taken under a lock that race checkers see.
class CAudioManager : public QObject {
  Q_OBJECT

 public:
  // The singleton, made on first use (the first render); GUI thread.
  static CAudioManager& Get();
  // The singleton or null, without making it.
  static CAudioManager* GetOrNull();
  // Destroys the singleton: every sound stops and the worker thread ends first.
  static void Release();
  // The sink the next Get() makes the manager with (null: the default device). Tests install a fake.
  static void SetSinkFactory(std::function<std::unique_ptr<IAudioSink>()> factory);

  ~CAudioManager() override;

  const AudioFormat& GetOutputFormat() const { return _format; }

  // A new audio entry of the file at `path`, child of the dialog manager's current character (no
  // parent without one), decoded into the output format. Action thread.
  CAudioEntry* CreateEntry(const QString& path);

  // ---- GUI thread, once per render ----
  // Hands the worker the number of audio keys of each PCM buffer in `scene` when the pool-update
  // mark was set (taken and cleared at once, so a mark set meanwhile is not lost).
  void UpdateAudioPool(CScene* scene);
  void SetPoolUpdateMark() { _poolUpdate.store(true); }
  bool GetPoolUpdateMark() const { return _poolUpdate.load(); }
  // The audible list of the frame being rendered (filled by the audio objects).
  void ClearAudibleList() { _audible.clear(); }
  void AddAudible(const CKeyAudioFrame* frame, float volume);
  const std::vector<AudioPlayEntry>& GetAudibleList() const { return _audible; }
  // Hands a copy of the audible list to the worker, which flushes it.
  void RequestPlayFromMainThread();
  // The worker re-applies the last list handed (the end of playback).
  void FlushInThread();
  // Stops every sound and waits until the worker has (closing a document, exiting).
  void RequestSuspendAudioFromMainThreadAndWait();
  // Lists handed since the start.
  size_t GetRequestCount() const { return _requests.load(); }

  // ---- Any thread ----
  // Stops and destroys every output reading `buffer` and forgets it: an entry calls it before its
  // PCM is freed. Waits for the worker.
  void DropBuffer(const QByteArray* buffer);
  // Waveform texture hand-over (the argument is not used).
  void LockTextureMutex(const void*) { _textureMutex.lock(); }
  void UnlockTextureMutex(const void*) { _textureMutex.unlock(); }
  std::mutex& TextureMutex() { return _textureMutex; }
  std::condition_variable& TextureWaitCondition() { return _textureWait; }

  // ---- Inspection (tests), worker state read after the worker is idle ----
  struct OutputInfo {
    const QByteArray* buffer;
    IAudioOutput* output;
    bool inUse;
  };
  std::vector<OutputInfo> PoolSnapshot();
  size_t PlayingCount();
  bool IsScrubTimerActive();
  // Runs `work` on the worker thread and waits for it (after everything handed to the worker before).
  void RunOnWorker(const std::function<void()>& work);
  // The play mode the flush reads instead of the GL host's (tests without a host); -1: the host's.
  static void SetPlayModeOverride(int mode);
  // The play mode: the override, else the GL host's (0 when not playing).
  static int HostPlayMode();
  // Milliseconds per frame the flush uses instead of the current scene's (tests); 0: the scene's.
  static void SetMsPerFrameOverride(float ms);

  // Pictures of the audio editors: the clip whose sound failed to load, the mini-bar's audio sign.
  // Loaded on first use (GUI thread, GL context current); null when the pictures cannot be read.
  static InterfaceTexture* LoadFailTexture();
  static InterfaceTexture* MinibarTexture();

 signals:
  void signalFlush();
  void signalPool();
  void signalWork();

 private slots:
  void slotFlush();
  void slotPool();
  void slotWork();
  void slotScrubTimeout();

 private:
  struct PoolItem {
    std::unique_ptr<IAudioOutput> output;
    bool inUse = false;
  };
  struct Playing {
    PoolItem* item;
    bool active;
  };

  explicit CAudioManager(std::unique_ptr<IAudioSink> sink);
  // Worker: destroys every playing output (not the active ones when `keepActive`).
  void SuspendAudio(bool keepActive);
  void DestroyItem(const QByteArray* buffer, PoolItem* item);
  void SetScrubStopTimer();
  int PlayMode() const;
  float MsPerFrame() const;

  std::unique_ptr<IAudioSink> _sink;
  AudioFormat _format;
  std::atomic<bool> _poolUpdate{false};

  // Worker-thread state.
  std::multimap<const QByteArray*, std::unique_ptr<PoolItem>> _pool;
  std::multimap<const QByteArray*, Playing> _playing;
  QTimer* _scrubTimer = nullptr;
  QThread* _thread = nullptr;
  QString _lastSinkError;

  std::mutex _frameListMutex;
  std::vector<AudioPlayEntry> _played;
  std::mutex _poolRequestMutex;
  std::map<const QByteArray*, uint32_t> _poolRequest;
  std::mutex _textureMutex;
  std::condition_variable _textureWait;
  // Work handed to the worker by RunOnWorker, numbered in the order handed; the worker runs it in
  // that order and raises `_workFinished` to the number of the last one done.
  std::mutex _workMutex;
  std::condition_variable _workDone;
  std::deque<std::pair<uint64_t, const std::function<void()>*>> _work;
  uint64_t _workHanded = 0;
  uint64_t _workFinished = 0;

  // GUI thread.
  std::vector<AudioPlayEntry> _audible;
  std::atomic<size_t> _requests{0};
};
