/*
 * Supplies the interpolation tangents of a look-at chain and corrects its solved keys. For each
 * chain object, ComputeStringTangent copies the tangents stored on the object's own track, settles
 * a tangent type per channel group and passes both to ComputeGroupTangents, which overwrites the
 * groups that are not Custom. The results go into the reference records of two IK keys, indexed by
 * place in the chain. SolvedMixedString is a separate path: it lets the base class solve first,
 * then replaces the second key of that result.
 */
#include "rig/AnimTrackLooker_VK.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackMRS.h"
#include "animation/KeyMRS.h"
#include "animation/TangentInfo.h"
#include "objectmodel/DataObjectRegistration.h"
#include "rig/KeyIK.h"
#include "rig/Looker.h"
#include "scene/Character.h"
#include "scene/KeyAdapterBase.h"
#include "scene/MRSKey.h"
#include "scene/Object3D.h"
#include "scene/Transform.h"

#include <cstddef>

POM_DATA_OBJECT_CLASS(CAnimTrackLooker_VK, CAnimTrackIK_VK, "TrackLooker", 0, "");

namespace {

// Tangent types read here.
constexpr int kClamped = CTangentInfo::Clamped;
constexpr int kLinear = CTangentInfo::Linear;
constexpr int kAutoIK = CTangentInfo::AutoIK;
constexpr int kStepped = CTangentInfo::Stepped;
constexpr int kCustom = CTangentInfo::Custom;
// Neighbouring values closer than this give a Clamped group its zero tangent.
constexpr float kClampDistance = 0.1f;
// Size of the arrays in GroupTypes. Both loops over the adapter list also stop here, so a longer
// list cannot index past them.
constexpr size_t kGroupCount = 7;

// The first channel index of a group's channel mask.
unsigned FirstChannel(unsigned mask) {
  unsigned channel = 0;
  while (mask && !(mask & 1u)) {
    mask >>= 1;
    ++channel;
  }
  return channel;
}

// Grows the array on demand and never shrinks it. If chain object 0 was skipped and object 1 is
// written, record 0 still exists, so indices keep matching the chain.
void WriteRecord(CKeyIK& key, size_t index, const CMRSKey& value) {
  if (key.RefArray.size() <= index) key.RefArray.resize(index + 1);
  key.RefArray[index] = IKBaseRefInfo::FromKey(value);
}

}  // namespace

CAnimTrackLooker_VK::CAnimTrackLooker_VK() = default;

CAnimTrackLooker_VK::~CAnimTrackLooker_VK() = default;

unsigned CAnimTrackLooker_VK::UserForbiddenChannelMask() const {
  return TrackTypeMRS::RotateXYZ | TrackTypeMRS::ScaleXYZ;
}

bool CAnimTrackLooker_VK::StepInterpolationNeeded(int j, CObject3D* object, CAnimStack* stack) const {
  const CAnimTrackBase* own = object && stack ? object->GetTrack(stack) : nullptr;
  // The translate X type alone decides for the whole key; other channels are not consulted.
  return own && own->GetTangentOutType(j, TrackTypeIndexMRS::TranslateX) == kStepped;
}

void CAnimTrackLooker_VK::ComputeGroupTangents(const GroupTypes& types, float t0, const CMRSKey& v0, float t1,
                                               const CMRSKey& v1, float t2, const CMRSKey& v2, CMRSKey& out,
                                               CMRSKey& in, bool& outWritten, bool& inWritten) {
  outWritten = false;
  inWritten = false;
  const std::vector<CKeyAdapterBase*>& adapters = CMRSKey::AdaptersList;
  for (size_t g = 0; g < adapters.size() && g < kGroupCount; ++g) {
    const CKeyAdapterBase& adapter = *adapters[g];
    const int o = types.out[g];
    const int i = types.in[g];
    if (o != kCustom) {
      // With both sides Clamped, v0 to v1 at 0.05 and v1 to v2 at 5, the second test flattens the
      // outgoing tangent too, so the curve does not overshoot the held value. Were the incoming
      // side Linear, only the 5 would count and the tangent would be computed.
      const bool flat =
          o == kClamped && (adapter.Distance(v1, v2) < kClampDistance ||
                            (t1 != t0 && i == kClamped && adapter.Distance(v1, v0) < kClampDistance));
      if (flat)
        adapter.SetFlat(out);
      else
        adapter.ComputeTangentOut(out, v0, v1, v2, t0, t1, t2, 0.f, o == kLinear ? -1.f : 0.f, 0.f);
      outWritten = true;
    }
    if (i != kCustom) {
      const bool flat =
          i == kClamped && (adapter.Distance(v0, v1) < kClampDistance ||
                            (t1 != t2 && o == kClamped && adapter.Distance(v1, v2) < kClampDistance));
      if (flat)
        adapter.SetFlat(in);
      else
        adapter.ComputeTangentIn(in, v0, v1, v2, t0, t1, t2, 0.f, i == kLinear ? -1.f : 0.f, 0.f);
      inWritten = true;
    }
  }
}

