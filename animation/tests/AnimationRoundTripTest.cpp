// A character with joints, a skinned mesh and an animation of three layers (looping, additive,
// with fades and marks) whose keys name spaces: saved, loaded and saved again it gives the same
// bytes, and the loaded document equals the first member by member, key classes included.
#include "animation/AnimStack.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/KeyMRS.h"
#include "animation/TangentInfoListBase.h"
#include "mesh/Mesh.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/SmartStructReg.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "scene/tests/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include <vector>

namespace {

// Builds a character in memory, saves and loads it, then compares the two documents both as bytes
// and member by member. Layer makes one animation layer with a track per joint, and the ExpectSame
// helpers walk two animations in parallel down to single tangent modes. Both comparisons are
// needed: if saving dropped a member, the two byte arrays would still agree, and only the
// comparison with the original objects would show the loss. The helpers match objects by name,
// because the loaded scene holds its own instances.
class AnimationRoundTripTest : public scenetest::SceneFixture {
 protected:
  // A layer of `animation` keyed at `times`, each joint's keys moved by the key index.
  CAnimStack* Layer(CAnimation* animation, const std::vector<int32_t>& times, uint32_t flags) {
    CAnimStack* stack = nullptr;
    int index = 0;
    CAnimStack::CreateMRSStack(stack, index, animation);
    // The tracks exist before the time array is resized, so the resize gives them their keys, and
    // the loop over GetKeyCount below depends on that.
    for (CJoint* joint : _joints) joint->CreateTrack(stack);
    stack->TimeArrayResize(static_cast<uint32_t>(times.size()));
    for (uint32_t i = 0; i < times.size(); ++i) stack->TimeArraySetKeyTime(i, times[i]);
    stack->ModifyFlags(flags, 0);
    for (size_t j = 0; j < _joints.size(); ++j) {
      auto* track = static_cast<CAnimTrackMRS*>(_joints[j]->GetTrack(stack));
      // Key values are changed outside the time array here, so the edit goes through the track's
      // key list accessor, held until this joint's keys are done.
      CArrayAccessor<CSmartPointer<CKeyBase>> accessor(track, CAnimTrackBase::__KeyList);
      for (uint32_t k = 0; k < track->GetKeyCount(); ++k) {
        // Values depend on both key and joint, so swapped keys or tracks show up. Joint 1, key 2
        // gets translation (2, 2, -3), a turn of 0.3 radians about the normalised (1, 1, 0.5) and
        // scale (1.5, 1, 1). The sum k + j is unsigned and must become a float before it is
        // negated, or it would wrap.
        CMRSKey value(Vec3f(float(k), float(j) * 2.f, -float(k + j)),
                      glm::angleAxis(0.1f * float(k + 1), glm::normalize(Vec3f(1.f, float(j), 0.5f))),
                      Vec3f(1.f + 0.25f * float(k), 1.f, 1.f));
        track->GetKeyMRS(k)->SetMRS(value);
      }
    }
    return stack;
  }

  // Keeps the order of the stack list, which the comparison and the fixed index at the end of the
  // test rely on.
  static std::vector<const CAnimStack*> Layers(const CAnimation* animation) {
    std::vector<const CAnimStack*> stacks;
    for (size_t i = 0; i < animation->GetStackList().GetCount(); ++i)
      stacks.push_back(animation->GetStackList()[i]);
    return stacks;
  }

  // Asks the key through its virtual registration, so a key restored as another class is noticed
  // although the pointer type is the same.
  static const CAtom& ClassOf(const CKeyBase* key) { return key->SmartStructRegVirtual()->GetTypeAtom(); }

  static void ExpectSameKey(const CKeyMRS* a, const CKeyMRS* b) {
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Translation, rotation and scale are compared exactly, without a tolerance, since a round
    // trip must not change a single float.
    EXPECT_EQ(ClassOf(a), ClassOf(b));
    EXPECT_EQ(a->GetMRS().GetTranslation(), b->GetMRS().GetTranslation());
    EXPECT_EQ(a->GetMRS().rotation, b->GetMRS().rotation);
    EXPECT_EQ(a->GetMRS().GetScale(), b->GetMRS().GetScale());
    // Reports a space present on one side only; the condition below then avoids reading the name
    // of a null space.
    EXPECT_EQ(a->GetSpace() != nullptr, b->GetSpace() != nullptr);
    if (a->GetSpace() && b->GetSpace()) {
      EXPECT_EQ(a->GetSpace()->GetName(), b->GetSpace()->GetName());
    }
  }

