// The retargeting command on a Blender-made walk whose feet stay planted in stance: carried onto a
// copy of the walker 1.3 times as large, and onto one with legs half as long again and a torso
// 0.8 times as long. numpy's forward kinematics on the keys the command wrote (written out as
// JSON) says how far each stance ankle slides, against its leg's length, and how far each joint's
// world rotation strays from the source's. With a reverse foot on each leg of both walkers (the
// walk made with toe joints and level feet), the feet's controllers plant the target's stance
// feet as the source's are: checked on the keys and on where the program draws the ankles.
#include "exchange/Retargeting.h"
#include "exchange/tests/FBXImportFixture.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/KeyMRS.h"
#include "rig/ActionAddReverseFoot.h"
#include "rig/ControllerReverseFoot.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/MRSKeyStaticsManager.h"
#include "scene/Transform.h"
#include "tests/support/BlenderRun.h"
#include "tests/support/NumpyRun.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>
#include <vector>

namespace {

QJsonArray Numbers(std::initializer_list<float> values) {
  QJsonArray array;
  for (float v : values) array.append(double(v));
  return array;
}

QJsonObject KeyJson(const CMRSKey& key) {
  const Vec3f t = key.GetTranslation(), s = key.GetScale();
  return QJsonObject{
      {QStringLiteral("t"), Numbers({t.x, t.y, t.z})},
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
    // Where the program draws the joint at each key's frame, controllers' solves included.
    QJsonArray drawn;
    for (uint32_t k = 0; k < stack->GetTimeArraySize(); ++k) {
      const Vec3f p(joint->GetAnimTransformRender(animation, stack->Time(k)).matrix[3]);
      drawn.append(Numbers({p.x, p.y, p.z}));
    }
    row[QStringLiteral("drawn")] = drawn;
    rows.append(row);
  }
  return QJsonObject{{QStringLiteral("name"), name},
                     {QStringLiteral("joints"), rows},
                     {QStringLiteral("keyCount"), int(keyCount)}};
}

// Scales the reference offset of every joint that `factor` gives a factor other than 1.
void Resize(CCharacter* character, const std::vector<CJoint*>& joints,
            const std::function<float(CJoint*)>& factor) {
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

// The walk's retargeted copy on `character`, in the folder the command made.
CAnimation* RetargetedCopy(CCharacter* character, const CAnimation* source) {
  std::vector<CAnimation*> made;
  character->GetChildrenOfKindRec(made);
  for (CAnimation* animation : made)
    if (animation->GetName() == source->GetName() &&
        animation->GetParent()->GetName().GetName().startsWith(QStringLiteral("Retargeted From")))
      return animation;
  return nullptr;
}

// The numpy script's measures by kind ("feet", "turn", "drawn") and character name.
using Measures = std::map<std::string, std::map<std::string, double>>;

void RunFeetScript(const QString& keys, Measures& measures, std::string& output) {
  ASSERT_TRUE(
      pomtest::RunNumpyScript(QStringLiteral(EXCHANGE_TEST_DATA "/retargeted_feet.py"), output, {keys}));
  std::istringstream lines(output);
  std::string what, name;
  double value = 0;
  while (lines >> what >> name >> value) measures[what][name] = value;
}

void WriteJson(const QString& path, const QJsonObject& object) {
  QFile out(path);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(QJsonDocument(object).toJson());
}

CJoint* JointNamed(const std::vector<CJoint*>& joints, const QString& name) {
  for (CJoint* joint : joints)
    if (joint->GetName().GetName() == name) return joint;
  return nullptr;
}

// Legs half as long again and a torso 0.8 times as long: a joint's offset is the length of the
// bone above it.
float OtherProportions(CJoint* joint) {
  static const QStringList legs{"lShin", "rShin", "lFoot", "rFoot"};
  static const QStringList torso{"spine", "spine1", "chest", "neck", "head"};
  const QString name = joint->GetName().GetName();
  return legs.contains(name) ? 1.5f : torso.contains(name) ? 0.8f : 1.f;
}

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

  // Blender makes the walk (with `arguments` after the file's path) in the temporary folder; the
  // file is read `count` times, one walker each of `jointCount` joints: their joints, parents first,
  // their characters, the first one's walk and the stance frames of the feet.
  void ImportWalkers(const QStringList& arguments, int count, size_t jointCount) {
    ASSERT_TRUE(_folder.isValid());
    const QString path = _folder.filePath(QStringLiteral("walk.fbx"));
    QString blender;
    ASSERT_TRUE(pomtest::RunBlenderScript(QStringLiteral(EXCHANGE_TEST_DATA "/make_biped_walk.py"),
                                          QStringList{path} + arguments, blender))
        << blender.toStdString();
    QFile made(path + QStringLiteral(".json"));
    ASSERT_TRUE(made.open(QIODevice::ReadOnly));
    _stance = QJsonDocument::fromJson(made.readAll()).object()[QStringLiteral("stance")];

    for (int i = 0; i < count; ++i) Import(path, 30);
    for (CJoint* joint : All<CJoint>())
      if (joint->GetName().GetName() == QStringLiteral("hips")) {
        _joints.push_back(JointsFrom(joint));
        _characters.push_back(CCharacter::FindCharacter(joint));
        ASSERT_NE(_characters.back(), nullptr);
        ASSERT_EQ(_joints.back().size(), jointCount);
      }
    ASSERT_EQ(_characters.size(), size_t(count));
    for (int i = 1; i < count; ++i) ASSERT_NE(_characters[i - 1], _characters[i]);
    std::vector<CAnimation*> animations;
    _characters[0]->GetChildrenOfKindRec(animations);
    for (CAnimation* animation : animations)
      if (animation->GetName().GetName().endsWith(QStringLiteral("Walk"))) _source = animation;
    ASSERT_NE(_source, nullptr);
  }

  // Retargets the first walker's walk onto walker `target`, the joints paired by name and the
  // `extra` pairs besides; the walk's copy there.
  CAnimation* RetargetOnto(size_t target,
                           const std::vector<std::pair<CDataObject*, CDataObject*>>& extra = {}) {
    std::vector<CDataObject*> from, to;
    for (CJoint* joint : _joints[0])
      if (CJoint* other = JointNamed(_joints[target], joint->GetName().GetName())) {
        from.push_back(joint);
        to.push_back(other);
      }
    EXPECT_EQ(from.size(), _joints[0].size());
    for (const auto& [a, b] : extra) {
      from.push_back(a);
      to.push_back(b);
    }
    Run(CActionPastePOAN::ActionInfo,
        CParamList(4, new CParameterDirect<std::vector<CDataObject*>*>(&from),
                   new CParameterDirect<std::vector<CDataObject*>*>(&to), new CParameterDirect<bool>(true),
                   new CParameterDirect<bool>(true)));
    return RetargetedCopy(_characters[target], _source);
  }

  // Writes the source's and `targets`' keys and drawn positions with the stance frames, runs the
  // numpy script on them and reads its measures.
  void Measure(const QJsonObject& source, const QJsonArray& targets, Measures& measures,
               std::string& output) {
    const QString keys = _folder.filePath(QStringLiteral("keys.json"));
    WriteJson(keys, QJsonObject{{QStringLiteral("source"), source},
                                {QStringLiteral("targets"), targets},
                                {QStringLiteral("stance"), _stance}});
    RunFeetScript(keys, measures, output);
  }

  QTemporaryDir _folder;
  QJsonValue _stance;
  std::vector<std::vector<CJoint*>> _joints;
  std::vector<CCharacter*> _characters;
  CAnimation* _source = nullptr;
};

TEST_F(RetargetedFeetPeerTest, PlantedFeetStayPlantedOnOtherProportions) {
  // The source and two copies of it, read from the file one after the other.
  ImportWalkers({}, 3, 20);
  Resize(_characters[1], _joints[1], [](CJoint*) { return 1.3f; });
  Resize(_characters[2], _joints[2], OtherProportions);
  CloseSetUpStep();

  QJsonArray targets;
  for (size_t t = 1; t < 3; ++t) {
    CAnimation* retargeted = RetargetOnto(t);
    ASSERT_NE(retargeted, nullptr);
    targets.append(CharacterJson(t == 1 ? QStringLiteral("larger") : QStringLiteral("proportions"),
                                 _joints[t], retargeted));
  }
  Measures measures;
  std::string output;
  Measure(CharacterJson(QStringLiteral("source"), _joints[0], _source), targets, measures, output);
  SCOPED_TRACE(output);
  std::map<std::string, double>&feet = measures["feet"], &turn = measures["turn"];
  ASSERT_EQ(feet.size(), 3u);
  // The source's own feet are planted: the kinematics read the keys as the program does.
  EXPECT_LT(feet["source"], 0.005);
  EXPECT_LT(feet["larger"], 0.005);
  EXPECT_LT(turn["larger"], 0.5);
  EXPECT_LT(turn["proportions"], 0.5);
}

TEST_F(RetargetedFeetPeerTest, ReverseFeetKeepTheStanceFeetPlantedOnOtherProportions) {
  // The walk with toes, its feet level, and a copy of other proportions. Without reverse feet its
  // stance ankles slide by some 8 % of the leg.
  ImportWalkers({QStringLiteral("toes")}, 2, 22);
  Resize(_characters[1], _joints[1], OtherProportions);
  CloseSetUpStep();

  // A reverse foot on each leg of both walkers, from the thigh to the toe, as the rig's command
  // puts it on a selected pair; the source's keys are read after, as its walk now plays.
  std::vector<std::pair<CDataObject*, CDataObject*>> feet;
  for (const char* side : {"l", "r"}) {
    CControllerReverseFoot* made[2] = {};
    for (size_t c = 0; c < 2; ++c) {
      CJoint* thigh = JointNamed(_joints[c], side + QStringLiteral("Thigh"));
      CJoint* toe = JointNamed(_joints[c], side + QStringLiteral("Toe"));
      ASSERT_TRUE(thigh && toe);
      Run(CActionAddReverseFoot::ActionInfo,
          CParamList(2, new CParameterDirect<CObject3D*>(thigh), new CParameterDirect<CObject3D*>(toe)));
      made[c] = dynamic_cast<CControllerReverseFoot*>(toe->GetConstraint());
      ASSERT_NE(made[c], nullptr) << side;
    }
    feet.emplace_back(made[0], made[1]);
  }
  const QJsonObject source = CharacterJson(QStringLiteral("source"), _joints[0], _source);

  // The feet go over paired with each other: the target's feet get the walk's tracks.
  CAnimation* retargeted = RetargetOnto(1, feet);
  ASSERT_NE(retargeted, nullptr);
  for (const auto& pair : feet)
    EXPECT_NE(static_cast<CObject3D*>(pair.second)->GetTrack(retargeted->GetStackList()[0]), nullptr);

  Measures measures;
  std::string output;
  Measure(source, QJsonArray{CharacterJson(QStringLiteral("proportions"), _joints[1], retargeted)}, measures,
          output);
  SCOPED_TRACE(output);
  std::map<std::string, double>&slide = measures["feet"], &drawn = measures["drawn"];
  ASSERT_EQ(slide.size(), 2u);
  // From the keys and where the program draws the ankles, controllers' solves included.
  EXPECT_LT(slide["source"], 0.005);
  EXPECT_LT(slide["proportions"], 0.005);
  EXPECT_LT(drawn["source"], 0.005);
  EXPECT_LT(drawn["proportions"], 0.005);
}

}  // namespace
