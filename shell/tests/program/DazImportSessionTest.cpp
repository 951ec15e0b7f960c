// A figure exported by DAZ software, put where the program looks for it and brought in with the
// application menu's "Import from DAZ" command: the side prefixes get their separator, the twist and
// metatarsal joints leave the limb chains, the arms get IK and the legs reverse feet, and the file's
// two animations are carried over onto the reshaped skeleton. One undo takes it all out.
#include "shell/tests/program/UserSession.h"

#include "animation/AnimCacheManager.h"
#include "animation/AnimStack.h"
#include "animation/Animation.h"
#include "app/services/AppTools.h"
#include "app/services/LogProgressManager.h"
#include "exchange/ImportDialog.h"
#include "rig/ControllerIK.h"
#include "rig/ControllerReverseFoot.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "tests/support/BlenderRun.h"
#include "ui/dialogs/DialogManager.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

class DazImportSession : public UserSession {
 protected:
  // Makes the Blender figure in a sub-folder of the DAZ exchange folder; the bones' world heads.
  QJsonObject MakeFigure(const QStringList& options) {
    QString folder;
    apptools::GetDazToPomeliaDirectory(folder);
    QDir(folder).removeRecursively();
    EXPECT_TRUE(QDir().mkpath(folder + QStringLiteral("Genesis8")));
    const QString path = folder + QStringLiteral("Genesis8/Genesis8.fbx");
    QString output;
    EXPECT_TRUE(
        pomtest::RunBlenderScript(QStringLiteral(POM_SOURCE_DIR "/exchange/tests/data/make_daz_character.py"),
                                  QStringList{path} + options, output))
        << output.toStdString();
    QFile heads(path + QStringLiteral(".json"));
    EXPECT_TRUE(heads.open(QIODevice::ReadOnly));
    return QJsonDocument::fromJson(heads.readAll()).object();
  }
  // Runs the menu's command and answers the frame-rate question, if asked, with the file's rate.
  void ImportFromDaz() {
    _firstMessage = CLogProgressManager::Get()->GetMessages().size();
    ASSERT_TRUE(Run("ImportFromDaz"));
    auto done = [this] {
      CDialogManager* manager = CDialogManager::GetOrNot();
      if (auto* dialog = manager
                             ? dynamic_cast<CImportDialog*>(manager->FindDialog(&CImportDialog::DialogReg))
                             : nullptr) {
        const QRectangle keep = dialog->GetChild(CImportDialog::KeepFileName)->GetWindowRect();
        Click(QPoint((keep.left + keep.right) / 2, (keep.top + keep.bottom) / 2));
      }
      for (const QString& line : Messages())
        if (line.contains(QStringLiteral("imported successfully"))) return true;
      return false;
    };
    ASSERT_TRUE(QTest::qWaitFor(done, 120000));
    Wait(200);
  }
  // The lines posted since the import began.
  std::vector<QString> Messages() const {
    const std::vector<QString>& all = CLogProgressManager::Get()->GetMessages();
    return std::vector<QString>(all.begin() + long(std::min(_firstMessage, all.size())), all.end());
  }
  std::vector<CCharacter*> Characters() const {
    std::vector<CCharacter*> all;
    Scene()->GetChildrenOfKindRec(all);
    return all;
  }
  // Blender's point (metres, Z up) in our space (centimetres, Y up).
  static Vec3f FromBlender(const QJsonArray& p) {
    return Vec3f(float(p[0].toDouble()), float(p[2].toDouble()), -float(p[1].toDouble())) * 100.f;
  }

  size_t _firstMessage = 0;
};

