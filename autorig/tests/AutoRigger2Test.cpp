// The auto-rigger's second step on the half biped of a first step: the joint lookup by naming type
// and side, which weights the mirroring starts from (the two dirty flags and the Rigid/Smooth
// question), the binding of meshes never skinned without the root, the IK arms and reverse feet on
// both sides, the closing line and one undo step.

#include "app/actions/ParamList.h"
#include "app/actions/Parameter.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/Preferences.h"
#include "app/services/LogProgressManager.h"
#include "autorig/AutoRigger2.h"
#include "autorig/AutoRiggerDialogManager.h"
#include "autorig/MustSmoothAgainMeshesDialog.h"
#include "autorig/tests/HalfBiped.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/ReferenceArray.h"
#include "rig/ControllerIK.h"
#include "rig/ControllerReverseFoot.h"
#include "scene/Scene.h"
#include "scene/tests/SceneTestSupport.h"
#include "ui/core/ControlHost.h"
#include "ui/core/HostServices.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/dialogs/DialogManager.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using Weights = std::map<std::string, float>;

// The joint lookup alone: joints named in a bare character.
class AutoRigger2LookupTest : public scenetest::SceneKeysFixture {
 protected:
  // The preferences are released before the base fixture goes down, so that no test leaves its
  // preference node to the next.
  void TearDown() override {
    CPreferences::Release();
    SceneKeysFixture::TearDown();
  }
};

