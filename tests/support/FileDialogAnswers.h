#pragma once

#include <QString>
#include <QStringList>

#include <deque>
#include <memory>

class QObject;

namespace pomtest {

// Answers the Qt file dialogs that the program opens while this object lives, as a user would:
// each dialog shown is recorded (its caption and where it starts), then given the next queued
// answer and accepted, or cancelled when no answer is queued or the queued answer is empty.
// A dialog that does not take its answer, or that asks a question before accepting it (an
// overwrite, a missing file), is a test failure and is cancelled. GUI thread only; one instance at a time.
class FileDialogAnswers {
 public:
  FileDialogAnswers();
  ~FileDialogAnswers();
  FileDialogAnswers(const FileDialogAnswers&) = delete;
  FileDialogAnswers& operator=(const FileDialogAnswers&) = delete;

  // The paths chosen in the next dialogs, in order; an empty path cancels its dialog.
  std::deque<QString> files;
  // The window title of every dialog shown, in order.
  QStringList captions;
  // Where every dialog started: its folder ending with "/", followed by the suggested file name
  // when it had one.
  QStringList starts;

 private:
  std::unique_ptr<QObject> _watcher;
};

}  // namespace pomtest
