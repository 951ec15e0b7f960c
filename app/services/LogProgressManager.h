#pragma once

#include <QString>

#include <atomic>
#include <vector>

// What the log bar and the progress bar are told by CLogProgressManager, always on the GUI thread.
class CLogProgressObserver {
 public:
  virtual ~CLogProgressObserver() = default;

  // A message was appended; the bar shows the last one (CLogProgressManager::GetMessages).
  virtual void OnUpdateLog() {}
  // Width in pixels of the progress bar's filled part at 100 %, as its last paint measured it.
  virtual int GetProgressFilledWidth() const { return 0; }
  // The progress moved the filled part by at least one pixel; the bar repaints.
  virtual void OnUpdateProgress() {}
};

// The channel through which every subsystem tells the user what happened (log lines of three
// severities) and how far a long operation has got (percent). A singleton, created on first use
// and released at exit.
//
// Threads: the lists and the observers belong to the GUI thread. Posts and progress updates made on
// any other thread (actions run on a worker) are queued and handed to the GUI thread, where they are
// applied in their order before anything the GUI thread posts next, so the lists are never written
// from two threads.
class CLogProgressManager {
 public:
  enum ELogMode { LogInformation = 0, LogWarning = 1, LogError = 2 };

  // Safe to call from any thread.
  static CLogProgressManager* Get();
  static CLogProgressManager* GetOrNot() { return _Instance.load(); }
  // Destroys the instance (at exit; no other thread may use it then).
  static void Release();

  // Posts a line: "Error / " or "Warning / " in front of the text for those modes, backslashes
  // turned into slashes with blanks around every slash. Queued lines wait for Flush; an immediate
  // line is shown at once, after the lines still waiting (it then flushes them with it).
  void PostLogMessage(const QString& text, ELogMode mode, bool queued);
  // Shows every waiting line: information first, then warnings, then errors, each in posting
  // order, so the last line shown, the one the log bar displays, is the most severe.
  void Flush();
  // Sets the progress in percent, 0 to 100. Without a progress bar nothing happens. The bar is
  // told only when its filled part changes by at least one pixel.
  void UpdateProgress(float percent);

  // Applies the posts and progress updates that other threads handed over, in their order. Runs by
  // itself through a queued call and before every call made on the GUI thread; the action manager
  // may call it when an action's worker has finished. Does nothing on other threads.
  void DeliverThreadRequests();

  // The bars. An observer set while messages exist is told at once, so that lines posted before
  // the log bar existed are shown. Null detaches.
  void SetLogObserver(CLogProgressObserver* observer);
  void SetProgressObserver(CLogProgressObserver* observer);

  // Every line shown since the start, in order, and the mode of each (parallel); never trimmed.
  const std::vector<QString>& GetMessages() const;
  const std::vector<int>& GetModes() const;
  float GetProgress() const;

  // The line shown for a posted text.
  static QString FormatLine(const QString& text, ELogMode mode);

 private:
  CLogProgressManager();
  ~CLogProgressManager();

  struct Request;
  struct Impl;

  bool OnGuiThread() const;
  void HandOver(const Request& request);
  void DoPost(const QString& text, int mode, bool queued);
  void DoFlush();
  void DoUpdateProgress(float percent);
  void Show(const QString& line, int mode);

  Impl* _impl;
  static std::atomic<CLogProgressManager*> _Instance;
};
