// An FBX file dropped on the running program's window: the Blender-made character comes into the
// open scene, its first controller selected and drawn, and one undo takes it out again.
#include "shell/tests/program/UserSession.h"

#include "app/services/LogProgressManager.h"
#include "exchange/ImportDialog.h"
#include "mesh/Mesh.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "shell/PomeliaWindow.h"
#include "ui/dialogs/DialogManager.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <vector>

#include <gtest/gtest.h>

namespace {

class FbxImportSession : public UserSession {
 protected:
  // Drops `path` on the window as a file manager does.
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
  // The imported armature's character, found through its hip joint.
  CCharacter* Imported() const {
    CObject3D* hips = Find(QStringLiteral("Hips"));
    return hips ? CCharacter::FindCharacter(hips) : nullptr;
  }
};

TEST_F(FbxImportSession, ADroppedFbxFileComesIntoTheSceneAndOneUndoTakesItOut) {
  ASSERT_NE(Open(WriteCharacterDocument("walker.pom", 0)), nullptr);
  const QImage before = Frame();
  DropFile(QStringLiteral(POM_SOURCE_DIR "/Kestrune/tests/data/character.fbx"));
  // The file's frame rate differs from the scene's: the scene's is kept.
  CDialogManager* manager = CDialogManager::GetOrNot();
  if (auto* dialog =
          manager ? dynamic_cast<CImportDialog*>(manager->FindDialog(&CImportDialog::DialogReg)) : nullptr) {
    const QRectangle keep = dialog->GetChild(CImportDialog::KeepSceneName)->GetWindowRect();
    Click(QPoint((keep.left + keep.right) / 2, (keep.top + keep.bottom) / 2));
  }
  // The import runs on the command worker; its last line says it is done.
  auto reported = [] {
    for (const QString& line : CLogProgressManager::Get()->GetMessages())
      if (line.contains(QStringLiteral("imported successfully"))) return true;
    return false;
  };
  ASSERT_TRUE(QTest::qWaitFor(reported, 60000));
  Wait(200);
  CCharacter* character = Imported();
  ASSERT_NE(character, nullptr);
  auto* hips = dynamic_cast<CJoint*>(Find(QStringLiteral("Hips")));
  ASSERT_NE(hips, nullptr);
  std::vector<CMesh*> meshes;
  Scene()->GetChildrenOfKindRec(meshes);
  CMesh* body = nullptr;
  for (CMesh* mesh : meshes)
    if (mesh->GetName().GetName() == QLatin1String("Body")) body = mesh;
  ASSERT_NE(body, nullptr);
  EXPECT_TRUE(body->IsSkinned());
  // The walker stays; the character's first controller alone is selected.
  EXPECT_NE(Find(JointNames[0]), nullptr);
  ASSERT_GT(character->GetControllers().GetCount(), 0u);
  EXPECT_EQ(Selected(), character->GetControllers()[0]->GetName().GetName().toStdString());
  // The character is drawn: the picture changed.
  EXPECT_NE(Frame(), before);

  ASSERT_TRUE(Run("Undo"));
  Wait(100);
  EXPECT_EQ(Imported(), nullptr);
  EXPECT_EQ(Find(QStringLiteral("Hips")), nullptr);
  EXPECT_NE(Find(JointNames[0]), nullptr);
}

}  // namespace
