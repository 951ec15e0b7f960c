// Mirror Values and the cycle maker run as their buttons run them. The mirrored placements are
// checked against numpy's reflection across the character's YZ plane: a left/right pair exchanges
// its keys, a centre controller flips onto itself, the cycle maker's second step and half-cycle
// carry the mirrored poses onto the partner's later keys.

#include "animeditors/CycleActions.h"
#include "animeditors/KeyClipboardActions.h"

#include "animeditors/tests/StackCommandsFixture.h"
#include "app/preferences/Preferences.h"
#include "app/preferences/SpinnerPreferences.h"
#include "scene/CharacterPose.h"
#include "scene/Transform.h"
#include "scene/TransformMatrixAccess.h"
#include "tests/support/MatrixCompare.h"

#include <QFileInfo>
#include <QProcess>

#include <glm/gtc/matrix_transform.hpp>

#include <memory>
#include <sstream>

namespace {

using stackcommandstest::StackCommandsFixture;
using stackcommandstest::Times;

// numpy's S @ M @ S (S = diag(-1, 1, 1, 1)) of each matrix.
std::vector<Mat4f> MirroredByNumpy(const std::vector<Mat4f>& matrices) {
  const QString python = QStringLiteral("/usr/bin/python3");
  EXPECT_TRUE(QFileInfo(python).isExecutable()) << "Debian's python3 is missing (Debian package \"python3\")";
  std::ostringstream input;
  // One matrix per line, 16 numbers column by column as glm indexes them (m[c][r]). The reading
  // loop below uses the same order, so the exchange never transposes. The stream writes six
  // significant digits by default, so results match only within a tolerance.
  for (const Mat4f& m : matrices) {
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r) input << m[c][r] << ' ';
    input << '\n';
  }
  QProcess process;
  process.start(python, {QStringLiteral(POM_SOURCE_DIR "/animeditors/tests/reference/mirror_reference.py")});
  process.write(QByteArray::fromStdString(input.str()));
  // Closing the write channel gives the script its end of input. The wait below has no timeout, so
  // a script still reading for more would hang the test.
  process.closeWriteChannel();
  EXPECT_TRUE(process.waitForFinished(-1));
  EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString()
                                   << "(numpy is Debian's python3-numpy)";
  std::istringstream lines(process.readAllStandardOutput().toStdString());
  std::vector<Mat4f> result;
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream in(line);
    Mat4f m(1.f);
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r) in >> m[c][r];
    result.push_back(m);
  }
  EXPECT_EQ(result.size(), matrices.size());
  // The expectations above do not stop the test, so a failed script can leave too few matrices.
  // Padding with identities keeps the callers' indexing (expected[2], [0]) in range; they then
  // report mismatches instead of reading past the end.
  result.resize(matrices.size(), Mat4f(1.f));
  return result;
}

// A key value with unit scale. The axis may have any length except zero: angleAxis needs a unit
// vector, and normalizing a zero one gives NaN.
CMRSKey Key(const Vec3f& t, float angle, const Vec3f& axis) {
  return CMRSKey(t, glm::angleAxis(angle, glm::normalize(axis)), Vec3f(1.f));
}

