#pragma once

#include <QOpenGLWidget>

class QString;

// The OpenGL widget that hosts the whole interface and the 3D views, the main window's central
// widget. It takes the process-wide default surface format (OpenGL 3.3 core), reports loaded()
// once its context is initialised, and for now paints the interface background colour over its
// whole area.
class CCustomControlGL : public QOpenGLWidget {
  Q_OBJECT

 public:
  // The interface background colour (red, green, blue).
  static constexpr int BackgroundRed = 55;
  static constexpr int BackgroundGreen = 55;
  static constexpr int BackgroundBlue = 54;

  explicit CCustomControlGL(QWidget* parent = nullptr);
  ~CCustomControlGL() override;

  // The OpenGL host of the application's main window, or null when there is no application object
  // or no main window yet.
  static CCustomControlGL* GetMainFrame();
  // The renderer description of the last context initialised ("vendor renderer, OpenGL version").
  static QString GetHardwareInfo();

  // Set-up once the main window exists, before it is shown.
  void Init();
  // Tears the interface down before the widget is deleted: the open documents first.
  void DeInit();
  // The idle step; true when the widget still has work for this tick.
  bool OnIdle();
  // The playback mode, 0 when no animation plays.
  int GetPlayMode() const { return _playMode; }
  // Sends the widget a synthetic mouse move at the current cursor position, no button held.
  void SendFakeMouseEvent();
  // Sets the widget cursor to its current cursor.
  void RefreshCursor();

 signals:
  // The OpenGL context is initialised (emitted from initializeGL).
  void loaded();

 public slots:
  void mainWindowMaximized(bool maximized);

 protected:
  // A context below OpenGL 3.3 core stops the application with the missing-features message.
  void initializeGL() override;
  void paintGL() override;

 private:
  int _playMode = 0;
  bool _glReady = false;
};
