// Animations of an FBX import: the key collectors as the library fills them, and the animations
// built from them, with merged layers (one layer per set of key frames) and with the file's layers.
#include "exchange/FBXAnimImport.h"
#include "exchange/FBXImportCallback.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/KeyMRS.h"
#include "animation/StackColor.h"
#include "app/services/LogProgressManager.h"
#include "cameras/CameraTarget.h"
#include "exchange/tests/FakeFbxLibrary.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "render/InterfaceDrawEngine.h"
#include "rig/AnimTrackIK_VK.h"
#include "rig/KeyIK.h"
#include "scene/CameraAnimated.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"
#include "tests/support/ActionTestSupport.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Positions and angles take kZero and scales kOne where a test has nothing special to set; w is 1
// in both, as in the positions written out below.
const Vector4 kZero(0, 0, 0, 1), kOne(1, 1, 1, 1);

// ---- Collection ----

TEST(FBXAnimImportTest, KeysKeepTheLaterValueAtOneFloatTimeAndConvertWeightsAndScales) {
  FBXAnimImport collector(QStringLiteral("Walk"));
  int a = 0, b = 0;
  collector.AddTransKeyX(&a, 0.5, 1.f);
  // Same object, channel and time as the key before, so this replaces 1 by 2 instead of adding an
  // entry.
  collector.AddTransKeyX(&a, 0.5, 2.f);
  // Two doubles that one float holds.
  collector.AddTransKeyX(&a, 0.1, 3.f);
  // Neighbouring floats near 0.1 lie about 7e-9 apart, so adding 1e-12 is lost in the conversion
  // and this key replaces the 3 with 4.
  collector.AddTransKeyX(&a, 0.1 + 1e-12, 4.f);
  // Weights come in as percentages and are stored as fractions: 50 is read back below as 0.5.
  collector.AddShapeWeightKey(&b, 0.0, 50.f);
  // A reference into the collector, not a copy: the keys added further down must show up through
  // it.
  const FBXAnimImport::Tracks& tracks = collector.GetTracks().at(&a);
  EXPECT_EQ(tracks[FBXAnimImport::TransX].size(), 2u);
  EXPECT_EQ(tracks[FBXAnimImport::TransX].at(0.5f), 2.f);
  EXPECT_EQ(tracks[FBXAnimImport::TransX].at(0.1f), 4.f);
  // Keys arriving out of time order are read back in time order.
  collector.AddTransKeyX(&a, 0.3, 5.f);
  collector.AddTransKeyX(&a, 0.7, 6.f);
  std::vector<std::pair<float, float>> inOrder(tracks[FBXAnimImport::TransX].begin(),
                                               tracks[FBXAnimImport::TransX].end());
  EXPECT_EQ(inOrder,
            (std::vector<std::pair<float, float>>{{0.1f, 4.f}, {0.3f, 5.f}, {0.5f, 2.f}, {0.7f, 6.f}}));
  // The loop starts right after TransX, the one channel keyed for this object; a key filed under a
  // wrong channel would show here.
  for (unsigned c = FBXAnimImport::TransY; c < FBXAnimImport::ChannelCount; ++c)
    EXPECT_TRUE(tracks[c].empty()) << c;
  EXPECT_FLOAT_EQ(collector.GetTracks().at(&b)[FBXAnimImport::ShapeWeight].at(0.f), 0.5f);

  // Scales near 0 keep their sign and move out to a thousandth.
  const struct {
    // The limit itself, 0.001, passes unchanged, as do -2 and 3; -0.0002 becomes -0.001, and 0,
    // having no sign to keep, goes to the positive side.
    float in, stored;
  } scales[] = {{0.0005f, 0.001f},   {-2.f, -2.f},  {0.001f, 0.001f},
                {-0.0002f, -0.001f}, {0.f, 0.001f}, {3.f, 3.f}};
  for (const auto& c : scales) {
    FBXAnimImport scaled;
    scaled.AddScaleKeyX(&a, 0.0, c.in);
    scaled.AddScaleKeyY(&a, 0.0, c.in);
    scaled.AddScaleKeyZ(&a, 0.0, c.in);
    for (unsigned channel : {FBXAnimImport::ScaleX, FBXAnimImport::ScaleY, FBXAnimImport::ScaleZ})
      EXPECT_EQ(scaled.GetTracks().at(&a)[channel].at(0.f), c.stored) << c.in;
  }
}