  // The two animations hold equal layers, tracks, keys and tangent lists.
  static void ExpectSameAnimation(const CAnimation* a, const CAnimation* b) {
    EXPECT_EQ(a->GetName(), b->GetName());
    ASSERT_EQ(a->GetStackList().GetCount(), b->GetStackList().GetCount());
    // The first animation is the reference and must have a current layer; only the second, the
    // loaded one, is checked for null.
    ASSERT_NE(b->GetCurrentStack(), nullptr);
    EXPECT_EQ(a->GetCurrentStack()->GetName(), b->GetCurrentStack()->GetName());
    const auto layersA = Layers(a);
    const auto layersB = Layers(b);
    for (size_t s = 0; s < layersA.size(); ++s) {
      SCOPED_TRACE(s);
      const CAnimStack* x = layersA[s];
      const CAnimStack* y = layersB[s];
      EXPECT_EQ(x->GetName(), y->GetName());
      EXPECT_EQ(x->GetTimeArray(), y->GetTimeArray());
      EXPECT_EQ(x->GetFlags(), y->GetFlags());
      EXPECT_EQ(x->GetFlagsNoModify(), y->GetFlagsNoModify());
      EXPECT_EQ(std::vector<int>({x->GetColor().r, x->GetColor().g, x->GetColor().b, x->GetColor().a}),
                std::vector<int>({y->GetColor().r, y->GetColor().g, y->GetColor().b, y->GetColor().a}));
      EXPECT_EQ(x->GetOpacity(), y->GetOpacity());
      EXPECT_EQ(x->GetTweenage(), y->GetTweenage());
      const std::vector<CAnimTrackBase*>& tracksX = *x->GetTrackList();
      const std::vector<CAnimTrackBase*>& tracksY = *y->GetTrackList();
      ASSERT_EQ(tracksX.size(), tracksY.size());
      for (size_t t = 0; t < tracksX.size(); ++t) {
        // Track lists may hold null entries, which must sit at the same positions on both sides.
        // The casts below are unchecked, so both animations may hold only move/rotate/scale
        // tracks.
        ASSERT_EQ(tracksX[t] != nullptr, tracksY[t] != nullptr);
        if (!tracksX[t]) continue;
        const auto* p = static_cast<const CAnimTrackMRS*>(tracksX[t]);
        const auto* q = static_cast<const CAnimTrackMRS*>(tracksY[t]);
        EXPECT_EQ(p->GetTarget()->GetName(), q->GetTarget()->GetName());
        EXPECT_EQ(p->GetChannelMask(), q->GetChannelMask());
        ASSERT_EQ(p->GetKeyCount(), q->GetKeyCount());
        for (uint32_t k = 0; k < p->GetKeyCount(); ++k) {
          ExpectSameKey(p->GetKeyMRS(k), q->GetKeyMRS(k));
          // The back pointer must name the loaded track itself, which a comparison of values would
          // not reveal.
          EXPECT_EQ(q->GetKeyMRS(k)->GetTrackMRS(), q);
          const CTangentInfoListBase* u = p->GetTangentInfoList(k);
          const CTangentInfoListBase* v = q->GetTangentInfoList(k);
          ASSERT_NE(v, nullptr);
          EXPECT_EQ(u->SmartStructRegVirtual()->GetTypeAtom(), v->SmartStructRegVirtual()->GetTypeAtom());
          ASSERT_EQ(u->GetChannelCount(), v->GetChannelCount());
          // The raw mode covers the in type, the out type and the unified state in one number. The
          // equal channel counts asserted above keep the index valid for both lists.
          for (uint32_t c = 0; c < u->GetChannelCount(); ++c)
            EXPECT_EQ(u->TangentInfoChannels[c].TangentMode, v->TangentInfoChannels[c].TangentMode);
        }
      }
    }
  }

