#pragma once

#include <QPixmap>
#include <QSplashScreen>
#include <QTimer>

// The start-up picture. It becomes opaque, lights up by blending a second, lighted picture over
// the first, then emits animationEnded() so that the application's initialisation can begin. When
// askClose() is called it fades out, closes and deletes itself.
//
// Phases run PhaseIdle to PhaseFadeOut in order, one repeating timer driving them. Pictures are file
// names in the resource folder; a picture that cannot be read leaves that picture empty.
class SplashScreenDialog : public QSplashScreen {
  Q_OBJECT

 public:
  enum Phase {
    PhaseIdle = 0,            // during construction
    PhaseFadeIn = 1,          // window opacity rising
    PhaseLightUp = 2,         // lighted picture blending in
    PhaseShown = 3,           // animation ended, waiting for askClose()
    PhaseCloseRequested = 4,  // one 50 ms pause before the fade-out
    PhaseFadeOut = 5,         // window opacity falling
  };

  SplashScreenDialog(const QString& baseImage, const QString& lightedImage);

  // Starts the closing sequence: a short pause, the fade-out, then close() and deleteLater(). The
  // dialog owns itself from then on.
  void askClose();

  Phase GetPhase() const { return _phase; }
  double GetLightLevel() const { return _lightLevel; }

 signals:
  // Emitted once, on the tick after the light-up is complete.
  void animationEnded();

 public slots:
  // Advances the animation by one tick of the step timer.
  void step();

 protected:
  // Draws the lighted picture over the whole window with the current light level as opacity. The
  // base picture has been painted by the Qt splash screen before; no message text is drawn.
  void drawContents(QPainter* painter) override;

 private:
  int _lightUpDuration = 500;  // ms
  int _fadeOutDuration = 500;  // ms
  int _stepInterval = 25;      // ms
  double _opacity = 1.0;
  double _lightLevel = 0.0;
  QPixmap _basePicture;
  QPixmap _lightedPicture;
  QTimer _timer;
  Phase _phase = PhaseIdle;
};