// Each combination of naming type and side offers five names, and the one with the most joints
// present wins. In the first case the Unity left side finds UpperArm_L, Hand_L and UpperLeg_L,
// three of five, against ball_R and root, two of five, for the UE4 right side. The result then
// holds the winner's names alone: the last two entries stay null although ball_R and root exist,
// because Unity asks for Toes_L and Root.
TEST_F(AutoRigger2LookupTest, TheTypeAndSideMatchingMostOfTheFiveNamesWin) {
  struct Case {
    const char* what;
    // Where a combination wins, the result has five entries with a null for each name not found;
    // without any match the list itself is empty, not five nulls. In the last case "Root " fails
    // through its trailing space, so names are compared whole and exactly.
    std::vector<const char*> joints;
    // upper arm, hand, upper leg, toe, root; empty: no match at all.
    std::vector<const char*> expected;
  } const cases[] = {
      {"the Unity names of side 1, and partly the UE4 ones",
       {"root", "ball_R", "UpperArm_L", "Hand_L", "UpperLeg_L", "Spine"},
       {"UpperArm_L", "Hand_L", "UpperLeg_L", "", ""}},
      {"the whole UE4 right side",
       {"root", "pelvis", "upperArm_R", "lowerArm_R", "hand_R", "thigh_R", "calf_R", "foot_R", "ball_R"},
       {"upperArm_R", "hand_R", "thigh_R", "ball_R", "root"}},
      {"the Unity left side with its root",
       {"Root", "UpperArm_L", "Hand_L", "UpperLeg_L", "Toes_L"},
       {"UpperArm_L", "Hand_L", "UpperLeg_L", "Toes_L", "Root"}},
      {"a tie keeps the earlier combination (UE4 right before Unity left)",
       {"root", "thigh_R", "UpperArm_L", "Hand_L"},
       {"", "", "thigh_R", "", "root"}},
      {"names that differ in case match nothing", {"UPPERARM_L", "Hand_l", "Root "}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CCharacter* character = NewCharacter("Hero");
    // All joints hang directly under the character at the origin, so that the names are the one
    // thing that differs between the cases.
    for (const char* name : c.joints) Joint(name, character, Vec3f(0.f));
    Finalize("Joints");
    std::vector<CJoint*> found;
    CActionAutoRigger2AfterPopUp::GetRootIfExistAndRFAndIKJoints(found, character);
    std::vector<std::string> names;
    // A null entry becomes an empty string, which lets the found joints be compared with the plain
    // literals of the case.
    for (CJoint* joint : found) names.push_back(joint ? joint->GetName().GetName().toStdString() : "");
    EXPECT_EQ(names, std::vector<std::string>(c.expected.begin(), c.expected.end()));
    // Erasing the character takes its joints along, so the next case starts with a new "Hero" that
    // holds nothing of this one.
    character->Erase();
    Finalize("Erase");
  }
}

// The names asked for give the order and length of the list, and the return value counts the hits:
// hand_R and root are found, thumb leaves a null between them, which makes 2 matches in 3 entries.
TEST_F(AutoRigger2LookupTest, TheListHasOneEntryPerNameAndTheCountOfMatches) {
  CCharacter* character = NewCharacter("Hero");
  CJoint* hand = Joint("hand_R", character, Vec3f(0.f));
  // This joint is in the character but not among the names asked for, so it must neither appear in
  // the list nor be counted.
  Joint("lowerArm_R", hand, Vec3f(1.f, 0.f, 0.f));
  CJoint* root = Joint("root", character, Vec3f(0.f));
  Finalize("Joints");
  // The list starts with four stale entries. The expected three show that the call replaces the
  // content and does not append to it.
  std::vector<CJoint*> found = {hand, hand, hand, hand};
  const std::vector<QString> names = {QStringLiteral("hand_R"), QStringLiteral("thumb"),
                                      QStringLiteral("root")};
  EXPECT_EQ(
      CActionAutoRigger2AfterPopUp::CheckJointExistenceAndAddToList(names, character->GetJointArray(), found),
      2u);
  EXPECT_EQ(found, (std::vector<CJoint*>{hand, nullptr, root}));
}

// Milliseconds are divided by 1000 and trailing zeros dropped: 12500 gives 12.5 and 1000 gives 1
// without a decimal point. 123456 needs all six digits, so a shorter precision would fail here.
TEST(AutoRigger2MessageTest, TheClosingLineGivesTheSecondsInTheShortestForm) {
  const struct {
    qint64 milliseconds;
    const char* text;
  } cases[] = {{12500, "Full rig & skin generated in 12.5 seconds"},
               {1000, "Full rig & skin generated in 1 seconds"},
               {0, "Full rig & skin generated in 0 seconds"},
               {123456, "Full rig & skin generated in 123.456 seconds"},
               {7, "Full rig & skin generated in 0.007 seconds"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.milliseconds);
    EXPECT_EQ(CActionAutoRigger2AfterPopUp::GeneratedMessage(c.milliseconds), QString::fromLatin1(c.text));
  }
}

// The half biped with its two meshes and an open auto-rigger over them.
class AutoRigger2Test : public scenetest::SceneKeysFixture {
 protected:
  // The host's root is made the main root before any command runs, because that is where a dialog
  // opened by a command lands and where Question() looks for it. The figure is built but not
  // bound: each test chooses the meshes to bind with Bind().
  void SetUp() override {
    SceneKeysFixture::SetUp();
    MakeCurrent();
    CDialogManager::Get()->OnFileChanged();
    CHostServices::SetMainRoot(_host.GetRoot());
    _character = NewCharacter("Hero");
    halfbiped::BuildSkeleton(_character);
    _body = halfbiped::MakeBody(_scene);
    _arms = halfbiped::MakeArms(_scene);
    SetMemberValue(_character, CCharacter::__CurrentPose, static_cast<CCharacterPose*>(nullptr));
    _scene->SetCurrentCharacter(_character);
    Finalize("Figure");
  }
  void TearDown() override {
    // The loop runs over a copy of the child list, since destroying a window may take it off the
    // root's own list. The windows go first, then the main root is unset and the managers are
    // released, and the base fixture, which set up the scene, comes last.
    for (CRenderControl* child : std::vector<CRenderControl*>(_host.GetRoot()->GetChildren()))
      child->DestroyWindow();
    _host.DestroyControls();
    CHostServices::SetMainRoot(nullptr);
    CUserActionManager::Release();
    CDialogManager::Release();
    CPreferences::Release();
    SceneKeysFixture::TearDown();
  }

  // Binding writes weights, so the edited flags are cleared afterwards and in a step of their own.
  // A test then starts with neither the rigid nor the smooth weights marked, as after the first
  // step.
  void Bind(std::vector<CMesh*> meshes) {
    halfbiped::Bind(_character, meshes);
    Finalize("Bind");
    halfbiped::ClearEditedFlags(_character);
    Finalize("Flags");
  }
  // The state is built by hand instead of through the opening command, so meshes and character
  // stay as the test made them. The body goes in at 0 and the arms at 1, the order in which the
  // question must later hand them on.
  void OpenAutoRigger() {
    auto* state = Make<CAutoRiggerDialogManager>("AutoRigger", _scene);
    SetMemberValue(state, CAutoRiggerDialogManager::__CharacterToAutoRig, _character);
    CRefArrayAccessor<CMesh> meshes(state, CAutoRiggerDialogManager::__MeshToAutoRigArray);
    meshes.Insert(0u, _body);
    meshes.Insert(1u, _arms);
    Finalize("Open");
  }
  // Runs the command as the auto-rigger dialog does, its step closed after the message.
  static void Run(const CUserActionInfoBase& info, const CParamListBase& params = CParamList()) {
    CUserActionManager* manager = CUserActionManager::Get();
    // Closes whatever step the test's own preparation left open. Without it, that preparation
    // could share an undo step with the command, and one undo would take back too much.
    manager->AfterMessage();
    manager->ExecuteAction(info, params, nullptr);
    manager->AfterMessage();
    // Messages are flushed here so that the tests can read them from GetMessages() straight after
    // the call.
    CLogProgressManager::Get()->Flush();
  }
  // Gives the open Rigid/Smooth question, or null when none is a direct child of the main root.
  CMustSmoothAgainMeshesDialog* Question() const {
    for (CRenderControl* child : _host.GetRoot()->GetChildren())
      if (auto* dialog = dynamic_cast<CMustSmoothAgainMeshesDialog*>(child)) return dialog;
    return nullptr;
  }

  // The match is exact, and the first joint of that name wins. Null tells that there is none,
  // which the tests use to see whether the left side exists.
  CJoint* JointNamed(const std::string& name) const {
    const CReferenceArray<CJoint>& joints = _character->GetJointArray();
    for (size_t i = 0; i < joints.GetCount(); ++i)
      if (CJoint* joint = joints.GetAt(i); joint && joint->GetName().GetName().toStdString() == name)
        return joint;
    return nullptr;
  }
  // Influences store an index into the character's joint array. Turning it into a name makes the
  // lists of a right and a left vertex comparable, and two influences on one joint are added up.
  Weights WeightsOf(const CVertexWeightArray& list) const {
    Weights weights;
    for (const CVertexWeight& influence : list.WeightArray) {
      const CJoint* joint = _character->GetJointArray().GetAt(influence.BoneIndex);
      weights[joint ? joint->GetName().GetName().toStdString() : "?"] += influence.Weight;
    }
    return weights;
  }
  // The weights with every "_R" joint read as its "_L" mirror and the reverse.
  static Weights Mirrored(const Weights& weights) {
    Weights out;
    for (const auto& [name, weight] : weights) {
      std::string other = name;
      // The length test keeps size() - 2 from wrapping round on very short names. "hand_R" becomes
      // "hand_L", while a joint without a side suffix, such as "root", keeps its name and its
      // weight.
      if (other.size() > 2 && other.compare(other.size() - 2, 2, "_R") == 0)
        other.back() = 'L';
      else if (other.size() > 2 && other.compare(other.size() - 2, 2, "_L") == 0)
        other.back() = 'R';
      out[other] += weight;
    }
    return out;
  }
  // Two weightings are near when no joint differs by more than 1e-4. A joint missing on one side
  // counts as 0, so an extra influence of 0.00005 passes and one of 0.01 does not.
  static bool Near(const Weights& a, const Weights& b) {
    Weights all = a;
    // Adding zero creates the keys found in b alone and leaves the others as they are, so the loop
    // below visits the union of both.
    for (const auto& entry : b) all[entry.first] += 0.f;
    for (const auto& [name, weight] : all) {
      const auto ia = a.find(name), ib = b.find(name);
      const float wa = ia == a.end() ? 0.f : ia->second, wb = ib == b.end() ? 0.f : ib->second;
      if (std::fabs(wa - wb) > 1e-4f) return false;
    }
    return true;
  }
  // A right-arm vertex (x < -20) and the index of its mirror vertex in the arms mesh.
  std::pair<uint32_t, uint32_t> RightArmVertexAndMirror() const {
    const std::vector<Vec4f>& positions = _arms->GetVertexArray();
    for (uint32_t v = 0; v < positions.size(); ++v) {
      if (positions[v].x > -20.f) continue;
      // The twin is found by exact comparison of floats, without a tolerance, so this relies on
      // the arms mesh being built with exactly mirrored coordinates.
      for (uint32_t m = 0; m < positions.size(); ++m)
        if (positions[m].x == -positions[v].x && positions[m].y == positions[v].y &&
            positions[m].z == positions[v].z)
          return {v, m};
    }
    // Two equal indices mean that no pair was found, which the caller can rule out by requiring
    // them to differ.
    return {0, 0};
  }
  // Gives the vertex a distinctive smooth weighting without marking the smooth weights edited, as
  // the first step leaves them.
  void SetSmoothUnmarked(uint32_t vertex, const Weights& weights) {
    // Names are turned back into joint indices here, the reverse of WeightsOf(), so each name must
    // be a joint of the character.
    CVertexWeightArray list;
    for (const auto& [name, weight] : weights) {
      uint32_t index = 0;
      _character->GetJointIndex(JointNamed(name), index);
      list.SetWeight(index, weight);
    }
    // This has to come before the write: storing weights through the accessor would otherwise mark
    // the smooth weights as edited and turn the "neither flag" case into another one.
    _arms->SetDoNotInvalidateSmoothModified(true);
    CArrayAccessor<CVertexWeightArray> accessor(_arms, CMesh::__SkinWeightArray);
    accessor.Array()[vertex] = list;
  }
  // Marks the rigid weights edited, as a rigid weight edit does.
  void TouchRigid() {
    CArrayAccessor<CVertexWeightArray> accessor(_arms, CMesh::__RigidSkinWeightArray);
    // The element is assigned to itself, so no weight changes; writing through the accessor is
    // what counts as the edit.
    accessor.Array()[0] = accessor.Array()[0];
  }
  void TouchSmooth() {
    // The body is touched and not the arms, because SetSmoothUnmarked() has told the arms mesh not
    // to mark such writes. The flag is asked of the whole character, so one edited mesh is enough.
    CArrayAccessor<CVertexWeightArray> accessor(_body, CMesh::__SkinWeightArray);
    accessor.Array()[0] = accessor.Array()[0];
  }

  // The IK arms and reverse feet of the character, as (kind, chain root, chain end) names.
  std::vector<std::string> Chains() const {
    std::vector<std::string> chains;
    const CReferenceArray<CObject3D>& controllers = _character->GetControllers();
    for (size_t i = 0; i < controllers.GetCount(); ++i) {
      // A reverse foot is also a CControllerIK, so the first cast admits both kinds and the second
      // tells them apart. Other controllers are skipped.
      auto* ik = dynamic_cast<CControllerIK*>(controllers.GetAt(i));
      if (!ik) continue;
      const char* kind = dynamic_cast<CControllerReverseFoot*>(ik) ? "foot " : "ik ";
      const CObject3D* root = ik->GetChainRootObject();
      const CObject3D* end = ik->GetChainEndObject();
      chains.push_back(kind + (root ? root->GetName().GetName().toStdString() : "?") + " " +
                       (end ? end->GetName().GetName().toStdString() : "?"));
    }
    // Sorting frees the comparison from the order in which the controllers were made; the list in
    // WholeRig() has to be kept in the same sorted order.
    std::sort(chains.begin(), chains.end());
    return chains;
  }
  static const std::vector<std::string>& WholeRig() {
    static const std::vector<std::string> rig = {"foot thigh_L ball_L", "foot thigh_R ball_R",
                                                 "ik upperArm_L hand_L", "ik upperArm_R hand_R"};
    return rig;
  }

  CControlHost _host;
  // These three point into the current scene. Once another scene is loaded they must be looked up
  // again, as the test of the dirty flags does for each case.
  CCharacter* _character = nullptr;
  CMesh* _body = nullptr;
  CMesh* _arms = nullptr;
};

// One right arm vertex gets weights that the rigid weights would not produce. If they survive the
// command, the smooth weights were mirrored as they stood; if they are gone, they were recomputed
// first. In both cases the left twin must mirror what the right vertex ends up with, so 0.3 on
// upperArm_R and 0.7 on hand_R become 0.3 on upperArm_L and 0.7 on hand_L.
TEST_F(AutoRigger2Test, TheDirtyFlagsChooseTheWeightsThatAreMirrored) {
  // The first step's result, then the weight edits: a distinctive smooth weighting of one right
  // arm vertex that a recomputation from the rigid weights would replace.
  Bind({_body, _arms});
  ASSERT_FALSE(CActionAutoRigger2::IsRigidModified(_character));
  ASSERT_FALSE(CActionAutoRigger2::IsSmoothModified(_character));
  const auto [right, left] = RightArmVertexAndMirror();
  ASSERT_NE(right, left);
  const Weights distinctive = {{"upperArm_R", 0.3f}, {"hand_R", 0.7f}};
  // The bound figure with clear flags is saved once, and each case loads it afresh, so no rig or
  // flag of one case reaches the next. The two vertex indices stay usable because they are
  // positions in the saved mesh.
  const QByteArray start = SaveBytes();

  struct Case {
    const char* what;
    bool rigid, smooth;
    int answer;  // the question's button, 0 when no question is expected
    bool keeps;  // the distinctive weighting is what gets mirrored
  } const cases[] = {
      {"neither flag: the current smooth weights, no question", false, false, 0, true},
      {"only rigid: smooth recomputed, no question", true, false, 0, false},
      {"both, answered Rigid: recomputed", true, true, CMustSmoothAgainMeshesDialog::RigidText, false},
      {"both, answered Smooth: kept", true, true, CMustSmoothAgainMeshesDialog::SmoothText, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    _scene = LoadBytes(start);
    ASSERT_NE(_scene, nullptr);
    MakeCurrent();
    CDialogManager::Get()->OnFileChanged();
    // The binding put the meshes under the character.
    for (CDataObject* child : _scene->GetChildren())
      if (auto* character = dynamic_cast<CCharacter*>(child)) _character = character;
    std::vector<CMesh*> meshes;
    _character->GetChildrenOfKindRec<CMesh>(meshes);
    ASSERT_EQ(meshes.size(), 2u);
    // The conditional picks the member to assign to: the mesh named "Arms" goes to _arms, the
    // other to _body.
    for (CMesh* mesh : meshes) (mesh->GetName().GetName() == QLatin1String("Arms") ? _arms : _body) = mesh;
    SetSmoothUnmarked(right, distinctive);
    if (c.rigid) TouchRigid();
    if (c.smooth) TouchSmooth();
    Finalize("Edits");
    OpenAutoRigger();
    // Checks the preparation itself: the distinctive weights must not have set the smooth flag, or
    // the case would test another row of the table.
    ASSERT_EQ(CActionAutoRigger2::IsRigidModified(_character), c.rigid);
    ASSERT_EQ(CActionAutoRigger2::IsSmoothModified(_character), c.smooth);

    Run(CActionAutoRigger2::ActionInfo);
    CMustSmoothAgainMeshesDialog* question = Question();
    if (c.answer) {
      ASSERT_NE(question, nullptr);
      EXPECT_TRUE(Chains().empty()) << "nothing runs before the answer";
      EXPECT_EQ(question->GetCharacter(), _character);
      EXPECT_EQ(question->GetMeshes(), (std::vector<CMesh*>{_body, _arms}));
      // Closes the step of the command that asked, so that the answer below starts one of its own,
      // as a click in a later message would.
      CUserActionManager::Get()->AfterMessage();
      question->OnMenuButtonClicked(c.answer);
      CUserActionManager::Get()->AfterMessage();
      CLogProgressManager::Get()->Flush();
      // The answered window is cleared from the host here, before the check that the question is
      // gone.
      _host.DestroyControls();
      EXPECT_EQ(Question(), nullptr) << "the answer closes the window";
    } else {
      EXPECT_EQ(question, nullptr);
    }

    EXPECT_EQ(Chains(), WholeRig());
    const Weights rightWeights = WeightsOf(_arms->GetSkinWeightArray()[right]);
    const Weights leftWeights = WeightsOf(_arms->GetSkinWeightArray()[left]);
    EXPECT_EQ(Near(rightWeights, distinctive), c.keeps);
    EXPECT_TRUE(Near(leftWeights, Mirrored(rightWeights)));
    const std::vector<QString>& log = CLogProgressManager::Get()->GetMessages();
    ASSERT_FALSE(log.empty());
    // The time taken varies from run to run, so just the fixed beginning of the closing line is
    // compared.
    EXPECT_TRUE(log.back().startsWith(QStringLiteral("Full rig & skin generated in ")))
        << log.back().toStdString();
  }
}

// The arms enter the command without weights and must come out bound, mirrored and free of the
// root. The body, already bound, passes the same checks, and a single undo must then remove
// joints, chains and the new binding together.
TEST_F(AutoRigger2Test, AMeshNeverSkinnedIsBoundWithoutTheRootAndOneUndoTakesAllBack) {
  // The character had its skeleton already: only the body was bound, and without the root.
  Bind({_body});
  ASSERT_FALSE(_arms->IsSkinned());
  OpenAutoRigger();
  // Taken before the command adds the left side; the undo at the end must come back to exactly
  // this count.
  const size_t joints = _character->GetJointArray().GetCount();
  Run(CActionAutoRigger2::ActionInfo);
  EXPECT_EQ(Question(), nullptr);

  EXPECT_TRUE(_arms->IsSkinned());
  EXPECT_EQ(Chains(), WholeRig());
  uint32_t root = 0;
  ASSERT_TRUE(_character->GetJointIndex(JointNamed("root"), root));
  for (const CMesh* mesh : {_body, _arms}) {
    SCOPED_TRACE(mesh->GetName().GetName().toStdString());
    ASSERT_EQ(mesh->GetSkinWeightArray().size(), mesh->GetVertexArray().size());
    size_t onRoot = 0, onLeft = 0;
    for (const CVertexWeightArray& list : mesh->GetSkinWeightArray()) {
      // Counts the vertices with a positive weight on the root; a stored influence of zero would
      // not count.
      onRoot += list.GetWeight(root) > 0.f ? 1 : 0;
      const Weights weights = WeightsOf(list);
      for (const auto& entry : weights)
        onLeft += entry.first.size() > 2 && entry.first.compare(entry.first.size() - 2, 2, "_L") == 0;
    }
    EXPECT_EQ(onRoot, 0u) << "the root is never bound";
    EXPECT_GT(onLeft, 0u) << "the left side weighted to the left joints";
  }
  // Every vertex of the left arm carries the mirror of its right twin.
  const auto [right, left] = RightArmVertexAndMirror();
  EXPECT_TRUE(Near(WeightsOf(_arms->GetSkinWeightArray()[left]),
                   Mirrored(WeightsOf(_arms->GetSkinWeightArray()[right]))));
  ASSERT_NE(JointNamed("ball_L"), nullptr);
  Mat4f ball(1.f);
  JointNamed("ball_L")->GetBindPoseOrBuildPoseCTM(ball);
  // Column 3 of the matrix is the translation. The right side lies at negative x, so the mirrored
  // ball has to stand at positive x.
  EXPECT_NEAR(ball[3].x, 10.f, 1e-3f);
  EXPECT_NEAR(ball[3].z, 12.f, 1e-3f);

  Undo(_scene);
  EXPECT_EQ(_character->GetJointArray().GetCount(), joints);
  EXPECT_EQ(JointNamed("hand_L"), nullptr);
  EXPECT_TRUE(Chains().empty());
  EXPECT_FALSE(_arms->IsSkinned());
}

TEST_F(AutoRigger2Test, WithoutAnOpenAutoRiggerOrItsMeshesNothingHappens) {
  // Messages can be left from earlier tests, so the log is judged by its growth. Each of the two
  // refused commands must add exactly one line, which also rules out the closing line of a
  // finished rig.
  const size_t before = CLogProgressManager::Get()->GetMessages().size();
  Run(CActionAutoRigger2::ActionInfo);
  ASSERT_EQ(CLogProgressManager::Get()->GetMessages().size(), before + 1);
  EXPECT_TRUE(CLogProgressManager::Get()->GetMessages().back().startsWith(QStringLiteral("Warning / ")));
  EXPECT_TRUE(Chains().empty());

  // The working command without its meshes: a warning, nothing changed.
  Run(CActionAutoRigger2AfterPopUp::ActionInfo,
      CParamList(3, new CParameterDirect<CCharacter*>(_character),
                 new CParameterDirect<std::vector<CMesh*>*>(nullptr), new CParameterDirect<bool>(false)));
  EXPECT_EQ(CLogProgressManager::Get()->GetMessages().size(), before + 2);
  EXPECT_TRUE(Chains().empty());
  EXPECT_EQ(JointNamed("hand_L"), nullptr);
}

}  // namespace
