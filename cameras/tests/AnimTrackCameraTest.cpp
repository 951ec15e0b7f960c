// The camera track: its keys and tangent lists, the channels the user may edit, the FOV tangents
// and cache, reset, channel values, the clipboard, bake, and the field of view the camera shows.

#include "animation/ClipboardData.h"
#include "cameras/CameraFOVCurve.h"
#include "cameras/ObjectKeyDataElementCamera.h"
#include "cameras/TangentInfoListCamera.h"
#include "cameras/tests/CameraTrackFixture.h"
#include "objectmodel/SmartStructReg.h"
#include "scene/PomeliaView.h"
#include "scene/Scene.h"

#include <glm/trigonometric.hpp>

#include <cmath>
#include <memory>
#include <set>
#include <string>

namespace {

using cameratest::CameraTrackFixture;

class AnimTrackCameraTest : public CameraTrackFixture {
 protected:
  // The stored FOV tangent of entry `key` on one side, brought up to date first.
  static float Tangent(CAnimTrackCamera* track, uint32_t key, bool incoming) {
    std::vector<float> values;
    track->ConvertTangentKeyToChannelValues(static_cast<int>(key), incoming, values);
    return values.size() == 16 ? values[15] : -999.f;
  }
};

TEST_F(AnimTrackCameraTest, NewKeysHoldTheDefaultFOVAndATenEntryTangentList) {
  CAnimStack* stack = Layer({0, 10, 20});
  CAnimTrackCamera* track = Track(stack);
  ASSERT_NE(track, nullptr);
  EXPECT_EQ(track->GetName(), CAtom(QStringLiteral("Camera Info")));
  EXPECT_EQ(track->GetChannelMask(), 0x81FFu);
  ASSERT_EQ(track->GetKeyCount(), 3u);
  for (uint32_t k = 0; k < track->GetKeyCount(); ++k) {
    SCOPED_TRACE(k);
    const CKeyCamera* key = track->GetKeyCamera(k);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->FOV, 30.f);
    EXPECT_EQ(key->Flags, 0u);
    EXPECT_NE(dynamic_cast<CKeyCamera*>(track->GetTInKey(k)), nullptr);
    EXPECT_NE(dynamic_cast<CKeyCamera*>(track->GetTOutKey(k)), nullptr);
    const auto* list = dynamic_cast<const CTangentInfoListCamera*>(track->GetTangentInfoList(k));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetChannelCount(), 10u);
    // The camera's default tangent type (clamped) on both sides of the FOV entry.
    EXPECT_EQ(list->TangentInfoChannels[9].TangentMode & 0xFFu, 0x33u);
    EXPECT_EQ(track->GetTangentInType(static_cast<int>(k), 15), 3);
    EXPECT_EQ(track->GetTangentOutType(static_cast<int>(k), 15), 3);
  }
  // The FOV channel's tangent type is the one of entry 9, whatever channel above 9 names it.
  track->SetTangentOutType(1, 15, 1);
  EXPECT_EQ(track->GetTangentOutType(1, 9), 1);
  EXPECT_EQ(track->GetTangentOutType(1, 12), 1);
  EXPECT_EQ(track->GetTangentOutType(1, 8), 3);
}

TEST_F(AnimTrackCameraTest, OnlyChannelFifteenReachesAKeysFOV) {
  CKeyCamera key;
  for (unsigned channel : {0u, 8u, 9u, 14u, 16u, 31u}) {
    SCOPED_TRACE(channel);
    float value = -1.f;
    EXPECT_FALSE(key.SetFOV(channel, 50.f));
    EXPECT_FALSE(key.GetFOV(channel, value));
    EXPECT_EQ(value, -1.f);
    EXPECT_EQ(key.FOV, 30.f);
  }
  float value = 0.f;
  EXPECT_TRUE(key.SetFOV(15, 50.f));
  EXPECT_TRUE(key.GetFOV(15, value));
  EXPECT_EQ(value, 50.f);

  // Copies take the value, the flags, the FOV and the embedded tangent value.
  key.MRS().translationX = 4.f;
  key.Flags = 5;
  key.TangentInfo.TangentMode = 0x21;
  CKeyBase* pooled = key.CreateCopy();
  const CKeyCamera copied(key);
  for (const CKeyCamera* copy : {static_cast<const CKeyCamera*>(pooled), &copied}) {
    EXPECT_EQ(copy->GetMRS().translationX, 4.f);
    EXPECT_EQ(copy->Flags, 5u);
    EXPECT_EQ(copy->FOV, 50.f);
    EXPECT_EQ(copy->TangentInfo.TangentMode, 0x21u);
  }
  // The pooled copy is destroyed through its registration.
  CKeyCamera::SmartStructReg()->DestroyValue(pooled);
}

