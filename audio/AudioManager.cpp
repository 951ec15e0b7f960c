/*
 * Turns the list of sounds audible at a rendered frame into playing outputs. The GUI thread fills
 * `_audible`, stores the settings a flush needs in atomics, copies the list to `_played` and wakes
 * the worker with a queued signal. On the worker, `slotPool` keeps suspended outputs ready per PCM
 * buffer, and `slotFlush` matches the list with what is playing, then starts, moves or ends
 * outputs. An output that has played is destroyed and not reused, so ending one raises the pool
 * mark, and the next `UpdateAudioPool` orders a replacement. Calls that must see the worker's
 * result go through `RunOnWorker`, which blocks until the work is done.
 */
#include "audio/AudioManager.h"

#include "app/preferences/Preferences.h"
#include "app/preferences/TimelinePreferences.h"
#include "app/workspace/WorkspaceHooks.h"
#include "audio/AnimTrackAudio.h"
#include "audio/AudioEntry.h"
#include "audio/AudioObject.h"
#include "audio/KeyAudio.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "scene/Scene.h"
#include "ui/core/GLHostHooks.h"
#include "ui/dialogs/DialogManager.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLoggingCategory>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

Q_LOGGING_CATEGORY(lcAudio, "pomelia.audio")

namespace {

std::unique_ptr<CAudioManager> s_instance;
// Guards s_instance: the manager is made on first use by whichever thread asks first (a command on
// the worker, the interface drawing a clip), and released at the end.
std::recursive_mutex s_instanceMutex;
std::function<std::unique_ptr<IAudioSink>()> s_sinkFactory;
// Negative means no override, because 0 is itself a valid mode (not playing).
std::atomic<int> s_playModeOverride{-1};
std::atomic<float> s_msPerFrameOverride{0.f};
// What the GUI thread read for the worker: the play mode of the last hand-over, the frame length and
// the scrub length.
std::atomic<int> s_playMode{0};
// Keeps its last value when a hand-over finds neither an override nor a scene with a frame rate.
std::atomic<float> s_msPerFrame{1000.f / 24.f};
std::atomic<int> s_scrubMs{150};

// Filled by the first call that needs the picture; while it is null each call tries to load it
// again.
InterfaceTexture* s_loadFailTexture = nullptr;
InterfaceTexture* s_minibarTexture = nullptr;

// Kept below this drift, an output already playing is left alone.
constexpr float kDriftToleranceMs = 500.f;
// A smaller change of volume is not sent to an output that is left playing.
constexpr float kVolumeEpsilon = 0.00001f;

// The worker gets a chance to run before the next render.
void YieldToWorker() {
  // Only gives up the processor for a moment: nothing here waits for the flush or pool update to
  // finish, so callers must not rely on its result.
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

CScene* CurrentScene() {
  CDialogManager* dialogs = CDialogManager::GetOrNot();
  CDataObject* scene = dialogs ? dialogs->GetCurrentScene() : nullptr;
  return scene && scene->IsKindOf(CScene::ClassReg()) ? static_cast<CScene*>(scene) : nullptr;
}

// Reads, on the GUI thread, what the worker's flush needs of the scene, the host and the preferences.
void CaptureFlushSettings() {
  // The worker reads only these atomics and never the scene or the preferences, which belong to
  // the GUI thread. Call this before emitting `signalFlush`, or the flush runs with the settings
  // of the previous hand-over.
  s_playMode = CAudioManager::HostPlayMode();
  const float msOverride = s_msPerFrameOverride.load();
  if (msOverride > 0.f) {
    s_msPerFrame = msOverride;
  } else if (CScene* scene = CurrentScene(); scene && scene->GetFrameRate() > 0) {
    // 25 frames a second give 40 ms per frame.
    s_msPerFrame = 1000.f / static_cast<float>(scene->GetFrameRate());
  }
  // Without a preferences document the scrub length stays as it was. The lower bound of 1 ms keeps
  // a zero or negative preference from reaching the timer.
  CPreferences* preferences = CPreferences::GetOrNot();
  if (preferences && preferences->GetDocument())
    if (auto* timeline = preferences->GetPrefNode<CTimelinePreferences>())
      s_scrubMs = std::max(1, timeline->GetAudioScrubDuration());
}

// Counts keys per PCM buffer address, summed over all tracks below `object`: two keys that share
// one entry count 2, since both may sound at once. Writing `k + 1 < count` rather than `k < count
// - 1` keeps an empty track from wrapping the unsigned count around.
void CountAudioKeys(CDataObject* object, std::map<const QByteArray*, uint32_t>& counts) {
  if (object->IsKindOf(CAnimTrackAudio::ClassReg())) {
    const auto* track = static_cast<CAnimTrackAudio*>(object);
    // The closing entry's key never sounds.
    for (uint32_t k = 0; k + 1 < track->GetKeyCount(); ++k)
      if (const CKeyAudioAnim* key = track->GetKeyAudio(k))
        if (const CAudioEntry* entry = key->GetAudioFile())
          if (!entry->GetPcm().isEmpty()) ++counts[&entry->GetPcm()];
    return;
  }
  for (CDataObject* child : object->GetChildren()) CountAudioKeys(child, counts);
}

bool InstallHooks() {
  // Asks with `GetOrNull`, so that suspending before any sound was needed does not start a worker
  // just to stop it.
  WorkspaceHooks().suspendAudio = [] {
    if (CAudioManager* manager = CAudioManager::GetOrNull())
      manager->RequestSuspendAudioFromMainThreadAndWait();
  };
  return true;
}

// Exists for the side effect of its initializer, which installs the hook without a call from
// elsewhere.
[[maybe_unused]] const bool s_hooksInstalled = InstallHooks();

}  // namespace

CAudioManager& CAudioManager::Get() {
  // The lock is held while the constructor waits for its first piece of work on the worker. The
  // mutex is recursive for the same thread only, so that work must not ask for the manager or both
  // threads block.
  std::lock_guard<std::recursive_mutex> lock(s_instanceMutex);
  if (!s_instance) {
    std::unique_ptr<IAudioSink> sink = s_sinkFactory ? s_sinkFactory() : MakeQtAudioSink();
    s_instance.reset(new CAudioManager(std::move(sink)));
    // The worker thread ends while Qt still runs, also when nobody releases the manager.
    static const bool s_postRoutine = [] {
      // Registered once per process, even when the manager is released and made again. At that
      // point `Release` does no harm if the instance is already gone.
      if (QCoreApplication::instance()) qAddPostRoutine(&CAudioManager::Release);
      return true;
    }();
    (void)s_postRoutine;
  }
  return *s_instance;
}

CAudioManager* CAudioManager::GetOrNull() {
  std::lock_guard<std::recursive_mutex> lock(s_instanceMutex);
  return s_instance.get();
}

void CAudioManager::Release() {
  std::unique_ptr<CAudioManager> released;
  {
    std::lock_guard<std::recursive_mutex> lock(s_instanceMutex);
    // From here `GetOrNull` gives null and `Get` would make a new manager, while the old one is
    // still being taken down.
    released = std::move(s_instance);
  }
  // Destroyed outside the lock: stopping the worker may wait for work that asks for the manager.
  released.reset();
}

void CAudioManager::SetSinkFactory(std::function<std::unique_ptr<IAudioSink>()> factory) {
  s_sinkFactory = std::move(factory);
}

void CAudioManager::SetPlayModeOverride(int mode) {
  s_playModeOverride = mode;
}

int CAudioManager::HostPlayMode() {
  const int override = s_playModeOverride.load();
  return override >= 0 ? override : (GLHostHooks().playMode ? GLHostHooks().playMode() : 0);
}

void CAudioManager::SetMsPerFrameOverride(float ms) {
  s_msPerFrameOverride = ms;
}

CAudioManager::CAudioManager(std::unique_ptr<IAudioSink> sink) : _sink(std::move(sink)) {
  // Keys loaded before the manager existed need their outputs at the first render.
  _poolUpdate = true;
  AudioFormat wanted;
  // Without a sink the default format stands, so entries still have a format to decode to and
  // playback is merely silent.
  _format = _sink ? _sink->Negotiate(wanted) : wanted;
  qCDebug(lcAudio) << "got ChannelCount:" << _format.channels << "SampleRate:" << _format.sampleRate
                   << "SampleSize:" << _format.sampleBits;
  _thread = new QThread;
  _thread->setObjectName(QStringLiteral("Audio"));
  // From here the queued slots run on the worker. This must come from the thread that owns the
  // object, so it precedes the start of the worker.
  moveToThread(_thread);
  connect(this, &CAudioManager::signalFlush, this, &CAudioManager::slotFlush, Qt::QueuedConnection);
  connect(this, &CAudioManager::signalPool, this, &CAudioManager::slotPool, Qt::QueuedConnection);
  connect(this, &CAudioManager::signalWork, this, &CAudioManager::slotWork, Qt::QueuedConnection);
  _thread->start();
  // The scrub-stop timer lives on the worker.
  RunOnWorker([this] {
    // Made inside the work because a QTimer belongs to the thread that creates it and can only be
    // started and stopped there.
    _scrubTimer = new QTimer;
    _scrubTimer->setSingleShot(true);
    _scrubTimer->setTimerType(Qt::PreciseTimer);
    connect(_scrubTimer, &QTimer::timeout, this, &CAudioManager::slotScrubTimeout);
  });
}

CAudioManager::~CAudioManager() {
  // Everything the worker owns is destroyed on it, then the thread ends before the members go.
  if (_thread && _thread->isRunning()) {
    RunOnWorker([this] {
      // Ends the sounds first, as `_playing` points to items that `_pool` owns.
      SuspendAudio(false);
      delete _scrubTimer;
      _scrubTimer = nullptr;
      _pool.clear();
      // An object can only be pushed away from the thread it lives in, so this runs on the worker,
      // and last, before its event loop is told to quit.
      moveToThread(QCoreApplication::instance() ? QCoreApplication::instance()->thread() : nullptr);
    });
    _thread->quit();
    _thread->wait();
  }
  delete _thread;
  _thread = nullptr;
  // Covers a worker that was not running, when the block above was skipped. Outputs go before
  // `_sink`, which made them.
  _pool.clear();
  _playing.clear();
  _poolRequest.clear();
  _played.clear();
  _audible.clear();
}

void CAudioManager::RunOnWorker(const std::function<void()>& work) {
  // On the worker itself the work runs at once, since waiting for its own queue would never end.
  // This also lets work call `RunOnWorker` again.
  if (!_thread || QThread::currentThread() == _thread || !_thread->isRunning()) {
    work();
    return;
  }
  // The work and its completion cross under _workMutex; the signal only wakes the worker. Queued
  // after the flushes and pool updates emitted before, it runs after them.
  std::unique_lock<std::mutex> lock(_workMutex);
  const uint64_t ticket = ++_workHanded;
  // Stores the address of the caller's function, not a copy. It stays valid because the caller
  // does not return before its ticket is finished.
  _work.emplace_back(ticket, &work);
  lock.unlock();
  emit signalWork();
  lock.lock();
  // Compares with `>=` because the worker may be further on when this thread wakes: the caller
  // with ticket 4 may find 5 already finished. The condition also covers work that was done before
  // the wait began.
  _workDone.wait(lock, [&] { return _workFinished >= ticket; });
}

void CAudioManager::slotWork() {
  std::unique_lock<std::mutex> lock(_workMutex);
  // Empties the whole queue at one signal, so a later signal may find nothing left to do.
  while (!_work.empty()) {
    const auto [ticket, work] = _work.front();
    _work.pop_front();
    // Unlocked while the work runs, so other threads can queue theirs and nested calls do not
    // block on the mutex.
    lock.unlock();
    (*work)();
    lock.lock();
    _workFinished = ticket;
    // Wakes all waiters, since they share one condition and each checks its own ticket.
    _workDone.notify_all();
  }
}

CAudioEntry* CAudioManager::CreateEntry(const QString& path) {
  CAudioEntry* entry = CAudioEntry::Create_();
  CDialogManager* dialogs = CDialogManager::GetOrNot();
  if (CDataObject* character = dialogs ? dialogs->GetCurrentCharacter() : nullptr)
    entry->SetParent(character);
  entry->Init(path);
  return entry;
}

// ---- GUI thread ----

void CAudioManager::AddAudible(const CKeyAudioFrame* frame, float volume) {
  const CAudioEntry* entry = frame ? frame->GetAudioFile() : nullptr;
  if (!entry || entry->GetPcm().isEmpty()) return;
  // Keeps the address of the entry's PCM, not the samples. That is why `DropBuffer` has to run
  // before the PCM is freed.
  _audible.push_back(AudioPlayEntry{&entry->GetPcm(), frame->GetDelaySinceStartKey(), volume});
}

void CAudioManager::UpdateAudioPool(CScene* scene) {
  if (!_poolUpdate.exchange(false)) return;
  std::map<const QByteArray*, uint32_t> counts;
  // The counting is done before the lock is taken, so the worker is not held up by the walk
  // through the scene. Without a scene the request is empty and `slotPool` changes nothing.
  if (scene) CountAudioKeys(scene, counts);
  {
    std::lock_guard<std::mutex> lock(_poolRequestMutex);
    _poolRequest.swap(counts);
  }
  emit signalPool();
  YieldToWorker();
}

void CAudioManager::RequestPlayFromMainThread() {
  CaptureFlushSettings();
  {
    std::lock_guard<std::mutex> lock(_frameListMutex);
    // Copied and not moved, so the GUI thread's list can still be read after the hand-over.
    _played = _audible;
  }
  ++_requests;
  emit signalFlush();
  YieldToWorker();
}

void CAudioManager::FlushInThread() {
  // Leaves `_played` and the request count alone and refreshes only the settings, so the same
  // sounds are judged by the current play mode.
  CaptureFlushSettings();
  emit signalFlush();
  YieldToWorker();
}

void CAudioManager::RequestSuspendAudioFromMainThreadAndWait() {
  RunOnWorker([this] { SuspendAudio(false); });
}

// Takes the buffer out of the shared lists first, then out of the worker's state. In the other
// order a flush or pool update in between could make a new output on a buffer about to be freed.
void CAudioManager::DropBuffer(const QByteArray* buffer) {
  {
    std::lock_guard<std::mutex> lock(_frameListMutex);
    _played.erase(std::remove_if(_played.begin(), _played.end(),
                                 [buffer](const AudioPlayEntry& e) { return e.buffer == buffer; }),
                  _played.end());
  }
  {
    std::lock_guard<std::mutex> lock(_poolRequestMutex);
    _poolRequest.erase(buffer);
  }
  _audible.erase(std::remove_if(_audible.begin(), _audible.end(),
                                [buffer](const AudioPlayEntry& e) { return e.buffer == buffer; }),
                 _audible.end());
  RunOnWorker([this, buffer] {
    // Goes before the pool, because its entries point to the pool's items.
    _playing.erase(buffer);
    _pool.erase(buffer);
  });
}

// ---- Worker ----

void CAudioManager::slotPool() {
  // Held for the whole pass, creation included, so `DropBuffer` cannot finish while an output of
  // its buffer is being made.
  std::lock_guard<std::mutex> lock(_poolRequestMutex);
  for (const auto& [buffer, keys] : _poolRequest) {
    const long existing = static_cast<long>(_pool.count(buffer));
    // Outputs in use count as existing. Three keys with 4 outputs give 2, so two are made; one key
    // with 5 gives -3, so up to three idle ones are destroyed.
    long d = 2 * static_cast<long>(keys) - existing;
    for (; d > 0; --d) {
      std::unique_ptr<IAudioOutput> output = _sink ? _sink->CreateOutput(*buffer, _format) : nullptr;
      if (!output) {
        // No device: playback goes on silent. Said once per cause.
        const QString error = _sink ? _sink->LastError() : QStringLiteral("no audio output");
        if (error != _lastSinkError) {
          qCWarning(lcAudio).noquote() << "Audio output unavailable (" + error + "): playing without sound.";
          _lastSinkError = error;
        }
        // Gives up on this buffer only; the next one is still tried.
        break;
      }
      auto item = std::make_unique<PoolItem>();
      item->output = std::move(output);
      _pool.emplace(buffer, std::move(item));
    }
    if (d < 0) {
      auto range = _pool.equal_range(buffer);
      for (auto it = range.first; it != range.second && d < 0;) {
        // An output in use is passed over, since `_playing` points to it. Fewer than `-d` may
        // therefore go in this pass.
        if (!it->second->inUse) {
          it = _pool.erase(it);
          ++d;
        } else {
          ++it;
        }
      }
    }
  }
}

void CAudioManager::slotFlush() {
  const int playMode = s_playMode.load();
  std::vector<AudioPlayEntry> played;
  {
    // After a scrub, renders with play mode 0 hand over empty lists. Taken as the end of the
    // sound, the first of them would cut it off.
    std::lock_guard<std::mutex> lock(_frameListMutex);
    // A scrub sound plays on until its timer ends it.
    if (_scrubTimer && _scrubTimer->isActive() && playMode == 0 && _played.empty()) return;
    played = _played;
  }
  // The deadline of an earlier scrub must not end the sounds of this list; starting an output
  // below sets a new one.
  if (_scrubTimer) _scrubTimer->stop();
  const float msPerFrame = s_msPerFrame.load();
  const int bytesPerFrame = _format.BytesPerFrame();
  const float rate = static_cast<float>(_format.sampleRate);
  // Every output counts as unwanted until a sound of the list claims it. What is still unclaimed
  // after the loop is destroyed by `SuspendAudio(true)`.
  for (auto& entry : _playing) entry.second.active = false;
  std::vector<IAudioOutput*> resume;
  for (const AudioPlayEntry& frame : played) {
    if (!frame.buffer) continue;
    const QByteArray* buffer = frame.buffer;
    // Cuts to whole sample frames before converting to bytes, so a seek never lands inside one. At
    // 48000 Hz, a delay of 12 frames of 40 ms gives 23040 sample frames, or 92160 bytes at 4 bytes
    // each.
    const auto position = static_cast<int64_t>(rate * static_cast<float>(frame.delay) * msPerFrame / 1000.f);
    const int64_t bytePosition = position * bytesPerFrame;
    Playing* fallback = nullptr;
    bool kept = false;
    auto range = _playing.equal_range(buffer);
    for (auto it = range.first; it != range.second; ++it) {
      Playing& playing = it->second;
      // Already claimed by an earlier sound of this list, so two keys sounding from the same
      // buffer get an output each.
      if (playing.active) continue;
      IAudioOutput* output = playing.item->output.get();
      if (!output->IsActive()) continue;
      // An output that plays this buffer at the wrong place is remembered, to be moved if no
      // closer one turns up.
      fallback = &playing;
      // Byte distance over bytes per second, in ms. At 48000 Hz and 4 bytes, 48000 bytes are 250
      // ms and the output is left alone; 96000 bytes are 500 ms, which is not below the limit, so
      // it is moved.
      const float drift = static_cast<float>(std::llabs(output->ReadPosition() - bytePosition)) /
                          (rate * static_cast<float>(bytesPerFrame)) * 1000.f;
      if (drift < kDriftToleranceMs) {
        playing.active = true;
        if (std::fabs(output->Volume() - frame.volume) >= kVolumeEpsilon) output->SetVolume(frame.volume);
        kept = true;
        break;
      }
    }
    if (kept) continue;
    Playing* chosen = fallback;
    if (!chosen) {
      PoolItem* idle = nullptr;
      auto pool = _pool.equal_range(buffer);
      for (auto it = pool.first; it != pool.second; ++it)
        if (!it->second->inUse) {
          idle = it->second.get();
          break;
        }
      if (!idle) {
        // The pool was not refilled yet: an output of this buffer made on the spot, never another's.
        std::unique_ptr<IAudioOutput> output = _sink ? _sink->CreateOutput(*buffer, _format) : nullptr;
        // Without a device this sound is skipped and the rest of the list still handled.
        if (!output) continue;
        auto item = std::make_unique<PoolItem>();
        item->output = std::move(output);
        idle = item.get();
        _pool.emplace(buffer, std::move(item));
      }
      // Keeps `slotPool` from trimming the item and later sounds of this list from picking it
      // again.
      idle->inUse = true;
      auto it = _playing.emplace(buffer, Playing{idle, true});
      chosen = &it->second;
    }
    chosen->active = true;
    IAudioOutput* output = chosen->item->output.get();
    output->Seek(bytePosition);
    output->SetVolume(frame.volume);
    resume.push_back(output);
    // Each start sets the timer anew, so the scrub length counts from the last output started.
    if (playMode == 0) SetScrubStopTimer();
  }
  // Ends the old sounds before the new ones begin. The outputs in `resume` survive it because
  // their entries are marked active.
  SuspendAudio(true);
  for (IAudioOutput* output : resume) {
    qCDebug(lcAudio) << "Timelog: resume start at : "
                     << QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
    output->Resume();
    qCDebug(lcAudio) << "Timelog: resume end at   : "
                     << QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
  }
}

void CAudioManager::SetScrubStopTimer() {
  if (!_scrubTimer) return;
  _scrubTimer->setSingleShot(true);
  _scrubTimer->setTimerType(Qt::PreciseTimer);
  _scrubTimer->start(s_scrubMs.load());
}

void CAudioManager::slotScrubTimeout() {
  SuspendAudio(false);
}

void CAudioManager::SuspendAudio(bool keepActive) {
  for (auto it = _playing.begin(); it != _playing.end();) {
    if (keepActive && it->second.active) {
      ++it;
      continue;
    }
    // Comes before the erase, which would invalidate the key and item read here.
    DestroyItem(it->first, it->second.item);
    it = _playing.erase(it);
    // The output just destroyed leaves the pool short, so the next `UpdateAudioPool` has to count
    // again and have it refilled.
    _poolUpdate.store(true);
  }
}

void CAudioManager::DestroyItem(const QByteArray* buffer, PoolItem* item) {
  // Several outputs can share a buffer, so the right one is found by its address.
  auto range = _pool.equal_range(buffer);
  for (auto it = range.first; it != range.second; ++it)
    if (it->second.get() == item) {
      _pool.erase(it);
      return;
    }
}

// ---- Inspection ----

std::vector<CAudioManager::OutputInfo> CAudioManager::PoolSnapshot() {
  // The output pointers are borrowed from the pool and hold only until the worker destroys the
  // item.
  std::vector<OutputInfo> items;
  RunOnWorker([&] {
    for (const auto& [buffer, item] : _pool)
      items.push_back(OutputInfo{buffer, item->output.get(), item->inUse});
  });
  return items;
}

size_t CAudioManager::PlayingCount() {
  size_t count = 0;
  RunOnWorker([&] { count = _playing.size(); });
  return count;
}

bool CAudioManager::IsScrubTimerActive() {
  bool active = false;
  RunOnWorker([&] { active = _scrubTimer && _scrubTimer->isActive(); });
  return active;
}

// ---- Pictures ----

InterfaceTexture* CAudioManager::LoadFailTexture() {
  if (!s_loadFailTexture)
    s_loadFailTexture = CInterfaceDrawEngine::Get()->GetInterfaceTextureScale(
        QStringLiteral("TimeLine_Music_Fail.png"), CRenderEngine::ResourcesScale, 0.f);
  return s_loadFailTexture;
}

InterfaceTexture* CAudioManager::MinibarTexture() {
  if (!s_minibarTexture)
    s_minibarTexture = CInterfaceDrawEngine::Get()->GetInterfaceTextureScale(
        QStringLiteral("MiniBar_Audio.png"), CRenderEngine::ResourcesScale, 0.f);
  return s_minibarTexture;
}
