#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

#include <vector>

namespace pomtest {

// The texts of the Qt message boxes that the program opened and that are still open, in no
// particular order. Each box is checked to be what the program's notices are (an OK button with
// its default caption, no Cancel button, modal over the application), then closed and deleted, so
// the next call sees only newer boxes. Without the GL host's interface the program's message boxes
// are these Qt boxes.
inline std::vector<QString> TakeShownMessageBoxes() {
  QMessageBox reference;
  reference.setStandardButtons(QMessageBox::Ok);
  const QString defaultOk = reference.button(QMessageBox::Ok)->text();

  std::vector<QString> texts;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(widget);
    if (!box || box == &reference || !box->isVisible()) continue;
    texts.push_back(box->text());
    EXPECT_NE(box->button(QMessageBox::Ok), nullptr) << box->text().toStdString();
    if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
      EXPECT_EQ(ok->text(), defaultOk);
    }
    EXPECT_EQ(box->button(QMessageBox::Cancel), nullptr) << box->text().toStdString();
    EXPECT_EQ(box->windowModality(), Qt::ApplicationModal) << box->text().toStdString();
    box->hide();
    delete box;
  }
  return texts;
}

}  // namespace pomtest