class KeyMirrorTest : public StackCommandsFixture {
 protected:
  void SetUp() override {
    StackCommandsFixture::SetUp();
    // A centre joint and a left/right pair placed symmetrically across the YZ plane.
    _spine = Joint("Spine", _character, Vec3f(0.f, 12.f, 0.f));
    _left = Joint("L_Arm", _character, Vec3f(4.f, 10.f, 1.f));
    _right = Joint("R_Arm", _character, Vec3f(-4.f, 10.f, 1.f));
    Finalize("Arms");
  }
  void TearDown() override {
    // The clipboard is a singleton that outlives a test, so it is released here, before the base
    // fixture takes down the scene.
    CClipboard::Release();
    StackCommandsFixture::TearDown();
  }
  // Writes the value straight into the track, not through a command, so the track's cache has to
  // be dropped by hand or Placed could still see the old pose. Callers follow a batch of these
  // with Finalize.
  static void SetKey(CAnimStack* stack, CObject3D* object, uint32_t key, const CMRSKey& value) {
    CAnimTrackMRS* track = TrackIn(stack, object);
    track->GetKeyMRS(key)->SetMRS(value);
    track->CleanCache();
  }
  // The placement of the object at a key with its rest position included, not the bare key value:
  // the left arm rests at x = 4, so a key translation of 3 places it at x = 7. Reflections are
  // compared on these matrices because the keys alone are relative to different rest positions.
  static Mat4f Placed(CAnimStack* stack, CObject3D* object, uint32_t key) {
    return object->GetStackCTT(stack, key).matrix;
  }
  // Counts messages that contain the text, not occurrences within a message, after flushing the
  // log. The tests compare with exactly 1, so a warning repeated per object would fail them.
  static size_t MessagesHolding(const char* text) {
    CLogProgressManager* log = CLogProgressManager::Get();
    log->Flush();
    size_t count = 0;
    for (const QString& message : log->GetMessages()) count += message.contains(QLatin1String(text));
    return count;
  }

  CJoint* _spine = nullptr;
  CJoint* _left = nullptr;
  CJoint* _right = nullptr;
};

TEST_F(KeyMirrorTest, PartnersExchangeMirroredKeysAndACentreJointFlipsOntoItself) {
  CAnimStack* layer = Layer({0, 10, 20}, {_spine, _left, _right});
  SetKey(layer, _left, 1, Key(Vec3f(1.f, 2.f, 3.f), 0.4f, Vec3f(1.f, 2.f, 0.5f)));
  SetKey(layer, _right, 1, Key(Vec3f(-0.5f, 1.f, 0.f), 0.3f, Vec3f(0.f, 1.f, 0.f)));
  SetKey(layer, _spine, 1, Key(Vec3f(0.5f, 0.2f, 0.1f), 0.6f, Vec3f(0.3f, 1.f, 0.2f)));
  Finalize("Keys");
  MakeCurrentLayer(layer);
  // The last time, 20, is the closing entry and not a key, so this layer has keys 0 and 1, and key
  // 1 is the selected one.
  SelectKeys(layer, {0, 1, 0});
  // Taken before the command overwrites both arms. The order is left, right, spine, so
  // expected[0], the mirrored left arm, is checked on the right arm and expected[1] on the left,
  // while the spine is checked against its own mirror.
  const std::vector<Mat4f> before = {Placed(layer, _left, 1), Placed(layer, _right, 1),
                                     Placed(layer, _spine, 1)};
  const CMRSKey untouched = TrackIn(layer, _left)->GetKeyMRS(0)->GetMRS();
  const std::vector<Mat4f> expected = MirroredByNumpy(before);

  SelectObjects({_left, _right, _spine});
  std::vector<QString> lines;
  ASSERT_TRUE(RunSelf("SymmetricalKeys", &lines));
  ASSERT_EQ(lines.size(), 1u);
  // 4294967295 is 0xFFFFFFFF, a channel mask with all bits set: run this way the command mirrors
  // without a channel restriction.
  EXPECT_EQ(lines[0].trimmed(), QStringLiteral("SymmetricalKeys 4294967295"));
  EXPECT_TRUE(pomtest::MatricesNear(Placed(layer, _right, 1), expected[0], 2e-4f));
  EXPECT_TRUE(pomtest::MatricesNear(Placed(layer, _left, 1), expected[1], 2e-4f));
  EXPECT_TRUE(pomtest::MatricesNear(Placed(layer, _spine, 1), expected[2], 2e-4f));
  // Only the selected key changes.
  EXPECT_TRUE(CMRSKey::IsEqual(TrackIn(layer, _left)->GetKeyMRS(0)->GetMRS(), untouched));
  UndoLast();
  EXPECT_TRUE(pomtest::MatricesNear(Placed(layer, _left, 1), before[0], 1e-5f));
}

