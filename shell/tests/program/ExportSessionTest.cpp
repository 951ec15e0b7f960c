// The FBX export in the running program: a character document is opened and the export command's
// key (Ctrl+E, "ExportMenu") opens "EXPORT SETTINGS" in the middle of the window (compared with its golden
// picture). A cancelled file choice keeps the dialog; a chosen file closes it, the export runs and
// reports success, and Blender reads the written file back with the character's joints and its
// animation.
#include "shell/tests/program/UserSession.h"

#include "app/actions/UserActionManager.h"
#include "app/preferences/ExportPreferences.h"
#include "app/services/LogProgressManager.h"
#include "exchange/ExportSettingDialog.h"
#include "tests/support/BlenderRun.h"
#include "tests/support/FileDialogAnswers.h"
#include "tests/support/ScreenshotCompare.h"
#include "ui/buttons/RenderButtonText.h"
#include "ui/controls/RenderComboText.h"
#include "ui/core/ControlHost.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/edits/RenderCheckBoxData.h"
#include "ui/host/CustomControlGL.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QPoint Centre(const QRectangle& rect) {
  return QPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
}

CExportSettingDialog* OpenDialog() {
  CDialogManager* manager = CDialogManager::GetOrNot();
  return manager ? dynamic_cast<CExportSettingDialog*>(manager->FindDialog(&CExportSettingDialog::DialogReg))
                 : nullptr;
}

bool Reported(const QString& part) {
  for (const QString& line : CLogProgressManager::Get()->GetMessages())
    if (line.contains(part)) return true;
  return false;
}

TEST_F(UserSession, TheExportKeyOpensTheSettingsAndItsButtonWritesAFileBlenderReads) {
  ASSERT_NE(Open(WriteCharacterDocument("walker.pom", 0)), nullptr);
  Frame();
  pomtest::FileDialogAnswers answers;
  _host->setFocus();
  Key(Qt::Key_E, Qt::ControlModifier);
  CUserActionManager::Get()->AfterMessage();
  Wait(50);
  CExportSettingDialog* dialog = OpenDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(_host->GetControlHost()->GetModalTop(), dialog);
  // A fresh installation: bake, embed and the character node checked, camera targets not.
  const std::vector<CRenderCheckBoxFlagData*>& boxes = dialog->GetCheckBoxes();
  ASSERT_EQ(boxes.size(), 8u);
  const bool checked[] = {true, false, false, false, false, true, true, false};
  for (size_t i = 0; i < boxes.size(); ++i) EXPECT_EQ(boxes[i]->IsChecked(), checked[i]) << i;
  const QRectangle rect = dialog->GetWindowRect();
  const QImage frame = Frame();
  EXPECT_NEAR(Centre(rect).x(), frame.width() / 2, 2);
  EXPECT_NEAR(Centre(rect).y(), frame.height() / 2, 2);
  EXPECT_TRUE(
      pomtest::MatchesGolden(frame.copy(rect.left, rect.top, rect.Width(), rect.Height()),
                             QStringLiteral(POM_SOURCE_DIR "/shell/tests/program/data/ExportSettings.png")));

  // Checking "Export camera targets" clears the preference's bit at once.
  Click(Centre(boxes[4]->GetWindowRect()));
  Frame();
  EXPECT_EQ(CExportPreferences::Flags() & CExportPreferences::NoCameraTargets, 0u);
  Click(Centre(boxes[4]->GetWindowRect()));
  Frame();
  EXPECT_EQ(CExportPreferences::Flags(), CExportPreferences::DefaultFlags);

  // A cancelled file choice keeps the dialog.
  answers.files = {QString()};
  Click(Centre(dialog->GetExportButton()->GetWindowRect()));
  Wait(50);
  ASSERT_EQ(answers.captions.size(), 1);
  EXPECT_EQ(OpenDialog(), dialog);

  const QString path = QDir(_folder).filePath(QStringLiteral("walker_export.fbx"));
  answers.files = {path};
  Click(Centre(dialog->GetExportButton()->GetWindowRect()));
  ASSERT_TRUE(QTest::qWaitFor([] { return Reported(QStringLiteral("exported successfully")); }, 60000));
  Wait(100);
  EXPECT_EQ(OpenDialog(), nullptr);
  ASSERT_TRUE(QFileInfo(path).isFile());

  // Blender reads the file: the character's joints and one action.
  const QString script =
      QStringLiteral(
          "import bpy\n"
          "bpy.ops.wm.read_factory_settings(use_empty=True)\n"
          "bpy.ops.import_scene.fbx(filepath=r'%1')\n"
          "bones = sorted(b.name for o in bpy.context.scene.objects if o.type == 'ARMATURE' "
          "for b in o.data.bones)\n"
          "print('BONES ' + ' '.join(bones))\n"
          "print('ACTIONS %d' % len(bpy.data.actions))\n")
          .arg(path);
  QString output;
  ASSERT_TRUE(pomtest::RunBlender(script, output, 180000, true));
  const int at = output.indexOf(QStringLiteral("BONES "));
  ASSERT_GE(at, 0) << output.toStdString();
  const QString bones = output.mid(at + 6).section(QLatin1Char('\n'), 0, 0);
  for (const QString& joint : JointNames)
    EXPECT_TRUE(bones.split(' ').contains(joint)) << joint.toStdString();
  EXPECT_TRUE(output.contains(QStringLiteral("ACTIONS 1"))) << output.toStdString();
}

}  // namespace