// Keys go to their own object's tracks whatever the order objects come in, also after the tracks
// were moved out of the collector (as the split per character does) and in a copy of it.
TEST(FBXAnimImportTest, KeysReachTheirObjectAfterOtherObjectsMovesAndCopies) {
  FBXAnimImport collector;
  int a = 0, b = 0;
  collector.AddTransKeyX(&a, 0.0, 1.f);
  collector.AddTransKeyX(&b, 0.0, 2.f);
  // Back to the first object after a key on the second: the key must join the TransX key already
  // stored for it, not the tracks used last.
  collector.AddTransKeyY(&a, 0.0, 3.f);
  EXPECT_EQ(collector.GetTracks().at(&a)[FBXAnimImport::TransX].at(0.f), 1.f);
  EXPECT_EQ(collector.GetTracks().at(&a)[FBXAnimImport::TransY].at(0.f), 3.f);
  EXPECT_EQ(collector.GetTracks().at(&b)[FBXAnimImport::TransX].size(), 1u);

  FBXAnimImport::TrackMap moved;
  // extract takes the map node itself, so the tracks keep their address while no longer belonging
  // to the collector. A pointer to them remembered from the last key would still be valid memory,
  // but the wrong destination.
  moved.insert(collector.GetTracks().extract(&a));
  // The collector has to start new tracks for the object here; the moved ones must not receive
  // this Z key.
  collector.AddTransKeyZ(&a, 0.0, 4.f);
  EXPECT_TRUE(moved.at(&a)[FBXAnimImport::TransZ].empty());
  // Copies made right after a key: their keys stay in the copies.
  FBXAnimImport copy(collector);
  // The collector's last key went to this same object, so a remembered track pointer copied along
  // with the rest would send this key into the original. The times 0, 1 and 2 tell the three
  // collectors' keys apart.
  copy.AddTransKeyZ(&a, 1.0, 5.f);
  FBXAnimImport assigned;
  assigned = collector;
  assigned.AddTransKeyZ(&a, 2.0, 6.f);
  // One key, the one at time 0, shows that neither the copy nor the assigned collector wrote back
  // into the original.
  EXPECT_EQ(collector.GetTracks().at(&a)[FBXAnimImport::TransZ].size(), 1u);
  EXPECT_EQ(collector.GetTracks().at(&a)[FBXAnimImport::TransZ].at(0.f), 4.f);
  EXPECT_EQ(copy.GetTracks().at(&a)[FBXAnimImport::TransZ].at(1.f), 5.f);
  EXPECT_EQ(assigned.GetTracks().at(&a)[FBXAnimImport::TransZ].at(2.f), 6.f);
}

// Rounding goes to the nearest frame, not towards zero: at 30 fps -0.02 s is frame -0.6 and gives
// -1, while -0.01 s is -0.3 and gives 0. Around the halfway point, 0.0166 s is 0.498 and gives 0,
// 0.0167 s is 0.501 and gives 1. Times beyond the integer range stop at its ends, and NaN gives 0.
TEST(FBXAnimImportTest, KeyTimesFallOnTheNearestFrameNegativeOnesToo) {
  const float l = 1.f / 30.f;
  const struct {
    float seconds;
    int32_t frame;
  } cases[] = {{-0.02f, -1}, {0.01f, 0}, {0.f, 0},    {0.0167f, 1},       {0.017f, 1},         {0.0166f, 0},
               {-0.01f, 0},  {1.f, 30},  {-1.f, -30}, {1e30f, INT32_MAX}, {-1e30f, INT32_MIN}, {NAN, 0}};
  for (const auto& c : cases) EXPECT_EQ(fbxanim::FrameOfTime(c.seconds, l), c.frame) << c.seconds;
}

// ---- Building ----