TEST_F(KeyMirrorTest, AnEmptyTrackSlotIsLoggedOnceAndPartnersKeyingOtherChannelsAreLeftAlone) {
  // The hip and the hand come before the arms in "Controllers": their slots in the layer are empty.
  CAnimStack* layer = Layer({0, 10}, {_left, _right});
  SetKey(layer, _left, 0, Key(Vec3f(1.f, 2.f, 3.f), 0.4f, Vec3f(1.f, 0.f, 0.f)));
  Finalize("Keys");
  MakeCurrentLayer(layer);
  const Mat4f left = Placed(layer, _left, 0);
  const Mat4f mirrored = MirroredByNumpy({left})[0];
  // Two selected objects have empty slots, yet one message is expected. The left arm must still be
  // processed after them, and its mirror lands on the right arm although that one is not selected.
  // With no key selection made, key 0 is the one mirrored.
  SelectObjects({_hip, _hand, _left});
  ASSERT_TRUE(RunSelf("SymmetricalKeys"));
  EXPECT_EQ(MessagesHolding("keyable controllers are not identical"), 1u);
  EXPECT_TRUE(pomtest::MatricesNear(Placed(layer, _right, 0), mirrored, 2e-4f));

  // The right arm keys only its translation now: within all channels the pair differs.
  SetMemberValue(TrackIn(layer, _right), CAnimTrackBase::__ChannelMask, 0x7u);
  SetKey(layer, _left, 0, Key(Vec3f(3.f, 0.f, 0.f), 0.f, Vec3f(1.f, 0.f, 0.f)));
  Finalize("Mask");
  // Read after the mask change, so the comparison below shows that the refused mirror wrote
  // nothing, not even the translation both arms share.
  const CMRSKey right = TrackIn(layer, _right)->GetKeyMRS(0)->GetMRS();
  SelectObjects({_left});
  ASSERT_TRUE(RunSelf("SymmetricalKeys"));
  EXPECT_TRUE(CMRSKey::IsEqual(TrackIn(layer, _right)->GetKeyMRS(0)->GetMRS(), right));
  // Within the translations alone they agree, and the translation is mirrored.
  Run(CActionSymmetricalKeys::ActionInfo, CParamList(1, new CParameterDirect<unsigned>(0x7u)));
  // The left arm stands at 4 + 3 = 7, so the right arm must stand at -7: its rest position of -4
  // plus a key translation of -3.
  EXPECT_NEAR(Placed(layer, _right, 0)[3].x, -(4.f + 3.f), 1e-4f);
}

TEST_F(KeyMirrorTest, CopyIsRefusedWhileEditingPivotsOrPoses) {
  CAnimStack* layer = Layer({0, 10}, {_left});
  MakeCurrentLayer(layer);
  SelectObjects({_left});
  EXPECT_TRUE(CActionCopyKeys::CanSelfExec());
  CSpinnerPreferences* spinner = CSpinnerPreferences::Find();
  ASSERT_NE(spinner, nullptr);
  // All six modes are switched at once, so this shows that pivot editing blocks the copy, not
  // which mode does.
  for (int mode = 1; mode <= 6; ++mode) spinner->SetPivotValue(mode, true);
  EXPECT_FALSE(CActionCopyKeys::CanSelfExec());
  // Switched back and checked, so that the refusals further down come from the pose mode and not
  // from a pivot setting left on.
  for (int mode = 1; mode <= 6; ++mode) spinner->SetPivotValue(mode, false);
  EXPECT_TRUE(CActionCopyKeys::CanSelfExec());

  // In the rigging context: the reference pose without bind pose is mode 4, another pose mode 2.
  SetMemberValue(_scene, CScene::__InterfaceContextIndex, uint8_t(0));
  SetMemberValue(_character, CCharacter::__CurrentPose, _character->FindRefPose());
  Finalize("Reference pose");
  CDialogManager::Get()->OnAfterCommand();
  // Asserted first, so that the refusal below is known to have been tested in this mode; the same
  // holds for mode 2 further down.
  ASSERT_EQ(_character->GetCurrentTransformMode(false), 4);
  EXPECT_FALSE(CActionCopyKeys::CanSelfExec());
  auto* pose = Make<CCharacterPose>("Pose", _character);
  SetMemberValue(_character, CCharacter::__CurrentPose, pose);
  Finalize("Pose");
  CDialogManager::Get()->OnAfterCommand();
  ASSERT_EQ(_character->GetCurrentTransformMode(false), 2);
  EXPECT_FALSE(CActionCopyKeys::CanSelfExec());
}

