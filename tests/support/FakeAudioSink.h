#pragma once

// An audio device for tests: outputs that play on an injected clock instead of a sound card, and
// that record what they were asked (seeks, resumes, volumes). Install it before the audio manager
// is made (CAudioManager::SetSinkFactory); the outputs are driven on the manager's worker thread
// while the test reads them after RunOnWorker, so the fields are guarded.

#include "audio/AudioSink.h"

#include <QByteArray>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace pomtest {

class FakeAudioClock {
 public:
  int64_t NowMs() const { return _ms.load(); }
  void Advance(int64_t ms) { _ms += ms; }
  void Set(int64_t ms) { _ms = ms; }

 private:
  std::atomic<int64_t> _ms{0};
};

struct FakeAudioEvent {
  enum Kind { Seek, Resume, Volume, Destroyed } kind;
  const QByteArray* buffer;
  int64_t byte;
  float volume;
  int64_t clockMs;
};

class FakeAudioLog {
 public:
  void Add(const FakeAudioEvent& event) {
    std::lock_guard<std::mutex> lock(_mutex);
    _events.push_back(event);
  }
  std::vector<FakeAudioEvent> Events() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _events;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(_mutex);
    _events.clear();
  }
  std::atomic<int> created{0};

 private:
  mutable std::mutex _mutex;
  std::vector<FakeAudioEvent> _events;
};

class FakeAudioOutput final : public IAudioOutput {
 public:
  FakeAudioOutput(const QByteArray& pcm, const AudioFormat& format, std::shared_ptr<FakeAudioClock> clock,
                  std::shared_ptr<FakeAudioLog> log)
      : _pcm(&pcm), _format(format), _clock(std::move(clock)), _log(std::move(log)) {}
  ~FakeAudioOutput() override {
    _log->Add({FakeAudioEvent::Destroyed, _pcm, ReadPosition(), _volume, _clock->NowMs()});
  }

  bool IsActive() const override { return true; }
  // Once resumed, the read position runs with the clock, to the end of the samples.
  int64_t ReadPosition() const override {
    int64_t position = _base;
    if (_playing) {
      const int64_t frames = (_clock->NowMs() - _since) * _format.sampleRate / 1000;
      position += frames * _format.BytesPerFrame();
    }
    return std::min<int64_t>(position, _pcm->size());
  }
  void Seek(int64_t byte) override {
    _base = byte;
    _since = _clock->NowMs();
    _log->Add({FakeAudioEvent::Seek, _pcm, byte, _volume, _clock->NowMs()});
  }
  float Volume() const override { return _volume; }
  void SetVolume(float volume) override {
    _volume = volume;
    _log->Add({FakeAudioEvent::Volume, _pcm, ReadPosition(), volume, _clock->NowMs()});
  }
  void Resume() override {
    if (!_playing) {
      _base = ReadPosition();
      _since = _clock->NowMs();
    }
    _playing = true;
    _log->Add({FakeAudioEvent::Resume, _pcm, ReadPosition(), _volume, _clock->NowMs()});
  }

 private:
  const QByteArray* _pcm;
  AudioFormat _format;
  std::shared_ptr<FakeAudioClock> _clock;
  std::shared_ptr<FakeAudioLog> _log;
  int64_t _base = 0;
  int64_t _since = 0;
  bool _playing = false;
  float _volume = 1.f;
};

class FakeAudioSink final : public IAudioSink {
 public:
  FakeAudioSink(std::shared_ptr<FakeAudioClock> clock, std::shared_ptr<FakeAudioLog> log)
      : _clock(std::move(clock)), _log(std::move(log)) {}
  AudioFormat Negotiate(const AudioFormat& wanted) override { return wanted; }
  std::unique_ptr<IAudioOutput> CreateOutput(const QByteArray& pcm, const AudioFormat& format) override {
    ++_log->created;
    return std::make_unique<FakeAudioOutput>(pcm, format, _clock, _log);
  }
  QString LastError() const override { return QString(); }

 private:
  std::shared_ptr<FakeAudioClock> _clock;
  std::shared_ptr<FakeAudioLog> _log;
};

}  // namespace pomtest
