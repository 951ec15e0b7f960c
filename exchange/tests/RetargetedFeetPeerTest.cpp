// The retargeting command on a Blender-made walk whose feet stay planted in stance: carried onto a
// copy of the walker 1.3 times as large, and onto one with legs half as long again and a torso
// 0.8 times as long. numpy's forward kinematics on the keys the command wrote (written out as
// JSON) says how far each stance ankle slides, against its leg's length, and how far each joint's
// world rotation strays from the source's.
#include "exchange/Retargeting.h"
#include "exchange/tests/FBXImportFixture.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/KeyMRS.h"
#include "scene/CharacterPose.h"
#include "scene/MRSKeyStaticsManager.h"
#include "scene/Joint.h"
#include "tests/support/BlenderRun.h"
#include "tests/support/NumpyRun.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>
#include <vector>

namespace {

class RetargetedFeetPeerTest : public FBXImportFixture {
 protected:
  // The key channels' composition, which the program sets up when it starts.
  static void SetUpTestSuite() {
    FBXImportFixture::SetUpTestSuite();
    CMRSKey::BuildAdaptersList();
  }
  static void TearDownTestSuite() {
    CMRSKeyStaticsManager::Release();
    FBXImportFixture::TearDownTestSuite();
  }
};

QJsonArray Numbers(std::initializer_list<float> values) {
  QJsonArray array;
  for (float v : values) array.append(double(v));
  return array;
}

QJsonObject KeyJson(const CMRSKey& key) {
  const Vec3f t = key.GetTranslation(), s = key.GetScale();
  return QJsonObject{{QStringLiteral("t"), Numbers({t.x, t.y, t.z})},
                     {QStringLiteral("r"), Numbers({key.rotation.w, key.rotation.x, key.rotation.y, key.rotation.z})},
                     {QStringLiteral("s"), Numbers({s.x, s.y, s.z})}};
}

// The joints below `root`, parents first.
std::vector<CJoint*> JointsFrom(CJoint* root) {
  std::vector<CJoint*> joints{root};
  for (size_t i = 0; i < joints.size(); ++i)
    for (CDataObject* child : joints[i]->GetChildren())
      if (auto* joint = dynamic_cast<CJoint*>(child)) joints.push_back(joint);
  return joints;
}

// A character's joints with their parents, reference keys and the keys of `animation`'s first
// layer (none for a joint without a track there).
QJsonObject CharacterJson(const QString& name, const std::vector<CJoint*>& joints, CAnimation* animation) {
  CAnimStack* stack = animation->GetStackList()[0];
  QJsonArray rows;
  uint32_t keyCount = 0;
  for (CJoint* joint : joints) {
    int parent = -1;
    for (size_t p = 0; p < joints.size(); ++p)
      if (joints[p] == joint->GetParent()) parent = int(p);
    QJsonObject row{{QStringLiteral("name"), joint->GetName().GetName()},
                    {QStringLiteral("parent"), parent},
                    {QStringLiteral("ref"), KeyJson(joint->GetRefPoseLTK())}};
    if (auto* track = dynamic_cast<CAnimTrackMRS*>(joint->GetTrack(stack))) {
      QJsonArray keys;
      for (uint32_t k = 0; k < track->GetKeyCount(); ++k) keys.append(KeyJson(track->GetKeyMRS(k)->GetMRS()));
      keyCount = std::max(keyCount, track->GetKeyCount());
      row[QStringLiteral("keys")] = keys;
    }
    rows.append(row);
  }
  return QJsonObject{{QStringLiteral("name"), name},
                     {QStringLiteral("joints"), rows},
                     {QStringLiteral("keyCount"), int(keyCount)}};
}

// Scales the reference offset of every joint that `factor` gives a factor other than 1.
void Resize(CCharacter* character, const std::vector<CJoint*>& joints, const std::function<float(CJoint*)>& factor) {
  CCharacterPose* pose = character->FindRefPose();
  ASSERT_NE(pose, nullptr);
  for (CJoint* joint : joints) {
    const float f = factor(joint);
    if (f == 1.f) continue;
    Mat4f local = joint->GetRefPoseLTM();
    local[3] = glm::vec4(Vec3f(local[3]) * f, 1.f);
    pose->SetMatrix(joint->GetControllerIndex(), local);
    joint->SetLTM(local);
  }
}

TEST_F(RetargetedFeetPeerTest, PlantedFeetStayPlantedOnOtherProportions) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString path = folder.filePath(QStringLiteral("walk.fbx"));
  QString blender;
  ASSERT_TRUE(pomtest::RunBlenderScript(QStringLiteral(EXCHANGE_TEST_DATA "/make_biped_walk.py"), {path}, blender))
      << blender.toStdString();
  QFile made(path + QStringLiteral(".json"));
  ASSERT_TRUE(made.open(QIODevice::ReadOnly));
  const QJsonObject walk = QJsonDocument::fromJson(made.readAll()).object();