TEST_F(KeyMirrorTest, ThePoseMirrorPlacesParentsBeforeTheirChildren) {
  CJoint* leftHand = Joint("L_Hand", _left, Vec3f(3.f, 0.f, 0.f));
  CJoint* rightHand = Joint("R_Hand", _right, Vec3f(-3.f, 0.f, 0.f));
  SetMemberValue(_scene, CScene::__InterfaceContextIndex, uint8_t(0));
  SetMemberValue(_character, CCharacter::__CurrentPose, _character->FindRefPose());
  Finalize("Rigging");
  CDialogManager::Get()->OnAfterCommand();
  ASSERT_EQ(CDialogManager::Get()->GetCurrentStack(), nullptr);
  {
    std::unique_ptr<TransformMatrixAccessBase> arm(_left->GetEditMatrixAccess());
    ASSERT_NE(arm, nullptr);
    arm->SetMatrix(glm::translate(Mat4f(1.f), Vec3f(4.f, 10.f, 1.f)) *
                   glm::rotate(Mat4f(1.f), 0.6f, glm::normalize(Vec3f(0.2f, 1.f, 0.4f))));
    std::unique_ptr<TransformMatrixAccessBase> hand(leftHand->GetEditMatrixAccess());
    hand->SetMatrix(glm::translate(Mat4f(1.f), Vec3f(3.f, 0.5f, 0.f)) *
                    glm::rotate(Mat4f(1.f), -0.4f, Vec3f(0.f, 0.f, 1.f)));
  }
  Finalize("Pose");
  // The expected placements are global and computed from the left side before the command runs.
  // The character's own matrix is needed because the mirror plane moves with the character.
  const Mat4f character = _character->GetCurrentGTT().matrix;
  const Mat4f arm =
      CActionSymmetricalKeys::MirrorGlobalAcrossCharacter(character, _left->GetCurrentGTT().matrix);
  const Mat4f hand =
      CActionSymmetricalKeys::MirrorGlobalAcrossCharacter(character, leftHand->GetCurrentGTT().matrix);
  // The child is listed before its parent on purpose of the check: if the right hand were placed
  // first, the later move of the right arm would carry it away from its expected global placement.
  SelectObjects({leftHand, _left});
  ASSERT_TRUE(RunSelf("SymmetricalKeys"));
  EXPECT_TRUE(pomtest::MatricesNear(_right->GetCurrentGTT().matrix, arm, 2e-4f));
  EXPECT_TRUE(pomtest::MatricesNear(rightHand->GetCurrentGTT().matrix, hand, 2e-4f));
}

