#include "tests/support/FileDialogAnswers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>

namespace pomtest {

namespace {

// The start of a dialog as the user sees it: the folder shown and the name in the file name box.
QString StartOf(const QFileDialog& dialog) {
  QString start = dialog.directory().absolutePath();
  if (!start.endsWith(QLatin1Char('/'))) start += QLatin1Char('/');
  const QStringList selected = dialog.selectedFiles();
  if (!selected.isEmpty()) {
    const QFileInfo suggested(selected.first());
    if (!suggested.isDir()) start += suggested.fileName();
  }
  return start;
}

// Watches the application's widgets for file dialogs being shown and answers each one once the
// dialog runs its own event loop.
class DialogWatcher : public QObject {
 public:
  explicit DialogWatcher(FileDialogAnswers& answers) : _answers(answers) {}

  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() != QEvent::Show) return false;
    if (auto* dialog = qobject_cast<QFileDialog*>(object)) {
      QPointer<QFileDialog> shown(dialog);
      QMetaObject::invokeMethod(
          this,
          [this, shown] {
            if (shown && shown->isVisible()) Answer(*shown);
          },
          Qt::QueuedConnection);
    } else if (auto* question = qobject_cast<QMessageBox*>(object); question && _accepting) {
      ADD_FAILURE() << "the file dialog asked: " << question->text().toStdString();
      QPointer<QMessageBox> shown(question);
      QMetaObject::invokeMethod(
          this,
          [shown] {
            if (shown) shown->reject();
          },
          Qt::QueuedConnection);
    }
    return false;
  }

 private:
  void Answer(QFileDialog& dialog) {
    _answers.captions << dialog.windowTitle();
    _answers.starts << StartOf(dialog);
    QString answer;
    if (!_answers.files.empty()) {
      answer = _answers.files.front();
      _answers.files.pop_front();
    }
    if (answer.isEmpty()) {
      dialog.reject();
      return;
    }
    // Typed in full into the file name box, as a user may type any path there.
    auto* nameBox = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!nameBox) {
      ADD_FAILURE() << "the file dialog \"" << dialog.windowTitle().toStdString()
                    << "\" has no file name box";
      dialog.reject();
      return;
    }
    nameBox->setText(answer);
    const QStringList selected = dialog.selectedFiles();
    if (selected != QStringList{answer}) {
      ADD_FAILURE() << "the file dialog \"" << dialog.windowTitle().toStdString() << "\" did not take "
                    << answer.toStdString() << " (it holds " << selected.join(", ").toStdString() << ")";
      dialog.reject();
      return;
    }
    // A question the dialog asks before it accepts (an overwrite, a missing file) is refused.
    _accepting = true;
    static_cast<QDialog&>(dialog).accept();  // what the dialog's Open or Save button does
    _accepting = false;
    if (dialog.isVisible()) {
      ADD_FAILURE() << "the file dialog \"" << dialog.windowTitle().toStdString() << "\" refused "
                    << answer.toStdString();
      dialog.reject();
    }
  }

  FileDialogAnswers& _answers;
  bool _accepting = false;
};

}  // namespace

FileDialogAnswers::FileDialogAnswers() : _watcher(std::make_unique<DialogWatcher>(*this)) {
  qApp->installEventFilter(_watcher.get());
}

FileDialogAnswers::~FileDialogAnswers() {
  qApp->removeEventFilter(_watcher.get());
}

}  // namespace pomtest
