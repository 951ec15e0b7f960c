#pragma once

#include "audio/AudioDecode.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

// One prepared sound output: started on an entry's PCM buffer and suspended, so that resuming it
// sounds at once. Created, driven and destroyed on the audio manager's worker thread.
class IAudioOutput {
 public:
  virtual ~IAudioOutput() = default;
  // Whether the output can play (started and not failed).
  virtual bool IsActive() const = 0;
  // The byte of the PCM buffer the output reads next.
  virtual int64_t ReadPosition() const = 0;
  virtual void Seek(int64_t byte) = 0;
  virtual float Volume() const = 0;
  virtual void SetVolume(float volume) = 0;
  virtual void Resume() = 0;
};

// Where sound goes: the default device through Qt Multimedia, or a fake one in tests.
class IAudioSink {
 public:
  virtual ~IAudioSink() = default;
  // The format closest to `wanted` that the device plays.
  virtual AudioFormat Negotiate(const AudioFormat& wanted) = 0;
  // A new output on `pcm` (read in place: it must outlive the output), suspended at byte 0; null
  // when the device refuses one (the sound then stays silent).
  virtual std::unique_ptr<IAudioOutput> CreateOutput(const QByteArray& pcm, const AudioFormat& format) = 0;
  // Why the last output could not be made, empty when it could.
  virtual QString LastError() const = 0;
};

// The default output device through QAudioOutput; every output fails soft (null) when there is no
// device or the device refuses the format.
std::unique_ptr<IAudioSink> MakeQtAudioSink();