class AnimationImportTest : public ActionTest {
 protected:
  // The base class runs first because the scene is made in its _document. A fatal failure here
  // makes the test framework skip the test body, so the tests can use _scene and _callback without
  // checking them.
  void SetUp() override {
    ActionTest::SetUp();
    _default = scenedocument::CreateDocumentScene(_document);
    _scene = scenedocument::AsScene(_document->GetScene());
    ASSERT_NE(_scene, nullptr);
    CloseSetUpStep();
    _callback =
        std::make_unique<CFBXImportCallback>(_scene, QStringLiteral("/a/b/Hero.fbx"), fakefbx::Queries());
    // Sets 30 frames per second, the rate the tests assume when they turn frames into seconds; the
    // test on very long layers replaces it.
    _callback->SetFrameLength(1.f / 30.f);
  }
  // The callback was built on the document's scene, so it goes before the base class takes its own
  // set-up down.
  void TearDown() override {
    _callback.reset();
    ActionTest::TearDown();
  }
  // Gives a different address on every call, standing for a node of the library. The array has 64
  // entries, so one test can take at most 64 handles; raise its size before adding a test that
  // needs more.
  void* Handle() { return &_handles[_next++]; }
  // Rotation 0 and scale 1 leave `t` as the whole of the joint's reference pose, which makes the
  // expected key offsets plain subtractions.
  CJoint* Bone(void* parent, const QString& name, Vector4 t = kZero) {
    return static_cast<CJoint*>(_callback->AddBone(parent, Handle(), name, t, kZero, kOne, 1));
  }
  // A null object gives an empty string, so a failed lookup shows up as a name mismatch instead of
  // a crash.
  static QString NameOf(const CDataObject* object) {
    return object ? object->GetName().GetName() : QString();
  }
  // Keys of all nine transform channels of `object` at `frames` (at 30 fps), translation x = frame.
  static void KeyAll(AnimImport* anim, CObject3D* object, const std::vector<int>& frames) {
    // An empty frame list adds nothing. The times are seconds computed in double, so frame 10 is
    // passed as 10 / 30.0.
    for (int f : frames) {
      const double t = f / 30.0;
      anim->AddTransKeyX(object, t, float(f));
      anim->AddTransKeyY(object, t, 0.f);
      anim->AddTransKeyZ(object, t, 0.f);
      anim->AddRotationKeyX(object, t, 0.f);
      anim->AddRotationKeyY(object, t, 0.f);
      anim->AddRotationKeyZ(object, t, 0.f);
      anim->AddScaleKeyX(object, t, 1.f);
      anim->AddScaleKeyY(object, t, 1.f);
      anim->AddScaleKeyZ(object, t, 1.f);
    }
  }
  // The time array holds one entry more than there are key frames, and that last entry is left
  // out: keys at 0, 5 and 10 make four entries and give {0, 5, 10}. Comparing `i + 1` with the
  // size, rather than `i` with the size less one, keeps an empty array from wrapping round.
  static std::vector<int32_t> Keys(const CAnimStack* stack) {
    std::vector<int32_t> out;
    for (uint32_t i = 0; i + 1 < stack->GetTimeArraySize(); ++i) out.push_back(stack->Time(i));
    return out;
  }
  // The list is cleaned before the lookup. Null comes back both when the object has no track on
  // the layer and when its track is of another kind, since the cast yields null for either.
  static CAnimTrackMRS* TrackOf(CAnimStack* stack, CObject3D* object) {
    stack->CleanTrackList();
    return dynamic_cast<CAnimTrackMRS*>(object->GetTrack(stack));
  }
  // Messages and modes are parallel arrays, joined here by index after a flush.
  static std::vector<std::pair<QString, int>> Log() {
    CLogProgressManager::Get()->Flush();
    std::vector<std::pair<QString, int>> out;
    const auto& messages = CLogProgressManager::Get()->GetMessages();
    const auto& modes = CLogProgressManager::Get()->GetModes();
    for (size_t i = 0; i < messages.size(); ++i) out.emplace_back(messages[i], modes[i]);
    return out;
  }
  // Counts log lines, not occurrences: a line holding the text twice adds one.
  static int Count(const QString& part) {
    int n = 0;
    for (const auto& line : Log()) n += line.first.contains(part) ? 1 : 0;
    return n;
  }

  CCharacter* _default = nullptr;
  CScene* _scene = nullptr;
  std::unique_ptr<CFBXImportCallback> _callback;
  int _handles[64] = {};
  int _next = 0;
};

// Plain and layered collectors are numbered apart: "Walk" is created first, yet "Run" still gets
// index 0. The index comes back both as the result and through the reference argument.
TEST_F(AnimationImportTest, CollectorsAreHandedOutPerAnimationAndLayer) {
  AnimImport* walk = _callback->CreateAnim(QStringLiteral("Walk"));
  ASSERT_NE(walk, nullptr);
  // A value no valid index can have, so the checks below prove that the call wrote to it.
  int index = -7;
  EXPECT_EQ(_callback->CreateLayeredAnim(QStringLiteral("Run"), index), 0);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(_callback->CreateLayeredAnim(QStringLiteral("Jump"), index), 1);
  EXPECT_EQ(index, 1);
  // With two layered animations the valid indices are 0 and 1; the values just outside on either
  // side give null, and the checks below show that they added no layer.
  EXPECT_EQ(_callback->AddLayerToAnim(-1, QStringLiteral("Base")), nullptr);
  EXPECT_EQ(_callback->AddLayerToAnim(2, QStringLiteral("Base")), nullptr);
  AnimImport* base = _callback->AddLayerToAnim(1, QStringLiteral("Base"));
  ASSERT_NE(base, nullptr);
  ASSERT_EQ(_callback->GetLayeredAnims().size(), 2u);
  EXPECT_TRUE(_callback->GetLayeredAnims()[0].layers.empty());
  ASSERT_EQ(_callback->GetLayeredAnims()[1].layers.size(), 1u);
  EXPECT_EQ(_callback->GetLayeredAnims()[1].layers[0].GetName(), QStringLiteral("Base"));
  // A collector that never received a key builds nothing.
  _callback->CreateAnimsMergeLayers();
  EXPECT_TRUE(_callback->GetAnims().empty());
}

