// An animated FBX file dropped on the running program's window while the scene runs at another
// frame rate: the "FRAME RATE" dialog asks first (compared with its golden picture). Keeping the
// file's rate sets the scene to it and brings in the file's actions as animations whose joints move
// as Blender moves them; Cancel brings in nothing, and the next drop asks again.
#include "shell/tests/program/UserSession.h"

#include "animation/AnimCacheManager.h"
#include "animation/Animation.h"
#include "app/services/LogProgressManager.h"
#include "exchange/ImportDialog.h"
#include "objectmodel/AccessorBase.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "shell/PomeliaWindow.h"
#include "tests/support/ScreenshotCompare.h"
#include "ui/buttons/RenderButtonText.h"
#include "ui/controls/RenderText.h"
#include "ui/core/ControlHost.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/host/CustomControlGL.h"

#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <glm/geometric.hpp>

#include <vector>

#include <gtest/gtest.h>

namespace {

// These tests act on the running window from outside, with made-up drag events and mouse clicks,
// then let events run until the program's own state shows the outcome. Two signals tell them when
// to go on: the dialog manager knowing the dialog, and a new success line in the log. The log
// outlives a session, so a test counts those lines before its drop and waits for a higher count.
// Imported joints are then found by bone name and measured against positions kept in a JSON file.
const QString kAnimated = QStringLiteral(POM_SOURCE_DIR "/Kestrune/tests/data/animated.fbx");

QPoint Centre(const QRectangle& rect) {
  return QPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
}

// Gives null when there is no manager, no such dialog, or one of another type, so the same call
// serves to poll for the dialog and to check that it has closed.
CImportDialog* OpenDialog() {
  CDialogManager* manager = CDialogManager::GetOrNot();
  return manager ? dynamic_cast<CImportDialog*>(manager->FindDialog(&CImportDialog::DialogReg)) : nullptr;
}

// A null control, or one of neither kind, gives an empty text, so a comparison fails with a
// readable message instead of crashing.
QString TextOf(CRenderControl* control) {
  QString text;
  if (auto* label = dynamic_cast<CRenderText*>(control)) label->GetText(text);
  if (auto* button = dynamic_cast<CRenderButtonText*>(control)) text = button->GetCaption();
  return text;
}

class FbxAnimationSession : public UserSession {
 protected:
  // The mime data lives on this stack frame, which works because sendEvent delivers before it
  // returns; posted events would outlive it. The ASSERT leaves only this helper: after a refused
  // drag the caller carries on and fails later, waiting for the dialog.
  void DropFile(const QString& path) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    const QPoint at = _window->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(_window, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(_window, &drop);
  }
  // The walker's document, its scene at 30 frames per second.
  void OpenAt30() {
    ASSERT_NE(Open(WriteCharacterDocument("walker.pom", 1)), nullptr);
    // The dialog depends on the two rates differing, so the scene is put at 30 against the file's
    // 24, whatever the document came with.
    if (Scene()->GetFrameRate() != 30u) Edit([this] { SetMemberValue(Scene(), CScene::__FrameRate, 30u); });
    ASSERT_EQ(Scene()->GetFrameRate(), 30u);
  }
  // The lines saying an import is done (the log keeps the earlier sessions' lines).
  static int Imports() {
    // Matches the wording of the log message; if that text changes, the waits below run into their
    // time limit.
    int count = 0;
    for (const QString& line : CLogProgressManager::Get()->GetMessages())
      count += line.contains(QStringLiteral("imported successfully")) ? 1 : 0;
    return count;
  }
};

TEST_F(FbxAnimationSession, AnotherFrameRateAsksFirstAndTheFileRateBringsTheActionsInMoving) {
  OpenAt30();
  const int imports = Imports();
  Frame();
  DropFile(kAnimated);
  // The dialog need not be there when the drop returns, so events are processed for up to 20
  // seconds until it is.
  ASSERT_TRUE(QTest::qWaitFor([] { return OpenDialog() != nullptr; }, 20000));
  CImportDialog* dialog = OpenDialog();
  EXPECT_EQ(_host->GetControlHost()->GetModalTop(), dialog);
  EXPECT_EQ(
      TextOf(dialog->GetChild(CImportDialog::DifferentName)),
      QStringLiteral("Your scene frame rate (30 FPS) and your file frame rate (24 FPS) are different."));
  EXPECT_EQ(TextOf(dialog->GetChild(CImportDialog::ConvertName)),
            QStringLiteral("Pomelia must convert one or the other."));
  EXPECT_EQ(TextOf(dialog->GetChild(CImportDialog::KeepFileName)),
            QStringLiteral("Keep file Frame Rate (24 FPS)"));
  EXPECT_EQ(TextOf(dialog->GetChild(CImportDialog::KeepSceneName)),
            QStringLiteral("Keep Scene Frame Rate (30 FPS)"));
  EXPECT_EQ(TextOf(dialog->GetChild(CImportDialog::CancelName)), QStringLiteral("Cancel"));

  // In the middle of the window, 530 x 338, titled "FRAME RATE".
  const QRectangle rect = dialog->GetWindowRect();
  EXPECT_EQ(rect.Width(), 530);
  EXPECT_EQ(rect.Height(), 338);
  const QImage frame = Frame();
  // Both sides are halved as integers, so even a centred dialog can be off by a pixel.
  EXPECT_NEAR(Centre(rect).x(), frame.width() / 2, 2);
  EXPECT_NEAR(Centre(rect).y(), frame.height() / 2, 2);
  EXPECT_TRUE(
      pomtest::MatchesGolden(frame.copy(rect.left, rect.top, rect.Width(), rect.Height()),
                             QStringLiteral(POM_SOURCE_DIR "/shell/tests/program/data/FrameRateDialog.png")));

  Click(Centre(dialog->GetChild(CImportDialog::KeepFileName)->GetWindowRect()));
  // The click only starts the import, and the joints and the new rate are read only after its log
  // line has appeared.
  ASSERT_TRUE(QTest::qWaitFor([imports] { return Imports() > imports; }, 60000));
  Wait(200);
  EXPECT_EQ(OpenDialog(), nullptr);
  EXPECT_EQ(Scene()->GetFrameRate(), 24u);

  // Each action is an animation; its joints stand where Blender puts them at the sampled frames.
  QFile file(QStringLiteral(POM_SOURCE_DIR "/Kestrune/tests/data/animated.json"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QJsonObject blender = QJsonDocument::fromJson(file.readAll()).object();
  const int start = blender[QStringLiteral("actionStart")].toInt();
  auto* hips = dynamic_cast<CJoint*>(Find(QStringLiteral("Hips")));
  ASSERT_NE(hips, nullptr);
  CCharacter* character = CCharacter::FindCharacter(hips);
  std::vector<CAnimation*> all;
  character->GetChildrenOfKindRec(all);
  const QJsonObject actions = blender[QStringLiteral("matrices")].toObject();
  // The exporter names each stack "<armature>|<action>".
  std::vector<CAnimation*> animations;
  // The last part after a bar is the action: "Armature|Walk" gives "Walk", and a name without a
  // bar stays whole. Animations the JSON doesn't list are left out.
  for (CAnimation* animation : all)
    if (actions.contains(animation->GetName().GetName().section(QLatin1Char('|'), -1)))
      animations.push_back(animation);
  // Without this check an empty list would skip the loop below unnoticed, and animations[0]
  // further down would be out of range.
  ASSERT_EQ(animations.size(), 2u);
  for (CAnimation* animation : animations) {
    const QString name = animation->GetName().GetName().section(QLatin1Char('|'), -1);
    SCOPED_TRACE(name.toStdString());
    const QJsonObject frames = actions[name].toObject();
    for (const QString& frameName : frames.keys())
      for (const QString& bone : frames[frameName].toObject().keys()) {
        // The 16 numbers run row by row, so the translation is at 3, 7 and 11, while glm keeps it
        // in the column matrix[3]. A joint at (0.1, -0.2, 0.9) is expected at (10, 90, 20).
        // Rotation is not compared.
        const QJsonArray m = frames[frameName].toObject()[bone].toArray();
        // Blender's metres, Z up, in centimetres, Y up.
        const Vec3f expected =
            Vec3f(float(m[3].toDouble()), float(m[11].toDouble()), float(-m[7].toDouble())) * 100.f;
        auto* joint = dynamic_cast<CJoint*>(Find(bone));
        ASSERT_NE(joint, nullptr);
        // The JSON names frames by Blender's numbers and the cache counts from the action's start:
        // with a start of 1, key "13" asks for frame 12.
        const Transform* at = CAnimCacheManager::Get(character)->GetOrUpdateCachedMixedGTT(
            joint, animation, frameName.toInt() - start);
        ASSERT_NE(at, nullptr);
        // The tolerance is in centimetres, so 2 mm.
        EXPECT_LT(glm::distance(Vec3f(at->matrix[3]), expected), 0.2f)
            << bone.toStdString() << " " << frameName.toStdString();
      }
  }
  // The animation plays: the hips stand elsewhere as the frames go on.
  CAnimCacheManager* cache = CAnimCacheManager::Get(character);
  // The position is copied out before the cache is asked for another frame, so it holds even if
  // the cache reuses its storage.
  const Vec3f first(cache->GetOrUpdateCachedMixedGTT(hips, animations[0], 0)->matrix[3]);
  EXPECT_GT(glm::distance(Vec3f(cache->GetOrUpdateCachedMixedGTT(hips, animations[0], 23)->matrix[3]), first),
            1.f);
}

TEST_F(FbxAnimationSession, CancelBringsNothingInAndTheNextDropAsksAgain) {
  OpenAt30();
  const int imports = Imports();
  Frame();
  DropFile(kAnimated);
  ASSERT_TRUE(QTest::qWaitFor([] { return OpenDialog() != nullptr; }, 20000));
  Click(Centre(OpenDialog()->GetChild(CImportDialog::CancelName)->GetWindowRect()));
  Wait(200);
  EXPECT_EQ(OpenDialog(), nullptr);
  // This also shows that the walker has no joint of this name, so finding "Hips" at the end proves
  // the second drop brought it in.
  EXPECT_EQ(Find(QStringLiteral("Hips")), nullptr);
  EXPECT_EQ(Scene()->GetFrameRate(), 30u);
  EXPECT_EQ(Imports(), imports);

  // Cancel added no success line, so the count taken before the first drop still serves as the
  // baseline here.
  DropFile(kAnimated);
  ASSERT_TRUE(QTest::qWaitFor([] { return OpenDialog() != nullptr; }, 20000));
  Click(Centre(OpenDialog()->GetChild(CImportDialog::KeepSceneName)->GetWindowRect()));
  ASSERT_TRUE(QTest::qWaitFor([imports] { return Imports() > imports; }, 60000));
  Wait(200);
  // Keeping the scene's rate still imports the file but leaves the scene at 30, where the other
  // choice set it to 24.
  EXPECT_EQ(Scene()->GetFrameRate(), 30u);
  EXPECT_NE(Find(QStringLiteral("Hips")), nullptr);
}

}  // namespace