TEST_F(AnimTrackCameraTest, ScaleIsNeverEditableAndTheFOVNotInAdditiveLayers) {
  struct Case {
    bool additive;
    unsigned mask;
  };
  for (const Case& c : {Case{false, 0x1C0u}, Case{true, 0x81C0u}}) {
    SCOPED_TRACE(c.additive);
    CAnimTrackCamera* track = Track(Layer({0, 10}, {}, false, c.additive));
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->IsFOVChannelDisabled(), c.additive);
    EXPECT_EQ(track->UserForbiddenChannelMaskForAllKeys(), c.mask);
    // Without a target nothing more is forbidden.
    EXPECT_EQ(track->UserForbiddenChannelMask(), c.mask);
  }
  auto* loose = CAnimTrackCamera::Create_();
  EXPECT_FALSE(loose->IsFOVChannelDisabled());
  EXPECT_EQ(loose->UserForbiddenChannelMaskForAllKeys(), 0x1C0u);
  loose->Destroy();
}

TEST_F(AnimTrackCameraTest, ChannelGroupsAndIndices) {
  CAnimTrackCamera* track = Track(Layer({0, 10}));
  ASSERT_NE(track, nullptr);
  const std::pair<unsigned, unsigned> groups[] = {{0, 0}, {2, 0},  {3, 1},  {5, 1}, {8, 2},
                                                  {9, 9}, {10, 4}, {13, 7}, {15, 9}};
  for (const auto& [channel, group] : groups)
    EXPECT_EQ(track->GetChannelGroupIndex(channel), group) << channel;
  std::set<unsigned> indices;
  track->GetChannelIndicesFromChannelFlag(indices, true, 0x8003);
  EXPECT_EQ(indices, (std::set<unsigned>{0, 1, 15}));
  indices.clear();
  track->GetChannelIndicesFromChannelFlag(indices, false, 0x8003);
  EXPECT_EQ(indices, (std::set<unsigned>{15}));
  EXPECT_EQ(track->GetAllTracksMask(), 0x81FFu);
}

