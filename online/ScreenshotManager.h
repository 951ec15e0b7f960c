#pragma once

#include <QString>

// Captures a window of the desktop into a numbered PNG file of a folder. The capture runs in a
// separate process with its own connection to the display (ImageMagick's "import -window"), so it
// works from any thread, also while the program's own GUI thread is stopped by a crash. No window of
// its own is ever shown.
class ScreenshotManager {
 public:
  // The capture program.
  static const char* const CaptureProgram;  // "/usr/bin/import"
  // A capture that has not ended by then is stopped (ms).
  static constexpr int CaptureTimeout = 15000;

  ScreenshotManager(QString folder, QString fileName, bool numbering);

  // Stores the folder (ending with "/" unless empty) and creates it when missing. Empty: files go
  // to the process's current folder.
  void SetFolder(const QString& folder);
  // Captures the window `windowId` into folder + prefix + file name + (counter) + ".png".
  // Failures are not reported: the caller goes on.
  void SaveScreen(unsigned long long windowId, const QString& prefix);

  const QString& GetFolder() const { return _folder; }
  int GetShotCount() const { return _shots; }
  // The file the next SaveScreen writes.
  QString NextFilePath(const QString& prefix) const;

 private:
  int _shots = 0;
  QString _folder;
  QString _fileName;
  bool _numbering;
};