// Hips and spine share the frames 0, 10 and 20 and so share a layer, while the arm, with one frame
// different, needs a second one.
TEST_F(AnimationImportTest, JointsKeyedAtDifferentFramesLandOnOneLayerPerFrameSet) {
  CJoint* hips = Bone(nullptr, QStringLiteral("Hips"), Vector4(0, 100, 0, 1));
  CJoint* spine = Bone(hips, QStringLiteral("Spine"), Vector4(0, 10, 0, 1));
  CJoint* arm = Bone(spine, QStringLiteral("Arm"));
  AnimImport* anim = _callback->CreateAnim(QStringLiteral("Walk"));
  KeyAll(anim, hips, {0, 10, 20});
  KeyAll(anim, spine, {0, 10, 20});
  KeyAll(anim, arm, {0, 5, 10});
  _callback->CreateAnimsMergeLayers();

  auto* character = CCharacter::FindCharacter(hips);
  CAnimation* walk = character->GetCurrentAnim();
  ASSERT_NE(walk, nullptr);
  EXPECT_EQ(NameOf(walk), QStringLiteral("Walk"));
  EXPECT_EQ(walk->GetParent(), character->GetAnimDummy());
  ASSERT_EQ(walk->GetStackList().GetCount(), 2u);
  CAnimStack* five = nullptr;
  CAnimStack* ten = nullptr;
  for (uint32_t i = 0; i < 2; ++i) {
    // The conditional picks which of the two pointers receives the layer. If neither layer had the
    // keys {0, 5, 10}, `five` would stay null and the assertion after the loop would stop the
    // test.
    CAnimStack* stack = walk->GetStackList()[i];
    (Keys(stack) == std::vector<int32_t>{0, 5, 10} ? five : ten) = stack;
  }
  ASSERT_NE(five, nullptr);
  ASSERT_NE(ten, nullptr);
  EXPECT_EQ(Keys(ten), (std::vector<int32_t>{0, 10, 20}));
  // Map order: {0, 5, 10} before {0, 10, 20}; the layer of a joint and its parent is named after
  // the parent.
  const RGBAi colour0 = GenerateStackColorValue(0, CInterfaceDrawEngine::colorFirstStack);
  const RGBAi colour1 = GenerateStackColorValue(1, CInterfaceDrawEngine::colorFirstStack);
  EXPECT_EQ(std::memcmp(&five->GetColor(), &colour0, sizeof(RGBAi)), 0);
  EXPECT_EQ(std::memcmp(&ten->GetColor(), &colour1, sizeof(RGBAi)), 0);
  // Without this, the two colour checks above could pass with the layers' colours swapped.
  EXPECT_NE(std::memcmp(&colour0, &colour1, sizeof(RGBAi)), 0);
  EXPECT_EQ(NameOf(ten), QStringLiteral("Hips"));
  EXPECT_EQ(NameOf(five), QStringLiteral("Arm"));
  // The hips have no key at frame 5, so they must be absent from the other layer rather than carry
  // a track without keys of their own.
  EXPECT_EQ(TrackOf(five, hips), nullptr);
  CAnimTrackMRS* track = TrackOf(ten, hips);
  ASSERT_NE(track, nullptr);
  EXPECT_EQ(track->GetChannelMask(), TrackTypeMRS::AllTracksMRS);
  // Keys hold the offset from the reference pose: x = frame, y = 0 against the reference (0, 100, 0).
  const CMRSKey key = track->GetKeyMRS(2)->GetMRS();
  EXPECT_FLOAT_EQ(key.translationX, 20.f);
  EXPECT_FLOAT_EQ(key.translationY, -100.f);
  EXPECT_FLOAT_EQ(key.scaleX, 1.f);
  // The time bar goes to the first key frame.
  EXPECT_EQ(_scene->GetCurrentTimeOnTimeLine(), 0);
}