// One side's tangent of a key v at tc between p at tp and n at tn, by the side's type.
TEST(CameraFOVTangent, EachTypeGivesItsSlope) {
  struct Case {
    const char* name;
    uint32_t type, otherType;
    bool incoming;
    float p, v, n;
    int64_t tp, tc, tn;
    bool written;
    float tangent;
  };
  const Case cases[] = {
      {"spline in", 0, 0, true, 30, 40, 60, 0, 10, 40, true, 30.f * 10 / 40},
      {"spline out", 0, 0, false, 30, 40, 60, 0, 10, 40, true, 30.f * 30 / 40},
      {"auto is smooth", 2, 0, false, 30, 40, 60, 0, 10, 40, true, 30.f * 30 / 40},
      {"linear in", 1, 1, true, 30, 40, 60, 0, 10, 40, true, 10.f},
      {"linear out", 1, 1, false, 30, 40, 60, 0, 10, 40, true, 20.f},
      {"clamped near own side", 3, 0, true, 39.95f, 40, 60, 0, 10, 40, true, 0.f},
      {"clamped near the other clamped side", 3, 3, true, 30, 40, 40.05f, 0, 10, 40, true, 0.f},
      {"clamped, other side not clamped", 3, 0, true, 30, 40, 40.05f, 0, 10, 40, true, 10.05f * 10 / 40},
      {"clamped, other neighbour at the same time", 3, 3, false, 40.05f, 40, 60, 10, 10, 40, true, 19.95f},
      {"clamped away from both", 3, 3, false, 30, 40, 60, 0, 10, 40, true, 22.5f},
      {"custom keeps its tangent", 15, 0, true, 30, 40, 60, 0, 10, 40, false, 0.f},
      {"span within 1e-5", 0, 0, true, 30, 40, 60, 10, 10, 10, true, 0.f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    float tangent = -999.f;
    EXPECT_EQ(
        fovcurve::SideTangent(c.type, c.otherType, c.incoming, c.p, c.v, c.n, c.tp, c.tc, c.tn, tangent),
        c.written);
    if (c.written) {
      EXPECT_NEAR(tangent, c.tangent, 1e-5f);
    }
  }
}

TEST_F(AnimTrackCameraTest, CloseClampedKeysGetFlatTangents) {
  CAnimTrackCamera* track = Track(Layer({0, 10, 20}, {30.f, 30.05f}));
  ASSERT_NE(track, nullptr);
  for (uint32_t k = 0; k < 3; ++k)
    for (bool incoming : {true, false}) EXPECT_EQ(Tangent(track, k, incoming), 0.f) << k << incoming;
  // Farther apart, the same keys are no longer flat.
  track->SetFOVValue(15, 1, 45.f);
  Finalize("FOV");
  EXPECT_NE(Tangent(track, 0, false), 0.f);
}

TEST_F(AnimTrackCameraTest, TheClosingEntryRepeatsKeyZerosTangents) {
  for (bool loop : {false, true}) {
    SCOPED_TRACE(loop);
    CAnimTrackCamera* track = Track(Layer({0, 10, 25, 40}, {20.f, 50.f, 35.f}, loop));
    ASSERT_NE(track, nullptr);
    for (uint32_t k = 0; k < 4; ++k) {
      track->SetTangentInType(static_cast<int>(k), 15, 0);
      track->SetTangentOutType(static_cast<int>(k), 15, 0);
    }
    Finalize("Spline");
    for (bool incoming : {true, false}) {
      SCOPED_TRACE(incoming);
      EXPECT_EQ(Tangent(track, 3, incoming), Tangent(track, 0, incoming));
      // Key 2 keeps its own spline tangent: (next - previous) x its side's share of the span.
      const float previous = 50.f;
      const float next = loop ? 20.f : 35.f;
      const float tn = loop ? 40.f : 25.f;
      const float share = incoming ? (25.f - 10.f) / (tn - 10.f) : (tn - 25.f) / (tn - 10.f);
      EXPECT_NEAR(Tangent(track, 2, incoming), (next - previous) * share, 1e-5f);
    }
  }
}

TEST_F(AnimTrackCameraTest, TheCacheFollowsTheKeys) {
  // One key and its closing entry: one entry, the key's FOV.
  CAnimStack* single = Layer({5, 15}, {42.f});
  CAnimTrackCamera* track = Track(single);
  ASSERT_NE(track, nullptr);
  const std::vector<float>* cache = track->GetInterpolationCacheFOV(15);
  ASSERT_NE(cache, nullptr);
  EXPECT_EQ(*cache, std::vector<float>{42.f});
  for (int frame : {-100, 5, 9, 100})
    EXPECT_EQ(_camera->GetInterpolValueFOV(15, single, frame), 42.f) << frame;
  EXPECT_EQ(_camera->GetInterpolValueFOV(14, single, 5), 0.f);
  EXPECT_EQ(track->GetInterpolationCacheFOV(14), nullptr);

  // A key change empties the cache (when the edit's step closes); the next read holds the new value.
  // Undo brings the old one back.
  _camera->SetFOVValue(15, single, 0, 60.f);
  Finalize("FOV");
  std::vector<float>* kept = nullptr;
  EXPECT_TRUE(track->GetFOVInfos(kept, 15));
  EXPECT_EQ(kept, nullptr);
  EXPECT_EQ(_camera->GetInterpolValueFOV(15, single, 5), 60.f);
  Undo(_camera);
  EXPECT_EQ(track->GetKeyCamera(0)->FOV, 42.f);
  EXPECT_EQ(_camera->GetInterpolValueFOV(15, single, 5), 42.f);

  // Several keys: one entry per frame from the first key to the last, the keys' values on them.
  CAnimStack* keyed = Layer({10, 20, 40, 50}, {30.f, 60.f, 45.f});
  cache = Track(keyed)->GetInterpolationCacheFOV(15);
  ASSERT_NE(cache, nullptr);
  ASSERT_EQ(cache->size(), 31u);
  EXPECT_FLOAT_EQ((*cache)[0], 30.f);
  EXPECT_FLOAT_EQ((*cache)[10], 60.f);
  EXPECT_FLOAT_EQ((*cache)[30], 45.f);
  // Clamped to the ends outside.
  EXPECT_FLOAT_EQ(_camera->GetInterpolValueFOV(15, keyed, 0), 30.f);
  EXPECT_FLOAT_EQ(_camera->GetInterpolValueFOV(15, keyed, 90), 45.f);
}

TEST_F(AnimTrackCameraTest, AFrameBeforeTheFirstKeyOfALoopReadsTheWrappedFOV) {
  CAnimStack* stack = Layer({10, 20, 30, 40}, {30.f, 70.f, 50.f}, true);
  const std::vector<float>* cache = Track(stack)->GetInterpolationCacheFOV(15);
  ASSERT_NE(cache, nullptr);
  ASSERT_EQ(cache->size(), 31u);
  // The loop is 30 frames long: frames before the first key read the frames one loop later.
  for (int frame : {9, 3, -1, -25, -2000000000}) {
    SCOPED_TRACE(frame);
    int64_t later = frame;
    while (later < 10) later += 30;
    const float fov = _camera->GetInterpolValueFOV(15, stack, frame);
    EXPECT_TRUE(std::isfinite(fov));
    EXPECT_FLOAT_EQ(fov, _camera->GetInterpolValueFOV(15, stack, static_cast<int>(later)));
  }
}

TEST_F(AnimTrackCameraTest, ALayerTooLongToCacheIsEvaluatedFrameByFrame) {
  // 100,001 frames from the first key to the last: more than a per-frame list holds.
  CAnimStack* stack = Layer({0, 50000, 100000, 100010}, {20.f, 80.f, 40.f});
  CAnimTrackCamera* track = Track(stack);
  ASSERT_NE(track, nullptr);
  const std::vector<float>* cache = track->GetInterpolationCacheFOV(15);
  ASSERT_NE(cache, nullptr);
  EXPECT_TRUE(cache->empty());
  EXPECT_FLOAT_EQ(_camera->GetInterpolValueFOV(15, stack, 0), 20.f);
  EXPECT_FLOAT_EQ(_camera->GetInterpolValueFOV(15, stack, 50000), 80.f);
  EXPECT_FLOAT_EQ(_camera->GetInterpolValueFOV(15, stack, 200000), 40.f);
  const float between = _camera->GetInterpolValueFOV(15, stack, 25000);
  EXPECT_GT(between, 20.f);
  EXPECT_LT(between, 80.f);
}

TEST_F(AnimTrackCameraTest, ResetGivesTheSelectedKeysTheDefaultFOV) {
  CAnimStack* stack = Layer({0, 10, 20, 30}, {40.f, 50.f, 60.f});
  CAnimTrackCamera* track = Track(stack);
  ASSERT_NE(track, nullptr);
  track->GetKeyCamera(1)->Flags = 3;
  for (unsigned channel : {0u, 15u}) {
    SCOPED_TRACE(channel);
    EXPECT_TRUE(track->ResetChannel(channel, nullptr, 0, {0, 1, 1, 0}));
    EXPECT_EQ(track->GetKeyCamera(0)->FOV, 40.f);
    EXPECT_EQ(track->GetKeyCamera(1)->FOV, 30.f);
    EXPECT_EQ(track->GetKeyCamera(1)->Flags, 0u);
    EXPECT_EQ(track->GetKeyCamera(2)->FOV, 30.f);
    Finalize("Reset");
    Undo(_camera);
    EXPECT_EQ(track->GetKeyCamera(1)->FOV, 50.f);
    EXPECT_EQ(track->GetKeyCamera(2)->FOV, 60.f);
  }
}

TEST_F(AnimTrackCameraTest, KeysConvertToSixteenChannelValues) {
  CAnimTrackCamera* track = Track(Layer({0, 10, 20}, {35.f, 55.f}));
  ASSERT_NE(track, nullptr);
  std::vector<float> values;
  track->ConvertKeyToChannelValues(1, values);
  ASSERT_EQ(values.size(), 16u);
  EXPECT_EQ(values[15], 55.f);
  values[0] = 7.f;
  values[15] = 65.f;
  track->BuildKeyFromChannelValues(1, values);
  EXPECT_EQ(track->GetKeyCamera(1)->FOV, 65.f);
  EXPECT_EQ(track->GetKeyCamera(1)->GetMRS().translationX, 7.f);
  for (bool incoming : {true, false}) {
    std::vector<float> tangent;
    track->ConvertTangentKeyToChannelValues(0, incoming, tangent);
    ASSERT_EQ(tangent.size(), 16u);
    tangent[15] = 2.5f;
    track->BuildTangentKeyFromChannelValues(0, incoming, tangent);
    EXPECT_EQ(dynamic_cast<CKeyCamera*>(incoming ? track->GetTInKey(0) : track->GetTOutKey(0))->FOV, 2.5f);
  }
}

TEST_F(AnimTrackCameraTest, CopyingCarriesTheFOV) {
  CAnimStack* stack = Layer({0, 10, 20, 30}, {30.f, 60.f, 40.f});
  CAnimTrackCamera* track = Track(stack);
  ASSERT_NE(track, nullptr);
  // Without selected keys: the frame's value and FOV.
  CClipboard::ObjectKeyData atFrame;
  _camera->CopyClipboardKeyData(atFrame, CClipboard::KeyData(), {0, 0, 0, 0}, track, stack, 5);
  ASSERT_EQ(atFrame.GetElementCount(), 1u);
  const auto* element = dynamic_cast<const ObjectKeyDataElementCamera*>(atFrame.GetElement(0));
  ASSERT_NE(element, nullptr);
  EXPECT_FLOAT_EQ(element->fov, _camera->GetInterpolValueFOV(15, stack, 5));
  EXPECT_GT(element->fov, 30.f);
  EXPECT_LT(element->fov, 60.f);
  EXPECT_EQ(element->locked, 0u);

  // Selected keys: their own FOV; pasting one onto another key writes it there.
  CClipboard::KeyData request;
  request.gaps = {10, 10};
  CClipboard::ObjectKeyData keys;
  _camera->CopyClipboardKeyData(keys, request, {0, 1, 1, 0}, track, stack, 0);
  ASSERT_EQ(keys.GetElementCount(), 2u);
  EXPECT_EQ(dynamic_cast<const ObjectKeyDataElementCamera*>(keys.GetElement(0))->fov, 60.f);
  EXPECT_EQ(dynamic_cast<const ObjectKeyDataElementCamera*>(keys.GetElement(1))->fov, 40.f);
  track->PasteClipboardKey(0, keys.GetElement(0), 0x81FF, 0);
  EXPECT_EQ(track->GetKeyCamera(0)->FOV, 60.f);
}

TEST_F(AnimTrackCameraTest, BakingKeepsTheFOVOfEveryFrame) {
  CAnimStack* stack = Layer({0, 4, 8}, {30.f, 50.f});
  std::vector<float> before;
  for (int frame = 0; frame <= 4; ++frame) before.push_back(_camera->GetInterpolValueFOV(15, stack, frame));
  stack->Bake();
  CAnimTrackCamera* track = Track(stack);
  ASSERT_NE(track, nullptr);
  ASSERT_GE(track->GetKeyCount(), 5u);
  for (uint32_t k = 0; k < 5; ++k) EXPECT_FLOAT_EQ(track->GetKeyCamera(k)->FOV, before[k]) << k;
}

TEST_F(AnimTrackCameraTest, TheCameraShowsTheMixedFOV) {
  // No layer keys the FOV: 30.
  EXPECT_EQ(_camera->GetFOV(0), 30.f);
  CAnimStack* stack = Layer({0, 10, 20}, {40.f, 80.f});
  for (int frame : {0, 4, 10}) {
    SCOPED_TRACE(frame);
    EXPECT_FLOAT_EQ(_camera->GetFOV(frame), _camera->GetInterpolValueFOV(15, stack, frame));
  }
  EXPECT_FLOAT_EQ(_camera->GetFOV(10), 80.f);
  // The document's current frame, and the projection the views take from it.
  CurrentAt(stack, 10);
  EXPECT_FLOAT_EQ(_camera->GetFOV(CCameraBase::CurrentFrame), 80.f);
  // A view looking through the camera projects with that FOV.
  _scene->CreateLayouts();
  ASSERT_NE(_scene->GetFocusedView(), nullptr);
  _scene->GetFocusedView()->ChangeCamera(_camera);
  _camera->InvalidateMatrices();
  _camera->UpdateProjMatrix();
  EXPECT_NEAR(_camera->GetProjMatrix()[1][1], 1.f / std::tan(glm::radians(80.f) / 2.f), 1e-4f);
  // An additive layer does not take part; a hidden one neither.
  Layer({0, 10, 20}, {10.f, 10.f}, false, true);
  EXPECT_FLOAT_EQ(_camera->GetFOV(10), 80.f);
  stack->ModifyFlags(0, CAnimStack::FlagVisible);
  EXPECT_EQ(_camera->GetFOV(10), 30.f);
}

}  // namespace
