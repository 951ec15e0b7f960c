// Leaving the rigging context: the test for a changed reference pose, the conversion of the keys
// (against numpy's n⁻¹·o per channel), the return to the previous reference pose, and the new
// controllers given tracks in the bottom layers.

#include "animeditors/tests/StackCommandsFixture.h"
#include "app/actions/ParamList.h"
#include "app/actions/Parameter.h"
#include "app/services/LogProgressManager.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/NotifyDispatcher.h"
#include "objectmodel/Subscription.h"
#include "objectmodel/UndoRedoManager.h"
#include "rig/LeavingRigMode.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/KeyReferenceChange.h"
#include "scene/MRSKey.h"
#include "scene/Scene.h"
#include "ui/core/ControlHost.h"
#include "ui/core/RenderControlRoot.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <vector>

namespace {

using namespace stackcommandstest;

// Drives the commands and questions that follow rig editing on a character with animated layers.
// SetUp brings the character to a settled state, with both reference poses equal and no controller
// marked as new, so that whatever a question finds later was caused by the test itself. The
// conversion tests build a neutral layer, move the hip's old and new references apart, run the
// command and read the keys back. The later tests create joints or drivers, whose new mark decides
// which tracks the second command adds.
class LeavingRigModeTest : public StackCommandsFixture {
 protected:
  void SetUp() override {
    StackCommandsFixture::SetUp();
    // The reference pose as it was when rig mode was last left equals the current one.
    CActionRecomputeAnimationsAndUpdateRefPoseOld::UpdateRefPoseOld(_character);
    // The fixture's own controllers would otherwise count as new and receive tracks in the tests
    // about new controllers.
    for (size_t i = 0; i < _character->GetControllers().GetCount(); ++i)
      _character->GetControllers().GetAt(i)->ModifyFlags(0, CObject3D::FlagNewController);
    Finalize("Settled");
  }
  // The position among the character's controllers is also the index of the object's matrix in a
  // pose. An object not in the list gives the count, one past the last matrix, so callers pass
  // only controllers of this character.
  size_t IndexOf(const CObject3D* object) const {
    for (size_t i = 0; i < _character->GetControllers().GetCount(); ++i)
      if (_character->GetControllers().GetAt(i) == object) return i;
    return _character->GetControllers().GetCount();
  }
  // Replaces the whole matrix array through the member's accessor and closes the edit, so the pose
  // change is a step apart from the command tested next.
  void SetPoseMatrix(CCharacterPose* pose, size_t index, const Mat4f& m) {
    std::vector<Mat4f> matrices = pose->GetMatrices();
    matrices[index] = m;
    SetMemberValue(pose, CCharacterPose::__Matrices, matrices);
    Finalize("Pose");
  }
  // The hip's old reference at `o`, its new one at `n`.
  void MoveHipReference(const CMRSKey& o, const CMRSKey& n) {
    SetPoseMatrix(_character->GetRefPoseOld(), IndexOf(_hip), o.Compose());
    SetPoseMatrix(_character->GetRefPose(), IndexOf(_hip), n.Compose());
  }
  // The flag is the user's answer: true converts the keys to the new reference pose.
  void Recompute(bool recompute) {
    Run(CActionRecomputeAnimationsAndUpdateRefPoseOld::ActionInfo,
        CParamList(1, new CParameterDirect<bool>(recompute)));
  }
  // With no turn and unit scale, converting a neutral key comes down to subtracting positions
  // along x.
  static CMRSKey At(float x) { return CMRSKey(Vec3f(x, 0.f, 0.f), Quatf(1.f, 0.f, 0.f, 0.f), Vec3f(1.f)); }
  // A layer whose keys of the hip are neutral.
  CAnimStack* NeutralLayer() {
    CAnimStack* stack = Layer({0, 10}, {_hip});
    CAnimTrackMRS* track = TrackIn(stack, _hip);
    // A default key is the neutral one. The keys are changed directly, so the track's cache is
    // cleared afterwards, or it could still hold values of the old keys.
    for (uint32_t k = 0; k < track->GetKeyCount(); ++k) track->GetKeyMRS(k)->SetMRS(CMRSKey());
    track->CleanCache();
    Finalize("Neutral");
    return stack;
  }
  // The stack list runs from top to bottom, so its last entry is the bottom layer. An animation
  // without layers gives a null entry, which keeps the results in step with the animations passed
  // in.
  std::vector<CAnimStack*> BottomLayers(const std::vector<CAnimation*>& animations) {
    std::vector<CAnimStack*> bottoms;
    for (CAnimation* animation : animations) {
      std::vector<CAnimStack*> stacks;
      animation->GetMRSStackList(stacks);
      bottoms.push_back(stacks.empty() ? nullptr : stacks.back());
    }
    return bottoms;
  }
};

TEST_F(LeavingRigModeTest, NoQuestionWhileTheReferencePoseIsUnchanged) {
  EXPECT_FALSE(CRecomputeAnimationDialog::IsAnimationRecomputationNeeded());
  // A joint moved in the reference pose asks; a non-joint controller alone does not.
  SetPoseMatrix(_character->GetRefPose(), IndexOf(_driver), At(3.f).Compose());
  EXPECT_FALSE(CRecomputeAnimationDialog::IsAnimationRecomputationNeeded());
  SetPoseMatrix(_character->GetRefPose(), IndexOf(_hip), At(3.f).Compose());
  EXPECT_TRUE(CRecomputeAnimationDialog::IsAnimationRecomputationNeeded());
}

TEST_F(LeavingRigModeTest, WithoutAnimationTheOldPoseIsMadeEqualSilently) {
  _animation->Erase();
  Finalize("No animation");
  SetPoseMatrix(_character->GetRefPose(), IndexOf(_hip), At(3.f).Compose());
  EXPECT_FALSE(CRecomputeAnimationDialog::IsAnimationRecomputationNeeded());
  // The question has just answered no although the hip moved by 3; the old pose is compared only
  // after this pass has run.
  CUserActionManager::Get()->AfterMessage();
  EXPECT_EQ(_character->GetRefPoseOld()->GetMatrices(), _character->GetRefPose()->GetMatrices());
}

TEST_F(LeavingRigModeTest, ANeutralKeyKeepsTheOldPoseAndOneUndoRestoresAll) {
  CAnimStack* plain = NeutralLayer();
  CAnimStack* additive = NeutralLayer();
  additive->ModifyFlags(CAnimStack::FlagAdditive, 0);
  Finalize("Additive");
  MoveHipReference(At(2.f), At(5.f));
  // Taken after the references were moved and before the command, which overwrites the old pose.
  const std::vector<Mat4f> oldPose = _character->GetRefPoseOld()->GetMatrices();
  Recompute(true);
  // The neutral key put the hip at 2 + 0 = 2 under the old reference; under the new one at 5 the
  // same place needs 2 - 5 = -3.
  EXPECT_FLOAT_EQ(XOf(plain, _hip, 0), -3.f);
  EXPECT_FLOAT_EQ(XOf(plain, _hip, 1), -3.f);
  EXPECT_FLOAT_EQ(XOf(additive, _hip, 0), 0.f) << "additive layers are left alone";
  EXPECT_EQ(_character->GetRefPoseOld()->GetMatrices(), _character->GetRefPose()->GetMatrices());
  // A single undo has to restore both the keys and the old pose, so the command must make all its
  // changes in one step.
  UndoLast();
  EXPECT_FLOAT_EQ(XOf(plain, _hip, 0), 0.f);
  EXPECT_EQ(_character->GetRefPoseOld()->GetMatrices(), oldPose);
}

TEST_F(LeavingRigModeTest, ConvertedNeutralKeysEqualNumpysPerChannelQuotient) {
  const QString python = QStringLiteral("/usr/bin/python3");
  // A missing interpreter fails the test and does not skip it, so the comparison cannot drop out
  // unnoticed.
  ASSERT_TRUE(QFileInfo(python).isExecutable()) << "Debian's python3 is missing (Debian package \"python3\")";
  struct Pair {
    CMRSKey o, n;
  } const pairs[] = {
      {CMRSKey(Vec3f(2.f, -1.f, 0.5f), glm::normalize(Quatf(0.9f, 0.1f, -0.3f, 0.2f)), Vec3f(1.f, 2.f, 0.5f)),
       CMRSKey(Vec3f(5.f, 3.f, -2.f), glm::normalize(Quatf(0.5f, -0.5f, 0.4f, 0.1f)), Vec3f(2.f, 0.5f, 1.f))},
      {CMRSKey(Vec3f(0.f, 7.f, 1.f), glm::normalize(Quatf(0.2f, 0.7f, 0.1f, -0.6f)), Vec3f(1.5f, 1.f, 1.f)),
       CMRSKey(Vec3f(-4.f, 0.f, 2.f), Quatf(1.f, 0.f, 0.f, 0.f), Vec3f(1.f, 3.f, 0.25f))},
  };
  std::ostringstream input;
  // Nine significant digits are enough to carry a float through text and back without loss.
  input.precision(9);
  std::vector<CMRSKey> converted;
  for (const Pair& p : pairs) {
    // The poses hold matrices: the keys decomposed from them are what the conversion uses.
    const CMRSKey o = CMRSKey::Decompose(p.o.Compose());
    const CMRSKey n = CMRSKey::Decompose(p.n.Compose());
    // Each key is written as ten numbers: translation, quaternion with w first, scale. A line
    // holds the old key and then the new one, and the script splits it after the tenth number, so
    // both sides must keep this order.
    for (const CMRSKey* k : {&o, &n})
      input << k->translationX << " " << k->translationY << " " << k->translationZ << " " << k->rotation.w
            << " " << k->rotation.x << " " << k->rotation.y << " " << k->rotation.z << " " << k->scaleX << " "
            << k->scaleY << " " << k->scaleZ << " ";
    input << "\n";
    CAnimStack* stack = NeutralLayer();
    MoveHipReference(p.o, p.n);
    Recompute(true);
    converted.push_back(TrackIn(stack, _hip)->GetKeyMRS(0)->GetMRS());
    // The converted key has been copied out by now; undoing the command keeps this conversion from
    // carrying over into the next pair.
    UndoLast();
  }
  // Computes the expected key for each line: old minus new translation, inverse of the new
  // rotation times the old one, old scale divided by new. For the first pair, x gives 2 - 5 = -3
  // and the y scale 2 / 0.5 = 4. Dividing the conjugate by the squared length makes it a true
  // inverse even if the quaternion is slightly off unit length.
  const char* script =
      "import sys, numpy as np\n"
      "def mul(a, b):\n"
      "  w1, x1, y1, z1 = a; w2, x2, y2, z2 = b\n"
      "  return np.array([w1*w2-x1*x2-y1*y2-z1*z2, w1*x2+x1*w2+y1*z2-z1*y2, w1*y2-x1*z2+y1*w2+z1*x2,"
      " w1*z2+x1*y2-y1*x2+z1*w2])\n"
      "for line in sys.stdin:\n"
      "  v = np.array([float(x) for x in line.split()])\n"
      "  if v.size == 0: continue\n"
      "  o, n = v[:10], v[10:]\n"
      "  ninv = np.array([n[3], -n[4], -n[5], -n[6]]) / np.dot(n[3:7], n[3:7])\n"
      "  q = mul(ninv, o[3:7])\n"
      "  print(' '.join('%.9g' % x for x in np.concatenate([o[0:3] - n[0:3], q, o[7:10] / n[7:10]])))\n";
  QProcess process;
  process.start(python, {QStringLiteral("-c"), QString::fromLatin1(script)});
  ASSERT_TRUE(process.waitForStarted());
  process.write(input.str().c_str());
  // The script reads until its input ends. Without closing the channel it would never finish, and
  // the wait below has no time limit.
  process.closeWriteChannel();
  ASSERT_TRUE(process.waitForFinished(-1));
  ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString()
                                   << "(numpy is Debian's python3-numpy)";
  std::istringstream lines(process.readAllStandardOutput().toStdString());
  for (size_t i = 0; i < converted.size(); ++i) {
    SCOPED_TRACE(i);
    float e[10];
    // Fails at once if the script printed fewer numbers than expected, so no unset value is
    // compared.
    for (float& x : e) ASSERT_TRUE(lines >> x);
    const CMRSKey& k = converted[i];
    EXPECT_NEAR(k.translationX, e[0], 1e-5f);
    EXPECT_NEAR(k.translationY, e[1], 1e-5f);
    EXPECT_NEAR(k.translationZ, e[2], 1e-5f);
    // q and -q are one rotation.
    const float sign =
        (k.rotation.w * e[3] + k.rotation.x * e[4] + k.rotation.y * e[5] + k.rotation.z * e[6]) < 0 ? -1.f
                                                                                                    : 1.f;
    EXPECT_NEAR(sign * k.rotation.w, e[3], 1e-5f);
    EXPECT_NEAR(sign * k.rotation.x, e[4], 1e-5f);
    EXPECT_NEAR(sign * k.rotation.y, e[5], 1e-5f);
    EXPECT_NEAR(sign * k.rotation.z, e[6], 1e-5f);
    EXPECT_NEAR(k.scaleX, e[7], 1e-5f);
    EXPECT_NEAR(k.scaleY, e[8], 1e-5f);
    EXPECT_NEAR(k.scaleZ, e[9], 1e-5f);
  }
}

// The conversion written out channel by channel gives the bits of the general key operations it
// replaces (Compose with the old reference, then ComputeKey under the new one), signed zeros,
// infinities and quaternions off the unit sphere included; a NaN matches any NaN (its sign follows
// the order the compiler gives the operations).
TEST_F(LeavingRigModeTest, TheConversionWrittenOutGivesTheBitsOfComposeThenComputeKey) {
  ASSERT_TRUE(CMRSKey::AdaptersReady);
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float tiny = std::numeric_limits<float>::denorm_min();
  // Spreads four numbers over all ten channels with differing signs and factors, so that mixed-up
  // axes show. The quaternion is deliberately not normalized.
  const auto key = [](float t, float r, float s, float w) {
    return CMRSKey(Vec3f(t, -t, 0.5f * t), Quatf(w, r, -0.5f * r, 0.25f), Vec3f(s, 2.f * s, -s));
  };
  std::vector<CMRSKey> values = {CMRSKey(),
                                 key(-0.f, -0.f, 1.f, 1.f),
                                 key(0.f, -0.f, -0.f, -0.f),
                                 key(2.f, 0.3f, 0.5f, 0.9f),
                                 key(tiny, tiny, tiny, tiny),
                                 key(3e38f, 3e38f, 3e-38f, 1e20f),
                                 key(inf, -inf, inf, 0.f),
                                 key(nan, 0.1f, nan, 1.f)};
  // A fixed seed repeats the same values on each run, so the indices in a failure message can be
  // looked up again.
  std::mt19937 random(71);
  std::uniform_real_distribution<float> uniform(-4.f, 4.f);
  for (int i = 0; i < 200; ++i)
    values.push_back(key(uniform(random), uniform(random), uniform(random), uniform(random)));
  // Comparing bits tells -0 from 0, which == treats as equal. NaNs are mapped to one pattern
  // first, because their sign and payload are not part of what is promised.
  const auto bitsOf = [](const CMRSKey& k) {
    std::vector<uint32_t> bits;
    for (float f : {k.translationX, k.translationY, k.translationZ, k.rotation.x, k.rotation.y, k.rotation.z,
                    k.rotation.w, k.scaleX, k.scaleY, k.scaleZ}) {
      uint32_t b = 0;
      std::memcpy(&b, &f, sizeof b);
      bits.push_back(std::isnan(f) ? 0x7FC00000u : b);
    }
    return bits;
  };
  size_t cases = 0;
  // The strides thin out the triples of 208 values: 70 old references, 42 new ones and 30 keys
  // make 88,200 cases. The different starts and steps keep the three loops from running over the
  // same entries.
  for (size_t a = 0; a < values.size(); a += 3)
    for (size_t b = 1; b < values.size(); b += 5)
      for (size_t c = 2; c < values.size(); c += 7) {
        const CMRSKey& o = values[a];
        const CMRSKey& n = values[b];
        const CMRSKey& k = values[c];
        CMRSKey absolute;
        // The expected result takes two steps: the key is placed under the old reference, then
        // that placement is expressed under the new one.
        absolute.Compose(o, k);
        CMRSKey expected = k;
        CMRSKey::ComputeKey(expected, absolute, n, 0x1FF);
        CMRSKey written;
        CReferenceChange(o, n).Apply(k, written);
        ASSERT_EQ(bitsOf(written), bitsOf(expected)) << "old " << a << ", new " << b << ", key " << c;
        // Source and destination are the same object here; an Apply that wrote a channel and later
        // read it as input would fail only in this call.
        CMRSKey inPlace = k;
        CReferenceChange(o, n).Apply(inPlace, inPlace);
        ASSERT_EQ(bitsOf(inPlace), bitsOf(expected)) << "in place: old " << a << ", new " << b << ", key " << c;
        // The second half alone: k taken as a value already in the old reference's space.
        CMRSKey under = k;
        CMRSKey::ComputeKey(under, k, n, 0x1FF);
        CMRSKey expressed;
        CKeyUnderReference(n).Express(k, expressed);
        ASSERT_EQ(bitsOf(expressed), bitsOf(under)) << "under: new " << b << ", value " << c;
        ++cases;
      }
  // Guards against a change to the list or strides that leaves the loops nearly empty and the test
  // passing without checking much.
  EXPECT_GT(cases, 1000u);
}

TEST_F(LeavingRigModeTest, APoseWithTheWrongMatrixCountIsSkippedWithAWarning) {
  CAnimStack* plain = NeutralLayer();
  MoveHipReference(At(2.f), At(5.f));
  std::vector<Mat4f> shorter = _character->GetRefPose()->GetMatrices();
  // One matrix is fewer than the character has controllers, so the old pose no longer matches them
  // index by index.
  shorter.resize(1);
  SetMemberValue(_character->GetRefPoseOld(), CCharacterPose::__Matrices, shorter);
  Finalize("Short pose");
  EXPECT_FALSE(CRecomputeAnimationDialog::IsAnimationRecomputationNeeded());
  // Pending messages are written out before counting, so that the difference measured below
  // belongs to the command alone.
  CLogProgressManager::Get()->Flush();
  const size_t before = CLogProgressManager::Get()->GetMessages().size();
  Recompute(true);
  CLogProgressManager::Get()->Flush();
  // Exactly one warning is expected for the character, and the next check requires it to name that
  // character.
  ASSERT_EQ(CLogProgressManager::Get()->GetMessages().size(), before + 1);
  EXPECT_TRUE(CLogProgressManager::Get()->GetMessages().back().contains(QStringLiteral("Hero")));
  // The key stays at 0; a conversion from 2 to 5 would have made it -3.
  EXPECT_FLOAT_EQ(XOf(plain, _hip, 0), 0.f);
}

TEST_F(LeavingRigModeTest, ReturnToThePreviousReferencePose) {
  MoveHipReference(At(2.f), At(5.f));
  Run(CActionPutBackTheOldRefPose::ActionInfo, CParamList());
  EXPECT_EQ(_character->GetRefPose()->GetMatrices(), _character->GetRefPoseOld()->GetMatrices());
  // Column 3 of a glm matrix is the translation. Its x must be the old 2 and not the new 5: equal
  // poses alone would not show which one was copied onto the other.
  EXPECT_FLOAT_EQ((*_character->GetRefPose()->GetMatrix(int32_t(IndexOf(_hip))))[3][0], 2.f);
}

TEST_F(LeavingRigModeTest, TheReferencePoseWindowPostsItsAnswer) {
  struct Case {
    unsigned button;
    const CAtom& posted;
  } const cases[] = {
      {CRecomputeAnimationDialog::ConvertText, leavingrig::NeedToRecomputeAnimation()},
      {CRecomputeAnimationDialog::ReturnText, leavingrig::GoBackToPreviousRefPose()},
      {CRecomputeAnimationDialog::DoNotConvertText, leavingrig::NoNeedToRecomputeAnimation()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    CControlHost host;
    auto* dialog = new CRecomputeAnimationDialog(host.GetRoot());
    // Subscribes to the one notification expected for the button and counts how often it arrives.
    struct Counter : CSubscriptionBase {
      using CSubscriptionBase::CSubscriptionBase;
      bool Notify() override {
        ++heard;
        return true;
      }
      int heard = 0;
    } counter(c.posted);
    dialog->OnMenuButtonClicked(c.button);
    // Posted notifications wait in a queue; without this call the counter would still read 0.
    CNotifyDispatcher::Get()->SendPostedEvents();
    EXPECT_EQ(counter.heard, 1);
  }
}

TEST_F(LeavingRigModeTest, NewControllersGetTracksInTheBottomLayersOnYes) {
  // A second animation shows that the command reaches the character's other animations as well as
  // the current one.
  CAnimation* second = Make<CAnimation>("Run", _character->GetAnimDummy());
  Finalize("Second");
  CAnimStack* top = Layer({0, 10}, {_hip});
  NewKeyedLayer(second, {0, 10}, {_hip});
  Finalize("Layers");
  CJoint* tail = Joint("Tail", _hip, Vec3f(0.f, -2.f, 0.f));
  Finalize("New joint");
  // The joint was made after SetUp cleared the marks, so it has to carry one here, or the rest of
  // the test would prove nothing.
  ASSERT_TRUE(tail->GetFlags() & CObject3D::FlagNewController);
  EXPECT_TRUE(CAddNewControllersToAnimationsDialog::AreNewControllersCreated());
  Run(CActionAddNewControllersToAnimations::ActionInfo, CParamList(1, new CParameterDirect<bool>(true)));
  for (CAnimStack* bottom : BottomLayers({_animation, second})) {
    ASSERT_NE(bottom, nullptr);
    EXPECT_NE(tail->GetTrack(bottom), nullptr);
  }
  // The fixture may already have a layer in this animation, so the check on other layers applies
  // only when the new layer is not itself the bottom one.
  if (BottomLayers({_animation})[0] != top) {
    EXPECT_EQ(tail->GetTrack(top), nullptr) << "other layers stay";
  }
  EXPECT_FALSE(tail->GetFlags() & CObject3D::FlagNewController);
  EXPECT_FALSE(CAddNewControllersToAnimationsDialog::AreNewControllersCreated());
}

TEST_F(LeavingRigModeTest, ARigControllerBringsItsGroupAndNoClearsTheMarks) {
  // The layer starts without tracks, so those found after the command were added by it.
  NewKeyedLayer(_animation, {0, 10}, {});
  Finalize("Empty layer");
  auto* driver = Make<CGroupDriverForTest>("Driver2", _character);
  // The hip and the prop lost their new marks in SetUp. They can get tracks only as members of the
  // new driver's group, while the hand, outside the group, gets none.
  driver->driven = {_hip, _prop};
  Finalize("New driver");
  Run(CActionAddNewControllersToAnimations::ActionInfo, CParamList(1, new CParameterDirect<bool>(true)));
  CAnimStack* bottom = BottomLayers({_animation})[0];
  EXPECT_NE(driver->GetTrack(bottom), nullptr);
  EXPECT_NE(_hip->GetTrack(bottom), nullptr);
  EXPECT_NE(_prop->GetTrack(bottom), nullptr);
  EXPECT_EQ(_hand->GetTrack(bottom), nullptr);

  CJoint* tail = Joint("Tail", _hip, Vec3f(0.f, -2.f, 0.f));
  Finalize("New joint");
  // Answering no adds no track but still removes the mark, so the same joint is not asked about
  // again.
  Run(CActionAddNewControllersToAnimations::ActionInfo, CParamList(1, new CParameterDirect<bool>(false)));
  EXPECT_EQ(tail->GetTrack(bottom), nullptr);
  EXPECT_FALSE(tail->GetFlags() & CObject3D::FlagNewController);
}

TEST_F(LeavingRigModeTest, ACharacterWithoutAnimationClearsOnlyItsOwnMarks) {
  // "Alone" comes before "Hero" in the scene: its run must not settle the hero's new joint.
  CCharacter* alone = NewCharacter("Alone");
  CJoint* lonely = Joint("Lonely", alone, Vec3f(1.f, 0.f, 0.f));
  Finalize("Alone");
  {
    // Put the character without animation first among the scene's children.
    CDataObject* hero = _character;
    // Moving the hero out of the scene's children and back in places it after the other character.
    hero->SetParent(alone);
    hero->SetParent(_scene);
    Finalize("Order");
  }
  // Gives the hero a layer that the new joint could be added to, so there is a real question left
  // for it.
  NewKeyedLayer(_animation, {0, 10}, {});
  CJoint* tail = Joint("Tail", _hip, Vec3f(0.f, -2.f, 0.f));
  Finalize("New joint");
  // No command is run in this test: the character without animation loses its mark without being
  // asked, while the hero's joint keeps its mark and gets no track.
  EXPECT_TRUE(CAddNewControllersToAnimationsDialog::AreNewControllersCreated());
  EXPECT_FALSE(lonely->GetFlags() & CObject3D::FlagNewController);
  EXPECT_TRUE(tail->GetFlags() & CObject3D::FlagNewController) << "the hero's joint waits for the answer";
  EXPECT_EQ(tail->GetTrack(BottomLayers({_animation})[0]), nullptr);
}

}  // namespace