// One joint ends up on two layers here, because its translation and its rotation have different
// key frames: {0, 1} and {3}.
TEST_F(AnimationImportTest, TheFirstKeyOfAFrameWinsAndRotationsNeedAllThreeAngles) {
  CJoint* hips = Bone(nullptr, QStringLiteral("Hips"));
  AnimImport* anim = _callback->CreateAnim(QStringLiteral("Walk"));
  // 0.0167 s and 0.0170 s both fall on frame 1 at 30 fps.
  anim->AddTransKeyX(hips, 0.0, 0.f);
  // In frames this is 0.501 and the next key 0.51. As floats the two times differ, so the
  // collector keeps both, and it is the rounding to frames that makes them collide; there the
  // earlier one wins, unlike two keys at the same float time, where the later one does.
  anim->AddTransKeyX(hips, 0.0167, 7.f);
  anim->AddTransKeyX(hips, 0.0170, 9.f);
  // Rotation: X and Z at frame 0, all three at frame 3 (X 90 degrees).
  anim->AddRotationKeyX(hips, 0.0, 10.f);
  // Frame 0 never gets a Y angle, so the rotation there is dropped and its layer holds frame 3
  // alone.
  anim->AddRotationKeyZ(hips, 0.0, 10.f);
  anim->AddRotationKeyX(hips, 0.1, 90.f);
  anim->AddRotationKeyY(hips, 0.1, 0.f);
  anim->AddRotationKeyZ(hips, 0.1, 0.f);
  _callback->CreateAnimsMergeLayers();
  CAnimation* walk = CCharacter::FindCharacter(hips)->GetCurrentAnim();
  ASSERT_NE(walk, nullptr);
  ASSERT_EQ(walk->GetStackList().GetCount(), 2u);
  for (uint32_t i = 0; i < 2; ++i) {
    CAnimStack* stack = walk->GetStackList()[i];
    CAnimTrackMRS* track = TrackOf(stack, hips);
    ASSERT_NE(track, nullptr);
    if (Keys(stack) == std::vector<int32_t>{0, 1}) {
      EXPECT_EQ(track->GetChannelMask(), TrackTypeMRS::TranslateX);
      EXPECT_FLOAT_EQ(track->GetKeyMRS(1)->GetMRS().translationX, 7.f);
    } else {
      EXPECT_EQ(Keys(stack), std::vector<int32_t>{3});
      EXPECT_EQ(track->GetChannelMask(), TrackTypeMRS::RotateXYZ);
      const Quatf q = track->GetKeyMRS(0)->GetMRS().rotation;
      const Quatf expected = glm::angleAxis(glm::radians(90.f), Vec3f(1, 0, 0));
      // A quaternion and its negative are the same rotation, so the absolute dot product is
      // compared with 1 instead of comparing components.
      EXPECT_NEAR(std::fabs(glm::dot(q, expected)), 1.f, 1e-5f);
    }
  }
}

TEST_F(AnimationImportTest, FolderPathsCharactersAndObjectsThatCannotBeKeyed) {
  CJoint* hips = Bone(nullptr, QStringLiteral("Hips"));
  // A second object at the top, beside the hips, so that the joint put under it belongs to another
  // character.
  auto* other = static_cast<CObject3D*>(
      _callback->AddDummy(nullptr, QStringLiteral("Other"), kZero, kZero, kOne, 0, true, false));
  CJoint* root = Bone(other, QStringLiteral("Root"));
  auto* prop = static_cast<CObject3D*>(
      _callback->AddDummy(hips, QStringLiteral("Prop"), kZero, kZero, kOne, 0, false, false));
  KeyAll(_callback->CreateAnim(QStringLiteral("Walks/Run/Fast")), hips, {0, 1});
  // Keys joints of two characters in a single collector, so building it has to give each character
  // its own "Slow" holding its own part.
  AnimImport* both = _callback->CreateAnim(QStringLiteral("Walks/Run/Slow"));
  KeyAll(both, hips, {0, 2});
  KeyAll(both, root, {0, 2});
  AnimImport* props = _callback->CreateAnim(QStringLiteral("Props"));
  KeyAll(props, prop, {0, 4});
  KeyAll(_callback->CreateAnim(QStringLiteral("PropsAgain")), prop, {0, 4});
  _callback->CreateAnimsMergeLayers();

  CCharacter* hero = CCharacter::FindCharacter(hips);
  // Folders Walks and Run, made once and found the second time.
  std::vector<CDummy*> folders;
  // The order matters for the checks below: the outer folder is expected before the one inside it.
  hero->GetAnimDummy()->GetChildrenOfKindRec(folders);
  ASSERT_EQ(folders.size(), 2u);
  EXPECT_EQ(NameOf(folders[0]), QStringLiteral("Walks"));
  CDataObject* run = folders[1];
  EXPECT_EQ(NameOf(run), QStringLiteral("Run"));
  EXPECT_EQ(run->GetParent(), folders[0]);
  std::vector<CAnimation*> runs;
  run->GetChildrenOfKindRec(runs);
  // Two and not three: the "Slow" of the other character must not land in this folder.
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(NameOf(runs[0]), QStringLiteral("Fast"));
  EXPECT_EQ(NameOf(runs[1]), QStringLiteral("Slow"));
  // The other character has its own "Slow", directly under its folder path too.
  CCharacter* second = CCharacter::FindCharacter(root);
  ASSERT_NE(second, hero);
  ASSERT_NE(second->GetCurrentAnim(), nullptr);
  EXPECT_EQ(NameOf(second->GetCurrentAnim()), QStringLiteral("Slow"));
  // Keys on an object that is not a joint: its animations stay empty, one error for all of them.
  CAnimation* current = hero->GetCurrentAnim();
  ASSERT_NE(current, nullptr);
  // The animation created last is the current one. Both animations of the prop exist, though
  // nothing could be keyed in them.
  EXPECT_EQ(NameOf(current), QStringLiteral("PropsAgain"));
  EXPECT_EQ(current->GetParent(), hero->GetAnimDummy());
  EXPECT_EQ(current->GetStackList().GetCount(), 0u);
  EXPECT_EQ(Count(QStringLiteral("Some objects other than joints are keyframed")), 1);
}