// The expected result is character * S * local * S * halfTurn, where local is the placement
// relative to the character. The half turn is multiplied on the right, so it reverses the object's
// Y and Z axes but not its position: local (3, 5, 1) goes to (-3, 5, 1). The character is moved
// and turned so that a reflection across the world's YZ plane would fail. The mirror of layer
// keys, checked in the tests above, has no such half turn.
TEST(PoseMirror, TheGlobalPlacementIsReflectedThenTurnedHalfAboutX) {
  const Mat4f character =
      glm::translate(Mat4f(1.f), Vec3f(2.f, 0.f, -3.f)) * glm::rotate(Mat4f(1.f), 0.5f, Vec3f(0.f, 1.f, 0.f));
  const Mat4f local = glm::translate(Mat4f(1.f), Vec3f(3.f, 5.f, 1.f)) *
                      glm::rotate(Mat4f(1.f), 0.7f, glm::normalize(Vec3f(1.f, 2.f, -1.f)));
  const Mat4f global = character * local;
  const Mat4f reflected = MirroredByNumpy({local})[0];
  const Mat4f halfTurn = glm::rotate(Mat4f(1.f), glm::pi<float>(), Vec3f(1.f, 0.f, 0.f));
  EXPECT_TRUE(pomtest::MatricesNear(CActionSymmetricalKeys::MirrorGlobalAcrossCharacter(character, global),
                                    character * reflected * halfTurn, 1e-4f));
}

// ---- Cycle maker ----

TEST(CycleTimes, TheSecondStepRepeatsTheFirstStepsSpacing) {
  // The last time in a list is the closing entry. Looping {0, 3, 10, 12} spans 12, so the keys
  // repeat at 12, 15 and 22 and the closing entry moves to 24. Without looping, {0, 8, 12} has
  // keys 0 and 8; their gap of 8 puts the second step at 16 and 24, and the closing 12 stays last
  // unchanged, so the result need not ascend.
  const struct {
    const char* name;
    Times times;
    bool looping;
    Times stepped;
  } cases[] = {
      {"looping: the step is the span to the closing entry",
       {0, 10, 20, 30},
       true,
       {0, 10, 20, 30, 40, 50, 60}},
      {"not looping: the span of the last two keys", {0, 8, 12}, false, {0, 8, 16, 24, 12}},
      {"not looping, one key: 5 frames", {0, 7}, false, {0, 5, 7}},
      {"uneven spacing", {0, 3, 10, 12}, true, {0, 3, 10, 12, 15, 22, 24}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CActionCycleStep::SteppedTimes(c.times, c.looping), c.stepped);
  }
}

TEST(CycleTimes, HalfACycleLaterWrapsAroundTheKeys) {
  // Key k goes to (k + n / 2) modulo n: with four keys, key 3 goes to 5 - 4 = 1. Zero keys must
  // give an empty list.
  EXPECT_EQ(CActionCycleSide::HalfCycleTargets(4), (std::vector<unsigned>{2, 3, 0, 1}));
  EXPECT_EQ(CActionCycleSide::HalfCycleTargets(2), (std::vector<unsigned>{1, 0}));
  EXPECT_TRUE(CActionCycleSide::HalfCycleTargets(0).empty());
}