void CAnimTrackLooker_VK::ComputeStringTangent(CKeyIK& outTangent, CKeyIK& inTangent,
                                               const std::vector<CObject3D*>& chain, int key,
                                               CAnimStack* stack, float t0, const CKeyIK& k0, float t1,
                                               const CKeyIK& k1, float t2, const CKeyIK& k2) {
  // Must precede the cast, which would turn -1 into a huge unsigned index.
  if (key < 0) return;
  const auto index = static_cast<uint32_t>(key);
  const CMRSKey v0 = k0.GetMRS();
  const CMRSKey v1 = k1.GetMRS();
  const CMRSKey v2 = k2.GetMRS();
  for (size_t e = 0; e < chain.size(); ++e) {
    CObject3D* object = chain[e];
    auto* own = object && stack ? dynamic_cast<CAnimTrackMRS*>(object->GetTrack(stack)) : nullptr;
    if (!own) continue;
    // The tangents the object's own track keeps, recomputed first when they are out of date.
    own->DoUpdateMemberValue(CAnimTrackBase::__TInList);
    own->DoUpdateMemberValue(CAnimTrackBase::__TOutList);
    const CKeyMRS* storedOut = own->GetTOutKey(index);
    const CKeyMRS* storedIn = own->GetTInKey(index);
    if (!storedOut || !storedIn) continue;
    // Working on copies leaves the object's track untouched and lets Custom groups carry their
    // stored tangent into the record.
    CMRSKey out = storedOut->GetMRS();
    CMRSKey in = storedIn->GetMRS();

    GroupTypes types{};
    const std::vector<CKeyAdapterBase*>& adapters = CMRSKey::AdaptersList;
    for (size_t g = 0; g < adapters.size() && g < kGroupCount; ++g) {
      const unsigned channel = FirstChannel(adapters[g]->GetMask());
      int o = own->GetTangentOutType(key, channel);
      int i = own->GetTangentInType(key, channel);
      // AutoIK is resolved per object against this track, because ComputeGroupTangents has no case
      // for it and would treat it as a smooth tangent.
      if (o == kAutoIK) o = object->GetTangentType(this, index, kAutoIK);
      if (i == kAutoIK) i = object->GetTangentType(this, index, kAutoIK);
      types.out[g] = o;
      types.in[g] = i;
    }
    bool outWritten = false;
    bool inWritten = false;
    ComputeGroupTangents(types, t0, v0, t1, v1, t2, v2, out, in, outWritten, inWritten);
    if (outWritten) WriteRecord(outTangent, e, out);
    if (inWritten) WriteRecord(inTangent, e, in);
  }
}

void CAnimTrackLooker_VK::SolvedMixedString(std::vector<CMRSKey>& out, const CMRSKey& parentKey,
                                            const Mat4f& target, unsigned key,
                                            const std::vector<bool>& chainMask) {
  CAnimTrackIK_VK::SolvedMixedString(out, parentKey, target, key, chainMask);
  const auto* looker = dynamic_cast<const CLooker*>(GetTarget());
  // Without a looker or a second solved key, the base result stands unchanged.
  if (!looker || out.size() < 2) return;
  const CReferenceArray<CObject3D>& chain = looker->GetJointsString();
  if (chain.GetCount() < 2 || !chain.GetAt(0) || !chain.GetAt(1)) return;
  const CCharacter* character = CCharacter::FindCharacter(this);
  // Brings the parent key from character space into the global space of the target, so both can be
  // used together below.
  const Mat4f parent = (character ? character->GetNoPoseGTT().matrix : Mat4f(1.f)) * parentKey.Compose();
  Transform root;
  // The head's global transform comes from out[0], which stays as solved; out[1] is then derived
  // from it, so this order matters.
  chain.GetAt(0)->ComputeGTTfromGTTs_LTK(root, Transform(parent, Vec3f(1.f)), out[0]);
  chain.GetAt(1)->ComputeLTKfromGTTs_GTT(out[1], root, Transform(target, Vec3f(1.f)));
}