// The limit is inclusive: the layer whose last key is at frame 1,000,000 stays, and the one
// reaching 1,000,001 goes. The different last frames are also what puts the two joints on separate
// layers.
TEST_F(AnimationImportTest, LayersSpanningMoreThanAMillionFramesAreErasedAndReported) {
  CJoint* hips = Bone(nullptr, QStringLiteral("Hips"));
  CJoint* spine = Bone(hips, QStringLiteral("Spine"));
  AnimImport* anim = _callback->CreateAnim(QStringLiteral("Long"));
  // Frame times of 1,000,000 and 1,000,001 frames at 1 s per frame, exact in float.
  _callback->SetFrameLength(1.f);
  // No frames, so no keys: KeyAll computes its times for 30 fps, which does not hold here, and the
  // loop below passes the times directly.
  KeyAll(anim, hips, {});
  for (CObject3D* object : {static_cast<CObject3D*>(hips), static_cast<CObject3D*>(spine)}) {
    const double last = object == hips ? 1000000.0 : 1000001.0;
    anim->AddTransKeyX(object, 0.0, 1.f);
    anim->AddTransKeyX(object, last, 2.f);
  }
  _callback->CreateAnimsMergeLayers();
  CAnimation* animation = CCharacter::FindCharacter(hips)->GetCurrentAnim();
  ASSERT_NE(animation, nullptr);
  ASSERT_EQ(animation->GetStackList().GetCount(), 1u);
  // The layer left is the one of the hips, still complete; the spine's was removed whole, not cut
  // at the limit.
  EXPECT_EQ(Keys(animation->GetStackList()[0]), (std::vector<int32_t>{0, 1000000}));
  for (const auto& line : Log()) std::printf("LOG %s\n", qPrintable(line.first));
  // The layer keeps the default name the new layer got, made unique in its animation.
  EXPECT_EQ(
      Count(QStringLiteral(
          "would lead to an animation containing more than 1000000 frames, which is not supported => We "
          "shortened the animation by deleting this layer")),
      1);
  EXPECT_EQ(Count(QStringLiteral("Layer New Stack")), 1);
}

