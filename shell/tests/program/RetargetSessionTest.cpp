// Animation exchange files in the running program: the walker's walk, selected in the animation
// bank, is exported with the bank's export command to a ".poan" file chosen in the file dialog; a
// second document whose walker is half as large again imports it with the bank's import command.
// The bank then shows the walk under "Retargeted From Walker", current, its hip keeping the
// source's stride in its own frame, its joints turning as the source's; the read character is neither drawn
// nor saved.
#include "shell/tests/program/UserSession.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/KeyMRS.h"
#include "animeditors/AnimBankDialog.h"
#include "animeditors/AnimBankListCtrl.h"
#include "app/actions/UserActionManager.h"
#include "app/services/LogProgressManager.h"
#include "objectmodel/FileObject.h"
#include "scene/Character.h"
#include "scene/CharacterPOAN.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "tests/support/FileDialogAnswers.h"
#include "ui/dialogs/DialogManager.h"

#include <QFile>

#include <glm/gtc/quaternion.hpp>

#include <gtest/gtest.h>

namespace {

class RetargetSession : public UserSession {
 protected:
  CAnimListCtrl* BankList() const {
    auto* bank =
        dynamic_cast<CAnimBankDialog*>(CDialogManager::Get()->FindDialog(&CAnimBankDialog::DialogReg));
    return bank ? bank->GetList() : nullptr;
  }
  // A host point on the row of `item` in the bank list, or (-1, -1) when it is not shown.
  static QPoint RowOf(const CAnimListCtrl* list, void* item) {
    const QRectangle rect = list->GetWindowRect();
    for (int y = rect.top; y <= rect.bottom; ++y) {
      const QPoint at((rect.left + rect.right) / 2, y + list->GetItemHeight() / 2);
      if (list->GetDragDestElement(QPoint(at.x(), y)) == item && list->GetDragDestElement(at) == item)
        return at;
    }
    return QPoint(-1, -1);
  }
  static QStringList RowTexts(const CAnimListCtrl* list) {
    QStringList texts;
    for (const auto& entry : list->GetEntries()) {
      QString text;
      list->GetString(entry.item, text);
      texts << text;
    }
    return texts;
  }
};

TEST_F(RetargetSession, AWalkExportedFromTheWalkerPlaysOnALargerWalker) {
  ASSERT_NE(Open(WriteCharacterDocument("walker.pom", 1)), nullptr);
  CCharacter* walker = Scene()->GetCurrentCharacter();
  ASSERT_NE(walker, nullptr);
  CAnimation* walk = walker->GetCurrentAnim();
  ASSERT_NE(walk, nullptr);
  CAnimListCtrl* list = BankList();
  ASSERT_NE(list, nullptr) << "the bank window opens with the animation context";
  const QPoint row = RowOf(list, walk);
  ASSERT_NE(row, QPoint(-1, -1));
  Click(row);
  Frame();

  const QString path = _folder + QStringLiteral("walk.poan");
  {
    pomtest::FileDialogAnswers answers;
    answers.files.push_back(path);
    ASSERT_TRUE(Run("AnimBankExportAnim"));
    EXPECT_EQ(answers.captions.size(), 1);
  }
  ASSERT_TRUE(QFile::exists(path));

  // The second walker: every bone half as long again.
  ASSERT_NE(Open(WriteCharacterDocument("large.pom", 1)), nullptr);
  CCharacter* large = Scene()->GetCurrentCharacter();
  ASSERT_NE(large, nullptr);
  Edit([&] {
    CCharacterPose* pose = large->FindRefPose();
    for (size_t i = 0; i < large->GetJointArray().GetCount(); ++i) {
      CJoint* joint = large->GetJointArray()[i];
      Mat4f local = joint->GetRefPoseLTM();
      local[3] = glm::vec4(Vec3f(local[3]) * 1.5f, 1.f);
      pose->SetMatrix(joint->GetControllerIndex(), local);
      joint->SetLTM(local);
    }
  });
  CAnimation* ownWalk = large->GetCurrentAnim();
  {
    pomtest::FileDialogAnswers answers;
    answers.files.push_back(path);
    ASSERT_TRUE(Run("AnimBankImportAnim"));
    EXPECT_EQ(answers.captions.size(), 1);
  }
  Frame();

  // The bank shows the retargeted walk in its folder, and it is current.
  CAnimation* retargeted = large->GetCurrentAnim();
  QStringList lines;
  for (const QString& line : CUserActionManager::Get()->GetLogLines()) lines << line;
  CLogProgressManager::Get()->Flush();
  for (const QString& line : CLogProgressManager::Get()->GetMessages()) lines << line;
  SCOPED_TRACE(lines.join(QLatin1Char('\n')).toStdString());
  ASSERT_NE(retargeted, nullptr);
  ASSERT_NE(retargeted, ownWalk);
  EXPECT_EQ(retargeted->GetName().GetName(), QStringLiteral("Walk"));
  EXPECT_EQ(retargeted->GetParent()->GetName().GetName(), QStringLiteral("Retargeted From Walker"));
  list = BankList();
  ASSERT_NE(list, nullptr);
  const QStringList rows = RowTexts(list);
  EXPECT_TRUE(rows.contains(QStringLiteral("Retargeted From Walker"))) << rows.join(", ").toStdString();
  EXPECT_EQ(rows.count(QStringLiteral("Walk")), 2) << rows.join(", ").toStdString();

  // Every joint turns as on the source (not at all).
  CAnimStack* layer = retargeted->GetStackList()[0];
  ASSERT_NE(layer, nullptr);
  CJoint* hip = large->GetJointArray()[0];
  auto* track = dynamic_cast<CAnimTrackMRS*>(hip->GetTrack(layer));
  ASSERT_NE(track, nullptr);
  ASSERT_EQ(track->GetKeyCount(), 3u);
  // The reference poses differ, so the keys are carried over in the target's local frames: the
  // hip's move stays the source's.
  EXPECT_NEAR(track->GetKeyMRS(1)->GetMRS().translationX, Stride, 1e-3f);
  EXPECT_NEAR(track->GetKeyMRS(0)->GetMRS().translationX, 0.f, 1e-4f);
  for (uint32_t k = 0; k < 3; ++k)
    EXPECT_NEAR(std::abs(track->GetKeyMRS(k)->GetMRS().rotation.w), 1.f, 1e-5f);

  // The read character stays hidden in the views and is not saved.
  std::vector<CCharacter*> read;
  for (CDataObject* child : Scene()->GetChildren())
    if (child->IsKindOf(CCharacter::ClassReg()) && child != large)
      read.push_back(static_cast<CCharacter*>(child));
  ASSERT_EQ(read.size(), 1u);
  EXPECT_TRUE(read[0]->GetObjectFlags() & CDataObject::ObjectFlagNotStored);
  EXPECT_TRUE(read[0]->IsClassOf(CCharacterPOAN::ClassReg()));
  EXPECT_FALSE(read[0]->GetFlags() & CObject3D::FlagVisible);
}

}  // namespace