  // Must be filled before Layer is called, or the layer gets no tracks; a joint's position here
  // also enters its key values.
  std::vector<CJoint*> _joints;
};

TEST_F(AnimationRoundTripTest, ThreeLayersWithKeysInSpacesLoadAndSaveIdentically) {
  CCharacter* hero = NewCharacter("Héros");
  CJoint* hip = Make<CJoint>("Hip", hero);
  CJoint* knee = Make<CJoint>("Knee", hip);
  CJoint* foot = Make<CJoint>("Foot", knee);
  _joints = {hip, knee, foot};
  CMesh* body = Make<CMesh>("Body", hero);
  SetMemberValue(body, CMesh::__Skinned, true);
  SetMemberValue(body, CMesh::__VertexArray, std::vector<Vec4f>(12, Vec4f(0.f, 1.f, 0.f, 1.f)));
  hero->BuildCharacterDefaultData();

  CAnimation* walk = Make<CAnimation>("Walk", hero->GetAnimDummy());
  CAnimStack* loop = Layer(walk, {0, 10, 20}, CAnimStack::FlagLoop);
  CAnimStack* additive = Layer(walk, {0, 5, 12}, CAnimStack::FlagAdditive);
  CAnimStack* fades = Layer(walk, {2, 8, 16, 30}, 0);
  fades->TimeArraySetFadeIn(1, 3);
  fades->TimeArraySetFadeOut(1, 4);
  fades->TimeArraySetFlags(2, CAnimStackKey::MarkBreakdown);
  fades->TimeArraySetFlags(0, CAnimStackKey::MarkExtreme);
  SetMemberValue(fades, CAnimStack::__Opacity, 0.4f);
  SetMemberValue(additive, CAnimStack::__Tweenage, 0.75f);
  // Keys in spaces: the foot keyed in the hip's space in two layers, the knee in the character's.
  for (CAnimStack* stack : {loop, fades}) {
    auto* track = static_cast<CAnimTrackMRS*>(foot->GetTrack(stack));
    CArrayAccessor<CSmartPointer<CKeyBase>> accessor(track, CAnimTrackBase::__KeyList);
    // The hip is the foot's grandparent, so the key keeps it as its space. The knee, its parent,
    // would be stored as null and leave no space to round-trip.
    track->GetKeyMRS(1)->SetSpace(hip);
  }
  {
    auto* track = static_cast<CAnimTrackMRS*>(knee->GetTrack(additive));
    CArrayAccessor<CSmartPointer<CKeyBase>> accessor(track, CAnimTrackBase::__KeyList);
    track->GetKeyMRS(0)->SetSpace(hero);
    // The parent stays implicit.
    track->GetKeyMRS(1)->SetSpace(hip);
    EXPECT_EQ(track->GetKeyMRS(1)->GetSpace(), nullptr);
  }
  foot->GetTrack(loop)->SetTangentType(2, 4, 5, true);
  // These three selections are the path by which the loaded animation is found again below, from
  // scene to character to animation, and the current layer is compared by name.
  walk->SetCurrentStack(additive);
  hero->SetCurrentAnim(walk);
  _scene->SetCurrentCharacter(hero);
  // A document always holds the default cameras; a scene without them would gain them on load.
  _scene->CreateLayouts();
  Finalize("Build");

  const QByteArray first = SaveBytes();
  ASSERT_FALSE(first.isEmpty());
  CScene* loaded = LoadBytes(first);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(SaveBytes(loaded), first);

  const CCharacter* loadedHero = loaded->GetCurrentCharacter();
  ASSERT_NE(loadedHero, nullptr);
  const CAnimation* loadedWalk = loadedHero->GetCurrentAnim();
  ASSERT_NE(loadedWalk, nullptr);
  ExpectSameAnimation(walk, loadedWalk);
  // This animation is not built by Layer, but it has to meet the same conditions: a current layer
  // and only move/rotate/scale tracks.
  ExpectSameAnimation(hero->GetRigPseudoAnim(), loadedHero->GetRigPseudoAnim());
  // Checks against a literal, because two equally wrong animations would still compare equal.
  // Index 2 is the third layer created, whose key 1 was given a fade-out of 4.
  EXPECT_EQ(Layers(loadedWalk)[2]->GetTimeArray()[1].FadeOut, 4);
}

}  // namespace