TEST_F(AnimationImportTest, LayeredCollectionsKeepTheFileLayersWithTheirWeightAndMode) {
  CJoint* hips = Bone(nullptr, QStringLiteral("Hips"), Vector4(10, 100, 0, 1));
  int index = 0;
  _callback->CreateLayeredAnim(QStringLiteral("Idle"), index);
  // Each layer is filled before the next one is added, and its pointer is not used after that.
  // Keep this order, since the animation's list holds the collectors themselves.
  AnimImport* base = _callback->AddLayerToAnim(index, QStringLiteral("Base"));
  base->SetOpacity(1.f);
  base->AddTransKeyX(hips, 0.0, 5.f);
  base->AddTransKeyX(hips, 1.0, 6.f);
  AnimImport* breath = _callback->AddLayerToAnim(index, QStringLiteral("Breath"));
  breath->SetOpacity(0.5f);
  breath->SetAdditive();
  breath->AddTransKeyY(hips, 0.0, 3.f);
  // Rotation keyed on X at frame 0 and on Z at frame 10.
  breath->AddRotationKeyX(hips, 0.0, 90.f);
  breath->AddRotationKeyZ(hips, 10.0 / 30.0, 90.f);
  _callback->CreateAnimsWithLayers();

  CAnimation* idle = CCharacter::FindCharacter(hips)->GetCurrentAnim();
  ASSERT_NE(idle, nullptr);
  EXPECT_EQ(NameOf(idle), QStringLiteral("Idle"));
  ASSERT_EQ(idle->GetStackList().GetCount(), 2u);
  CAnimStack* first = nullptr;
  CAnimStack* second = nullptr;
  for (uint32_t i = 0; i < 2; ++i) {
    // Told apart by name, so the order of the two layers in the animation is not tested; a layer
    // with any other name would land in `second` and fail the check on "Base".
    CAnimStack* stack = idle->GetStackList()[i];
    (NameOf(stack) == QStringLiteral("Breath") ? first : second) = stack;
  }
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(NameOf(second), QStringLiteral("Base"));
  EXPECT_FLOAT_EQ(first->GetOpacity(), 0.5f);
  EXPECT_TRUE(first->IsAdditive());
  EXPECT_FLOAT_EQ(second->GetOpacity(), 1.f);
  EXPECT_FALSE(second->IsAdditive());
  // Base: translation X only, relative to the reference pose.
  EXPECT_EQ(Keys(second), (std::vector<int32_t>{0, 30}));
  CAnimTrackMRS* baseTrack = TrackOf(second, hips);
  ASSERT_NE(baseTrack, nullptr);
  EXPECT_EQ(baseTrack->GetChannelMask(), TrackTypeMRS::TranslateX);
  // The last key, 6 at one second, less the reference x of 10, gives -4.
  EXPECT_FLOAT_EQ(baseTrack->GetKeyMRS(1)->GetMRS().translationX, 6.f - 10.f);
  // Breath: as delivered, rotations at frames 0 and 10 with the missing angles 0.
  EXPECT_EQ(Keys(first), (std::vector<int32_t>{0, 10}));
  CAnimTrackMRS* breathTrack = TrackOf(first, hips);
  ASSERT_NE(breathTrack, nullptr);
  EXPECT_EQ(breathTrack->GetChannelMask(), TrackTypeMRS::TranslateY | TrackTypeMRS::RotateXYZ);
  // An additive layer already holds offsets, so the reference y of 100 is not subtracted: the
  // value is 3, not -97.
  EXPECT_FLOAT_EQ(breathTrack->GetKeyMRS(0)->GetMRS().translationY, 3.f);
  const Quatf x90 = glm::angleAxis(glm::radians(90.f), Vec3f(1, 0, 0));
  const Quatf z90 = glm::angleAxis(glm::radians(90.f), Vec3f(0, 0, 1));
  EXPECT_NEAR(std::fabs(glm::dot(breathTrack->GetKeyMRS(0)->GetMRS().rotation, x90)), 1.f, 1e-5f);
  EXPECT_NEAR(std::fabs(glm::dot(breathTrack->GetKeyMRS(1)->GetMRS().rotation, z90)), 1.f, 1e-5f);
}

TEST_F(AnimationImportTest, AnAnimatedCameraTakesItsTargetAndAimAlongWithTheTargetKeysLocked) {
  void* camera = nullptr;
  void* target = nullptr;
  _callback->AddCameraAndTargetAndHideJoint(nullptr, Handle(), camera, QStringLiteral("Shot"),
                                            Vector4(0, 0, 100, 1), kZero, kOne, 1.f, 1000.f, 0, Handle(),
                                            target, QStringLiteral("Aim"), kZero, kZero, kOne, 0);
  // The void pointer is turned back into CObject3D first and then into the derived class. Casting
  // straight to the derived class would give a wrong address if the base part did not lie at its
  // start.
  auto* shot = static_cast<CCameraAnimated*>(static_cast<CObject3D*>(camera));
  auto* aim = static_cast<CCameraTarget*>(static_cast<CObject3D*>(target));
  ASSERT_NE(aim, nullptr);
  AnimImport* anim = _callback->CreateAnim(QStringLiteral("Shot"));
  KeyAll(anim, shot, {0, 10});
  // The field of view is keyed at the same frames as the transform, 0 and 10, so everything fits
  // on the single layer expected below.
  anim->AddFOVKey(shot, 0.0, 40.f);
  anim->AddFOVKey(shot, 10.0 / 30.0, 50.f);
  _callback->CreateAnimsMergeLayers();
  CAnimation* animation = CCharacter::FindCharacter(shot)->GetCurrentAnim();
  ASSERT_NE(animation, nullptr);
  ASSERT_EQ(animation->GetStackList().GetCount(), 1u);
  CAnimStack* stack = animation->GetStackList()[0];
  stack->CleanTrackList();
  ASSERT_NE(shot->GetTrack(stack), nullptr);
  // The field of view shares the camera's own track and shows there as one more channel bit beside
  // the transform channels.
  EXPECT_EQ(shot->GetTrack(stack)->GetChannelMask(),
            TrackTypeMRS::AllTracksMRS | CCameraAnimated::FOVChannelBit);
  EXPECT_FLOAT_EQ(shot->GetInterpolValueFOV(stack, 10), 50.f);
  // No key was given to the target, yet both the end of its chain and the target itself must have
  // a track on the camera's layer.
  ASSERT_NE(aim->GetChainEndObject()->GetTrack(stack), nullptr);
  auto* aimTrack = dynamic_cast<CAnimTrackIK_VK*>(aim->GetTrack(stack));
  ASSERT_NE(aimTrack, nullptr);
  // Two key frames plus the extra last entry make three; the loop checks the lock on the two real
  // ones.
  ASSERT_EQ(aimTrack->GetKeyCount(), 3u);
  for (uint32_t k = 0; k < 2; ++k) EXPECT_TRUE(aimTrack->GetKeyIK(k)->IsLocked()) << k;
}

