#pragma once

// The stack commands' character with a fake audio device on a clock of the test's own, the scene
// at 24 frames per second, and sound files written by sox into a folder of the test.

#include "animeditors/tests/StackCommandsFixture.h"
#include "audio/AudioManager.h"
#include "tests/support/FakeAudioSink.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace audiotest {

class AudioFixture : public stackcommandstest::StackCommandsFixture {
 protected:
  void SetUp() override {
    CAudioManager::Release();
    auto clock = _clock;
    auto log = _log;
    CAudioManager::SetSinkFactory(
        [clock, log] { return std::make_unique<pomtest::FakeAudioSink>(clock, log); });
    StackCommandsFixture::SetUp();
    SetFrameRate(24);
  }
  void TearDown() override {
    StackCommandsFixture::TearDown();
    CAudioManager::Release();
    CAudioManager::SetSinkFactory(nullptr);
  }
  void SetFrameRate(uint32_t rate) {
    SetMemberValue(_scene, CScene::__FrameRate, rate);
    Finalize("Frame rate");
  }
  // A 440 Hz sine of `ms` milliseconds (stereo, 16 bits, 44.1 kHz) written by sox as `name` in the
  // test's folder; its path.
  QString Wav(const QString& name, int ms) {
    const QString path = _dir.filePath(name);
    QProcess sox;
    // No dither: sox would add noise seeded anew on every run.
    sox.start(QStringLiteral("/usr/bin/sox"),
              {QStringLiteral("-D"), QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
               QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-b"), QStringLiteral("16"), path,
               QStringLiteral("synth"), QString::number(ms / 1000.0, 'f', 3), QStringLiteral("sine"),
               QStringLiteral("440"), QStringLiteral("vol"), QStringLiteral("0.5")});
    EXPECT_TRUE(sox.waitForStarted(10000)) << "sox is missing: install the Debian package sox";
    sox.waitForFinished(30000);
    EXPECT_EQ(sox.exitCode(), 0);
    return path;
  }

  QTemporaryDir _dir;
  std::shared_ptr<pomtest::FakeAudioClock> _clock = std::make_shared<pomtest::FakeAudioClock>();
  std::shared_ptr<pomtest::FakeAudioLog> _log = std::make_shared<pomtest::FakeAudioLog>();
};

}  // namespace audiotest
