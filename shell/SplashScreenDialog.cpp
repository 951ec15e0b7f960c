/*
 * Animates a splash window as a state machine advanced by one timer. Each timeout calls step(),
 * which acts on _phase and moves to the next phase when its level reaches the limit; repaints
 * reach drawContents(), which blends in the second picture at _lightLevel. The timer rests once
 * the light-up ends, until askClose() starts it again for the fade-out.
 */
#include "shell/SplashScreenDialog.h"

#include "app/services/AppTools.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPainter>

namespace {

QPixmap LoadResourcePicture(const QString& name) {
  QPixmap picture;
  if (!name.isEmpty() && !picture.load(apptools::GetResourcePath(name)))
    qWarning() << "Cannot read the splash picture" << name;
  return picture;
}

}  // namespace

SplashScreenDialog::SplashScreenDialog(const QString& baseImage, const QString& lightedImage)
    : QSplashScreen(QPixmap(), Qt::WindowFlags()) {
  setWindowFlag(Qt::WindowStaysOnTopHint);
  _basePicture = LoadResourcePicture(baseImage);
  _lightedPicture = LoadResourcePicture(lightedImage);
  setPixmap(_basePicture);

  // The window starts fully transparent; the first tick makes it opaque.
  _phase = PhaseFadeIn;
  setWindowOpacity(0.0);

  connect(&_timer, &QTimer::timeout, this, &SplashScreenDialog::step);
  _timer.setSingleShot(false);
  _timer.setInterval(_stepInterval);
  _timer.start();
}

void SplashScreenDialog::askClose() {
  // Both levels jump to their end values, so closing in the middle of the light-up still fades
  // from a fully opaque window; the rest of the animation, animationEnded() included, is then
  // skipped.
  _opacity = 1.0;
  _lightLevel = 1.0;
  _timer.stop();
  _phase = PhaseCloseRequested;
  _timer.start(50);
}

void SplashScreenDialog::step() {
  switch (_phase) {
    case PhaseFadeIn:
      setWindowOpacity(_opacity);
      if (_opacity < 1.0)
        _opacity += 0.1;
      else
        _phase = PhaseLightUp;
      break;
    case PhaseLightUp:
      if (_lightLevel < 1.0) {
        // With 500 ms and 25 ms steps this adds 1 / 20 = 0.05 a tick, so the blend takes about 20
        // ticks.
        _lightLevel += 1.0 / (double(_lightUpDuration) / _stepInterval);
        repaint();
        QCoreApplication::processEvents();
      } else {
        // Phase and timer are settled before the signal, so a directly connected slot may call
        // askClose() without its new phase or timer start being overwritten.
        _phase = PhaseShown;
        _timer.stop();
        emit animationEnded();
      }
      break;
    case PhaseCloseRequested:
      _phase = PhaseFadeOut;
      // Replaces the 50 ms interval of the pause with the normal step.
      _timer.start(_stepInterval);
      break;
    case PhaseFadeOut:
      setWindowOpacity(_opacity);
      if (_opacity > 0.0) {
        _opacity -= 1.0 / (double(_fadeOutDuration) / _stepInterval);
      } else {
        _timer.stop();
        close();
        deleteLater();
      }
      break;
    case PhaseIdle:
    case PhaseShown:
      break;
  }
}

void SplashScreenDialog::drawContents(QPainter* painter) {
  painter->save();
  painter->setOpacity(_lightLevel);
  painter->drawPixmap(QRect(0, 0, width(), height()), _lightedPicture, _lightedPicture.rect());
  painter->restore();
}