// Enough keys that the joints' key frames and rotations are prepared on several threads: every
// joint's keys still reach its own track, relative to its own reference pose, and a joint keyed on
// other frames gets its own layer.
TEST_F(AnimationImportTest, ManyJointsKeyedAtEveryFrameGetTheirOwnKeys) {
  constexpr int kJoints = 12;
  constexpr int kFrames = 1000;
  // The root gets no keys itself; it holds the joints together in one character and is used to
  // find that character afterwards.
  CJoint* root = Bone(nullptr, QStringLiteral("Root"));
  std::vector<CJoint*> joints;
  for (int j = 0; j < kJoints; ++j)
    joints.push_back(Bone(root, QStringLiteral("J%1").arg(j), Vector4(float(j), 0, 0, 1)));
  AnimImport* anim = _callback->CreateAnim(QStringLiteral("Dance"));
  for (int j = 0; j < kJoints; ++j) {
    // The last joint is keyed on even frames only.
    const int step = j + 1 == kJoints ? 2 : 1;
    for (int f = 0; f < kFrames; f += step) {
      const double t = f / 30.0;
      // The value names both joint and frame: frames stay below 1000, so joint 3 uses 3000 to 3999
      // and a key that reached another joint's track cannot match.
      anim->AddTransKeyX(joints[j], t, float(j * 1000 + f));
      anim->AddTransKeyY(joints[j], t, float(-f));
      anim->AddTransKeyZ(joints[j], t, 0.f);
      anim->AddRotationKeyX(joints[j], t, 0.f);
      anim->AddRotationKeyY(joints[j], t, 0.f);
      anim->AddRotationKeyZ(joints[j], t, float(f % 360));
      anim->AddScaleKeyX(joints[j], t, 2.f);
      anim->AddScaleKeyY(joints[j], t, 1.f);
      anim->AddScaleKeyZ(joints[j], t, float(j + 1));
    }
  }
  _callback->CreateAnimsMergeLayers();
  CAnimation* dance = CCharacter::FindCharacter(root)->GetCurrentAnim();
  ASSERT_NE(dance, nullptr);
  // Eleven joints share the layer with every frame, and the last joint has its own with the even
  // ones.
  ASSERT_EQ(dance->GetStackList().GetCount(), 2u);
  for (int j = 0; j < kJoints; ++j) {
    SCOPED_TRACE(j);
    const int step = j + 1 == kJoints ? 2 : 1;
    CAnimTrackMRS* track = nullptr;
    for (uint32_t i = 0; i < 2 && !track; ++i) {
      CAnimStack* stack = dance->GetStackList()[i];
      // The size identifies the layer: 1000 keys plus the extra entry make 1001 for step 1, and
      // 500 plus one make 501 for step 2.
      if (stack->GetTimeArraySize() == uint32_t(kFrames / step + 1)) track = TrackOf(stack, joints[j]);
    }
    ASSERT_NE(track, nullptr);
    ASSERT_EQ(track->GetKeyCount(), uint32_t(kFrames / step + 1));
    // Samples every 97th key, 11 of them for a joint keyed at every frame and 6 for the last
    // joint, instead of comparing all.
    for (int k = 0; k < kFrames / step; k += 97) {
      SCOPED_TRACE(k);
      // The key index becomes a frame again: index 97 is frame 97 for most joints but frame 194
      // for the last one.
      const int f = k * step;
      const CMRSKey key = track->GetKeyMRS(uint32_t(k))->GetMRS();
      // Joint j stands at x = j in its reference pose, so for joint 3 at frame 97 the offset is
      // 3097 - 3 = 3094. Using another joint's reference would be off by at least 1.
      EXPECT_FLOAT_EQ(key.translationX, float(j * 1000 + f - j));
      EXPECT_FLOAT_EQ(key.translationY, float(-f));
      EXPECT_FLOAT_EQ(key.translationZ, 0.f);
      const Quatf expected = glm::angleAxis(glm::radians(float(f % 360)), Vec3f(0, 0, 1));
      EXPECT_NEAR(std::fabs(glm::dot(key.rotation, expected)), 1.f, 1e-5f);
      EXPECT_FLOAT_EQ(key.scaleX, 2.f);
      EXPECT_FLOAT_EQ(key.scaleY, 1.f);
      EXPECT_FLOAT_EQ(key.scaleZ, float(j + 1));
    }
  }
}

}  // namespace