TEST_F(DazImportSession, ADazFigureComesInRiggedWithItsAnimationsRetargetedAndOneUndoTakesItOut) {
  ASSERT_NE(Open(WriteCharacterDocument("walker.pom", 1)), nullptr);
  const QJsonObject heads = MakeFigure({});
  const size_t before = Characters().size();
  ImportFromDaz();

  // One character more: the untouched copy the animations were carried over from is gone.
  ASSERT_EQ(Characters().size(), before + 1);
  auto* hand = dynamic_cast<CJoint*>(Find(QStringLiteral("l_Hand")));
  ASSERT_NE(hand, nullptr);
  CCharacter* figure = CCharacter::FindCharacter(hand);
  ASSERT_NE(figure, nullptr);

  // Side prefixes get their separator; names that only look like one keep theirs.
  for (const char* name :
       {"l_ShldrBend", "r_ShldrBend", "l_ThighBend", "r_Toe", "r_Hand", "l_Hand", "lowerJaw"})
    EXPECT_NE(Find(QString::fromLatin1(name)), nullptr) << name;
  for (const char* name : {"lShldrBend", "rHand", "l_owerJaw", "l__Hand"})
    EXPECT_EQ(Find(QString::fromLatin1(name)), nullptr) << name;

  // Twist and metatarsal joints keep no children; the joints they held hang below their parents
  // where Blender shows them.
  const QJsonObject rest = heads[QStringLiteral("rest")].toObject();
  const struct {
    const char *child, *parent;
  } moved[] = {{"l_ForearmBend", "l_ShldrBend"},
               {"r_Hand", "r_ForearmBend"},
               {"l_Shin", "l_ThighBend"},
               {"r_Toe", "r_Foot"}};
  for (const auto& row : moved) {
    SCOPED_TRACE(row.child);
    CObject3D* child = Find(QString::fromLatin1(row.child));
    ASSERT_NE(child, nullptr);
    ASSERT_NE(child->GetParent(), nullptr);
    EXPECT_EQ(child->GetParent()->GetName().GetName(), QString::fromLatin1(row.parent));
    QString blenderName = QString::fromLatin1(row.child);
    if (blenderName != QStringLiteral("l_Hand")) blenderName.remove(1, 1);
    const Vec3f expected = FromBlender(rest[blenderName].toArray());
    const Vec3f ours(child->GetRefPoseGTM()[3]);
    EXPECT_NEAR(glm::length(ours - expected), 0.f, 0.2f);
  }

  // IK on both arms, reverse feet on both legs.
  std::vector<CControllerIK*> chains;
  figure->GetChildrenOfKindRec(chains);
  int ik = 0, feet = 0;
  for (CControllerIK* chain : chains) (dynamic_cast<CControllerReverseFoot*>(chain) ? feet : ik)++;
  EXPECT_EQ(ik, 2);
  EXPECT_EQ(feet, 2);

  // The two imported animations are replaced by their retargeted copies on the new skeleton; the
  // rig's own animation stays.
  std::vector<CAnimation*> animations;
  figure->GetChildrenOfKindRec(animations);
  QStringList names;
  for (CAnimation* animation : animations)
    if (animation != figure->GetRigPseudoAnim()) names << animation->GetName().GetName();
  names.sort();
  EXPECT_EQ(names, (QStringList{QStringLiteral("Genesis8|Walk"), QStringLiteral("Genesis8|Wave")}));
  EXPECT_NE(figure->GetRigPseudoAnim(), nullptr);
  // The retargeted animations move the figure as Blender moves it, between keys, on a key and at
  // the last one: the ends of the limbs, where the errors of every joint above them add up, and the
  // head at the top of the spine, each within 0.2 cm.
  CAnimCacheManager* cache = CAnimCacheManager::Get(figure);
  for (CAnimation* animation : animations) {
    if (animation == figure->GetRigPseudoAnim()) continue;
    const QString action = animation->GetName().GetName().section(QLatin1Char('|'), -1);
    SCOPED_TRACE(action.toStdString());
    const QJsonObject frames = heads[action].toObject();
    ASSERT_EQ(frames.size(), 3);
    for (const QString& frame : frames.keys()) {
      const QJsonObject blender = frames[frame].toObject();
      for (const char* name : {"l_Hand", "r_Hand", "l_Toe", "r_Toe", "head"}) {
        auto* joint = dynamic_cast<CJoint*>(Find(QString::fromLatin1(name)));
        ASSERT_NE(joint, nullptr) << name;
        QString blenderName = QString::fromLatin1(name);
        if (blenderName != QStringLiteral("l_Hand") && blenderName.size() > 2 && blenderName[1] == '_')
          blenderName.remove(1, 1);
        const Transform* at = cache->GetOrUpdateCachedMixedGTT(joint, animation, frame.toInt());
        ASSERT_NE(at, nullptr);
        EXPECT_LT(glm::distance(Vec3f(at->matrix[3]), FromBlender(blender[blenderName].toArray())), 0.2f)
            << name << " at frame " << frame.toStdString();
      }
    }
  }

  // One undo takes the figure out, copy and all.
  ASSERT_TRUE(Run("Undo"));
  Wait(100);
  EXPECT_EQ(Find(QStringLiteral("l_Hand")), nullptr);
  EXPECT_EQ(Characters().size(), before);
}

TEST_F(DazImportSession, AFigureWithoutItsRightToeGetsNoRightReverseFootAndSaysWhy) {
  ASSERT_NE(Open(WriteCharacterDocument("walker.pom", 1)), nullptr);
  MakeFigure({QStringLiteral("--no-right-toe")});
  ImportFromDaz();
  auto* hand = dynamic_cast<CJoint*>(Find(QStringLiteral("l_Hand")));
  ASSERT_NE(hand, nullptr);
  std::vector<CControllerReverseFoot*> feet;
  CCharacter::FindCharacter(hand)->GetChildrenOfKindRec(feet);
  EXPECT_EQ(feet.size(), 1u);
  CLogProgressManager::Get()->Flush();
  int said = 0;
  for (const QString& line : Messages())
    if (line.contains(QStringLiteral("r_Toe")) && line.contains(QStringLiteral("r_ThighBend"))) ++said;
  EXPECT_EQ(said, 1);
}

}  // namespace
