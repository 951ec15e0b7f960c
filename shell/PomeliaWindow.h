#pragma once

#include <QMainWindow>
#include <QMetaType>

class CAudioEntry;
class CCustomControlGL;
class CRenderControl;
class QString;

Q_DECLARE_OPAQUE_POINTER(CRenderControl*)
Q_DECLARE_METATYPE(CRenderControl*)
Q_DECLARE_OPAQUE_POINTER(CAudioEntry*)
Q_DECLARE_METATYPE(CAudioEntry*)

// The single top-level window. Its only content is the OpenGL host widget in which the whole
// interface is drawn. It opens a model file dropped on it, asks the workspace to close everything
// when the user closes it, and carries requests from worker threads to the GUI thread: each request
// function only emits a signal whose queued connection runs the matching slot on the GUI thread.
class PomeliaWindow : public QMainWindow {
  Q_OBJECT

 public:
  // Whether init() makes the OpenGL host. Tests of the window's own behaviour, which run without
  // a GL context, choose None; the window then has no host and every host request does nothing.
  enum class GLHost { Create, None };

  // Sized to the available area of the primary screen; at least 600 x 400.
  explicit PomeliaWindow(GLHost glHost = GLHost::Create, QWidget* parent = nullptr);
  ~PomeliaWindow() override;

  // Creates the OpenGL host (no parent) and makes it the central widget; the window owns it.
  // Nothing when the window was made with GLHost::None.
  void init();
  // Tells the host whether the window is maximised.
  void PostInit();
  // A maximised window is shown normal, any other maximised; then repainted.
  void ToggleFullScreen();
  // Tears the host down and deletes it (at exit). Safe to call twice.
  void deInit();
  // The OpenGL host, or null before init() and after deInit().
  CCustomControlGL* GetGLHost() const { return _glHost; }

  // Thread-safe requests, carried out later on the GUI thread.
  void SetTimer(CRenderControl* control, unsigned int interval);
  void SendFakeMouseMove();
  void RequestCursorRefresh();
  // From a thread other than the GUI thread: queues the texture computation and returns true (the
  // caller waits for it). On the GUI thread: does nothing and returns false, and the caller
  // computes the texture itself.
  bool RequestComputeAudioTextureFromThread(CAudioEntry* entry);

  // Hands `path` and its suffix to the workspace (a "pom" suffix loads, any other imports) once no
  // command runs and the files that came before it are open (OpenFileWhenNoCommandRuns). An empty
  // path does nothing.
  void loadFile(const QString& path);

  // Files a drop may carry: exactly one local path ending, in any case, with one of the model
  // suffixes counts. True when `path` ends with one of them.
  static bool IsAcceptedModelPath(const QString& path);

 signals:
  void signalFakeMouseMove();
  void signalCursorRefresh();
  void signalSetTimer(CRenderControl* control, unsigned int interval);
  void signalComputeAudioTexture(CAudioEntry* entry);

 public slots:
  void slotFakeMouseMove();
  void slotCursorRefresh();
  void slotSetTimer(CRenderControl* control, unsigned int interval);
  void slotComputeAudioTexture(CAudioEntry* entry);
  // A file handed over by another start of the program: brings the window to the front with the
  // keyboard focus and opens the file.
  void slotHandleAppOpenMessage(const QString& message);

 protected:
  // Closes only when the workspace lets the application close.
  void closeEvent(QCloseEvent* event) override;
  // Accepted when exactly one dragged local file has a model suffix.
  void dragEnterEvent(QDragEnterEvent* event) override;
  // One URL: opens its file when it exists. No URL or several: "Please open one file at once."
  void dropEvent(QDropEvent* event) override;

 private:
  const GLHost _glHostChoice;
  CCustomControlGL* _glHost = nullptr;  // owned
};
