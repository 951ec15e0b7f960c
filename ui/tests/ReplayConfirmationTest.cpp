// The question the program asks before a replayed action log writes a file.
#include "app/actions/UserActionHooks.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace {

// Calls `answer` with the first visible message box once the event loop runs (the question is
// modal), trying again until one is shown.
void AnswerWhenShown(const std::function<void(QMessageBox*)>& answer) {
  QTimer::singleShot(10, [answer] {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
        answer(box);
        return;
      }
    AnswerWhenShown(answer);
  });
}

TEST(ReplayConfirmation, OnlyAYesRunsTheLineAndNoIsTheDefault) {
  auto confirm = UserActionHooks().confirmFileWritingReplay;
  ASSERT_NE(confirm, nullptr) << "the interface installs the question";
  const QString line = QStringLiteral("ExportBlendshapeSetUp \"/home/someone/.profile\"");
  for (const QMessageBox::StandardButton button : {QMessageBox::Yes, QMessageBox::No}) {
    SCOPED_TRACE(button == QMessageBox::Yes ? "yes" : "no");
    QString text;
    bool noIsDefault = false;
    AnswerWhenShown([&](QMessageBox* box) {
      text = box->text();
      noIsDefault = static_cast<QAbstractButton*>(box->defaultButton()) == box->button(QMessageBox::No);
      box->button(button)->click();
    });
    EXPECT_EQ(confirm(line), button == QMessageBox::Yes);
    EXPECT_TRUE(text.contains(line)) << text.toStdString();
    EXPECT_TRUE(noIsDefault);
  }
}

}  // namespace