TEST_F(KeyMirrorTest, CycleStepAppendsTheMirroredStep) {
  CAnimStack* layer = Layer({0, 10, 20, 30}, {_spine, _left, _right});
  // The loop flag makes the step the full span of 30, so the closing entry moves from 30 to 60.
  SetMemberValue(layer, CAnimStack::__Flags, uint32_t(CAnimStack::FlagLoop));
  const CMRSKey lefts[] = {Key(Vec3f(1.f, 0.f, 0.f), 0.2f, Vec3f(1.f, 0.f, 0.f)),
                           Key(Vec3f(0.f, 2.f, 1.f), 0.5f, Vec3f(0.f, 1.f, 1.f)),
                           Key(Vec3f(-1.f, 0.f, 2.f), 0.3f, Vec3f(1.f, 1.f, 0.f))};
  for (uint32_t k = 0; k < 3; ++k) SetKey(layer, _left, k, lefts[k]);
  Finalize("Keys");
  MakeCurrentLayer(layer);
  std::vector<Mat4f> first;
  for (uint32_t k = 0; k < 3; ++k) first.push_back(Placed(layer, _left, k));
  const std::vector<Mat4f> expected = MirroredByNumpy(first);

  std::vector<QString> lines;
  ASSERT_TRUE(RunSelf("CycleStep", &lines));
  ASSERT_EQ(lines.size(), 1u);
  // Only the start of the line is compared, since arguments follow the command's name.
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("CycleStep "))) << lines[0].toStdString();
  EXPECT_EQ(TimesOf(layer), (Times{0, 10, 20, 30, 40, 50, 60}));
  for (uint32_t j = 0; j < 3; ++j) {
    SCOPED_TRACE(j);
    // The second step begins at key 3, where the closing entry was: the left arm's key 1 at time
    // 10 is mirrored onto the right arm's key 4 at time 40.
    EXPECT_TRUE(pomtest::MatricesNear(Placed(layer, _right, 3 + j), expected[j], 2e-4f));
    // The first step keeps its keys.
    EXPECT_TRUE(CMRSKey::IsEqual(TrackIn(layer, _left)->GetKeyMRS(j)->GetMRS(), lefts[j]));
  }
  UndoLast();
  EXPECT_EQ(TimesOf(layer), (Times{0, 10, 20, 30}));
}

TEST_F(KeyMirrorTest, CycleSideMirrorsHalfACycleLaterOrWarnsOnAnOddCount) {
  // Four times make three keys, and half of three is no whole key offset. The command still
  // reports success; it logs the warning and leaves the right arm's values exactly equal.
  CAnimStack* odd = Layer({0, 10, 20, 30}, {_left, _right});
  MakeCurrentLayer(odd);
  SelectObjects({_left});
  const std::vector<float> xs = {XOf(odd, _right, 0), XOf(odd, _right, 1), XOf(odd, _right, 2)};
  ASSERT_TRUE(RunSelf("CycleSide"));
  EXPECT_EQ(MessagesHolding("odd number of keys"), 1u);
  EXPECT_EQ((std::vector<float>{XOf(odd, _right, 0), XOf(odd, _right, 1), XOf(odd, _right, 2)}), xs);

  CAnimStack* layer = Layer({0, 10, 20, 30, 40}, {_left, _right});
  // The poses differ from key to key, so a wrong target shows. The left arm stands at x = 4, 5, 6,
  // 7; mirrored half a cycle later, the right arm's keys 0 to 3 stand at -6, -7, -4, -5.
  for (uint32_t k = 0; k < 4; ++k)
    SetKey(layer, _left, k, Key(Vec3f(float(k), 1.f, 0.f), 0.1f * float(k + 1), Vec3f(0.f, 0.f, 1.f)));
  Finalize("Keys");
  MakeCurrentLayer(layer);
  SelectObjects({_left});
  std::vector<Mat4f> lefts;
  for (uint32_t k = 0; k < 4; ++k) lefts.push_back(Placed(layer, _left, k));
  const std::vector<Mat4f> expected = MirroredByNumpy(lefts);
  ASSERT_TRUE(RunSelf("CycleSide"));
  const uint32_t targets[] = {2, 3, 0, 1};
  for (uint32_t k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_TRUE(pomtest::MatricesNear(Placed(layer, _right, targets[k]), expected[k], 2e-4f));
  }
}

TEST_F(KeyMirrorTest, CycleStepLeavesALayerWithoutKeysAlone) {
  // The single time is the closing entry, so the layer has no key to repeat and its times must
  // stay as they are.
  CAnimStack* layer = Layer({0}, {_left, _right});
  MakeCurrentLayer(layer);
  Run(CActionCycleStep::ActionInfo,
      CParamList(2, new CParameterDirect<CAnimStack*>(layer), new CParameterDirect<unsigned>(0x1FFu)));
  EXPECT_EQ(TimesOf(layer), (Times{0}));
}

}  // namespace
