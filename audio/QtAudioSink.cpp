/*
 * Plays PCM buffers on the default device through QAudioOutput, which pulls its bytes from a
 * QBuffer laid over the caller's array. `CreateOutput` opens the buffer, starts the device,
 * suspends it at once and hands both objects to a `QtAudioOutput`. A failure returns null and
 * leaves its reason in `_error` until an output succeeds.
 */
#include "audio/AudioSink.h"

#include <QAudioDeviceInfo>
#include <QAudioFormat>
#include <QAudioOutput>
#include <QBuffer>

namespace {

QAudioFormat ToQt(const AudioFormat& format) {
  QAudioFormat qt;
  qt.setChannelCount(format.channels);
  qt.setSampleRate(format.sampleRate);
  qt.setSampleSize(format.sampleBits);
  qt.setSampleType(QAudioFormat::SignedInt);
  qt.setByteOrder(QAudioFormat::LittleEndian);
  qt.setCodec(QStringLiteral("audio/pcm"));
  return qt;
}

class QtAudioOutput final : public IAudioOutput {
 public:
  QtAudioOutput(std::unique_ptr<QBuffer> buffer, std::unique_ptr<QAudioOutput> output)
      : _buffer(std::move(buffer)), _output(std::move(output)) {}
  // The output reads through a plain pointer to the buffer, so it is stopped and destroyed while
  // the buffer still exists.
  ~QtAudioOutput() override {
    _output->stop();
    _output.reset();
  }
  bool IsActive() const override {
    // A suspended or idle output counts as active; a closed buffer, a device error or the stopped
    // state does not.
    return _buffer->isOpen() && _output->error() == QAudio::NoError &&
           _output->state() != QAudio::StoppedState;
  }
  int64_t ReadPosition() const override { return _buffer->pos(); }
  void Seek(int64_t byte) override { _buffer->seek(byte); }
  float Volume() const override { return static_cast<float>(_output->volume()); }
  void SetVolume(float volume) override { _output->setVolume(volume); }
  void Resume() override { _output->resume(); }

 private:
  std::unique_ptr<QBuffer> _buffer;
  std::unique_ptr<QAudioOutput> _output;
};

class QtAudioSink final : public IAudioSink {
 public:
  AudioFormat Negotiate(const AudioFormat& wanted) override {
    const QAudioDeviceInfo device = QAudioDeviceInfo::defaultOutputDevice();
    // Without a device the wanted format comes back unchanged, and `CreateOutput` reports the
    // failure.
    if (device.isNull()) return wanted;
    QAudioFormat format = ToQt(wanted);
    if (!device.isFormatSupported(format)) format = device.nearestFormat(format);
    AudioFormat got;
    // A count or rate that is not positive falls back to the wanted one: 2 channels at 44100 with
    // a nearest rate of 48000 gives 2 at 48000.
    got.channels = format.channelCount() > 0 ? format.channelCount() : wanted.channels;
    got.sampleRate = format.sampleRate() > 0 ? format.sampleRate() : wanted.sampleRate;
    // Only 16-bit signed samples are decoded.
    got.sampleBits = 16;
    return got;
  }

  std::unique_ptr<IAudioOutput> CreateOutput(const QByteArray& pcm, const AudioFormat& format) override {
    const QAudioDeviceInfo device = QAudioDeviceInfo::defaultOutputDevice();
    if (device.isNull()) {
      _error = QStringLiteral("no audio output device");
      return nullptr;
    }
    auto buffer = std::make_unique<QBuffer>();
    // Reads the entry's bytes in place.
    buffer->setBuffer(const_cast<QByteArray*>(&pcm));
    if (!buffer->open(QIODevice::ReadOnly)) {
      _error = QStringLiteral("the sound cannot be read");
      return nullptr;
    }
    auto output = std::make_unique<QAudioOutput>(device, ToQt(format));
    output->setNotifyInterval(100);
    output->start(buffer.get());
    output->suspend();
    // Starting on a buffer returns nothing, so a refusal shows only in `error()`. On this return
    // the output is destroyed before the buffer, as locals go in reverse order.
    if (output->error() != QAudio::NoError) {
      _error = QStringLiteral("the audio output device refused to play");
      return nullptr;
    }
    _error.clear();
    return std::make_unique<QtAudioOutput>(std::move(buffer), std::move(output));
  }

  QString LastError() const override { return _error; }

 private:
  QString _error;
};

}  // namespace

std::unique_ptr<IAudioSink> MakeQtAudioSink() {
  return std::make_unique<QtAudioSink>();
}