  // The source and two copies of it, read from the file one after the other.
  for (int i = 0; i < 3; ++i) Import(path, 30);
  std::vector<CJoint*> roots;
  for (CJoint* joint : All<CJoint>())
    if (joint->GetName().GetName() == QStringLiteral("hips")) roots.push_back(joint);
  ASSERT_EQ(roots.size(), 3u);
  std::vector<std::vector<CJoint*>> joints;
  std::vector<CCharacter*> characters;
  for (CJoint* root : roots) {
    joints.push_back(JointsFrom(root));
    characters.push_back(CCharacter::FindCharacter(root));
    ASSERT_NE(characters.back(), nullptr);
    ASSERT_EQ(joints.back().size(), 20u);
  }
  ASSERT_NE(characters[0], characters[1]);
  ASSERT_NE(characters[1], characters[2]);
  CAnimation* source = nullptr;
  std::vector<CAnimation*> animations;
  characters[0]->GetChildrenOfKindRec(animations);
  for (CAnimation* animation : animations)
    if (animation->GetName().GetName().endsWith(QStringLiteral("Walk"))) source = animation;
  ASSERT_NE(source, nullptr);

  const auto named = [](CJoint* joint, std::initializer_list<const char*> names) {
    for (const char* name : names)
      if (joint->GetName().GetName() == QLatin1String(name)) return true;
    return false;
  };
  Resize(characters[1], joints[1], [](CJoint*) { return 1.3f; });
  // A joint's offset is the length of the bone above it.
  Resize(characters[2], joints[2], [&](CJoint* joint) {
    if (named(joint, {"lShin", "rShin", "lFoot", "rFoot"})) return 1.5f;
    if (named(joint, {"spine", "spine1", "chest", "neck", "head"})) return 0.8f;
    return 1.f;
  });
  CloseSetUpStep();

  QJsonArray targets;
  for (size_t t = 1; t < 3; ++t) {
    std::vector<CDataObject*> from, to;
    for (CJoint* joint : joints[0]) {
      from.push_back(joint);
      for (CJoint* other : joints[t])
        if (other->GetName() == joint->GetName()) to.push_back(other);
    }
    ASSERT_EQ(to.size(), from.size());
    Run(CActionPastePOAN::ActionInfo,
        CParamList(4, new CParameterDirect<std::vector<CDataObject*>*>(&from),
                   new CParameterDirect<std::vector<CDataObject*>*>(&to), new CParameterDirect<bool>(true),
                   new CParameterDirect<bool>(true)));
    // The walk's retargeted copy, in the folder the command made.
    CAnimation* retargeted = nullptr;
    std::vector<CAnimation*> made;
    characters[t]->GetChildrenOfKindRec(made);
    for (CAnimation* animation : made)
      if (animation->GetName() == source->GetName() &&
          animation->GetParent()->GetName().GetName().startsWith(QStringLiteral("Retargeted From")))
        retargeted = animation;
    ASSERT_NE(retargeted, nullptr);
    targets.append(CharacterJson(t == 1 ? QStringLiteral("larger") : QStringLiteral("proportions"), joints[t],
                                 retargeted));
  }
  const QString keys = folder.filePath(QStringLiteral("keys.json"));
  {
    QFile out(keys);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QJsonDocument(QJsonObject{{QStringLiteral("source"), CharacterJson(QStringLiteral("source"), joints[0], source)},
                                        {QStringLiteral("targets"), targets},
                                        {QStringLiteral("stance"), walk[QStringLiteral("stance")]}})
                  .toJson());
  }

  std::string output;
  ASSERT_TRUE(pomtest::RunNumpyScript(QStringLiteral(EXCHANGE_TEST_DATA "/retargeted_feet.py"), output, {keys}));
  SCOPED_TRACE(output);
  std::map<std::string, double> feet, turn;
  std::istringstream lines(output);
  std::string what, name;
  double value = 0;
  while (lines >> what >> name >> value) (what == "feet" ? feet : turn)[name] = value;
  ASSERT_EQ(feet.size(), 3u);
  // The source's own feet are planted: the kinematics read the keys as the program does.
  EXPECT_LT(feet["source"], 0.005);
  EXPECT_LT(feet["larger"], 0.005);
  EXPECT_LT(turn["larger"], 0.5);
  EXPECT_LT(turn["proportions"], 0.5);
}

}  // namespace
