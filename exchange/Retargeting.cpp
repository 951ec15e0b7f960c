#include "exchange/Retargeting.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackElementsAccessor.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/KeyMRS.h"
#include "animation/TangentInfo.h"
#include "animation/TangentInfoListBase.h"
#include "app/actions/ParamListBase.h"
#include "app/actions/ReadParameter.h"
#include "app/services/LogProgressManager.h"
#include "app/text/LocalString.h"
#include "exchange/RetargetHooks.h"
#include "exchange/RetargetingPreferences.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "scene/Character.h"
#include "scene/KeyAdapterBase.h"
#include "scene/KeyReferenceChange.h"
#include "scene/RetargetingMatching.h"
#include "scene/Scene.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <set>
#include <stdexcept>
#include <typeinfo>

CUserActionInfo<CActionPastePOAN> CActionPastePOAN::ActionInfo("CActionPastePOAN",
                                                               CUserActionInfoBase::FlagNoServices2);

namespace {

constexpr unsigned kTextNoTarget = 1496;
constexpr unsigned kAll = TrackTypeMRS::AllTracksMRS;

using KeyListAccessor = CArrayAccessorTrackElements<CSmartPointer<CKeyBase>>;
using TangentListAccessor = CArrayElementsAccessor<CSmartPointer<CTangentInfoListBase>>;

glm::vec4 TranslationColumn(const Mat4f& m) {
  return glm::vec4(m[3][0], m[3][1], m[3][2], m[3][3]);
}

bool NearZero(float v) {
  return v > -0.00001f && v < 0.00001f;
}

// The rotation of a matrix's upper 3×3 block by the trace method, its columns made unit length
// first: a reference matrix below a scaled node (an FBX file's armature in metres) carries that
// scale, and the trace method reads a scaled block as another rotation.
Quatf RotationOf(const Mat4f& m) {
  glm::mat3 r(m);
  for (int c = 0; c < 3; ++c)
    if (const float length = glm::length(r[c]); length > 0.f) r[c] /= length;
  return glm::quat_cast(r);
}

bool IsPostHandledObject(const CObject3D* object) {
  const auto test = RetargetHooks().isPostHandledObject;
  return object && test && test(object);
}

CObject3D* As3D(CDataObject* object) {
  return dynamic_cast<CObject3D*>(object);
}

// The character's tables below it for `target`: the last one, depth first.
CRetargetingMatching* LastTableFor(CCharacter* owner, CCharacter* target) {
  std::vector<CRetargetingMatching*> tables;
  owner->GetChildrenOfKindRec(tables);
  CRetargetingMatching* found = nullptr;
  for (CRetargetingMatching* table : tables)
    if (table->GetTargetCharacter() == target) found = table;
  return found;
}

CRetargetingMatching* NewTable(CCharacter* owner, CCharacter* target) {
  CRetargetingMatching* table = CRetargetingMatching::Create_();
  table->SetParent(owner);
  table->SetTargetCharacter(target);
  return table;
}

}  // namespace

// ---- Trees ----

RetargetNode* RetargetHierarchy::NodeOf(const CObject3D* object) const {
  const auto it = nodeOfObject.find(object);
  return it == nodeOfObject.end() ? nullptr : it->second;
}

RetargetNode* RetargetHierarchy::NewNode(CObject3D* object) {
  auto* node = new RetargetNode;
  node->object = object;
  node->key = object->GetRefPoseLTK();
  nodeOfObject[object] = node;
  return node;
}

size_t RetargetHierarchy::ChainNodeCount() const {
  size_t count = 0;
  std::vector<const RetargetNode*> pending;
  if (root) pending.push_back(root.get());
  while (!pending.empty()) {
    const RetargetNode* node = pending.back();
    pending.pop_back();
    if (!node->object) ++count;
    for (const auto& child : node->children) pending.push_back(child.get());
  }
  return count;
}

void RetargetHierarchy::AddObject(CObject3D* object, CObject3D* matched) {
  if (!object) return;
  if (!root) {
    root.reset(NewNode(object));
    root->target = matched;
    return;
  }
  if (RetargetNode* node = NodeOf(object)) {
    node->target = matched;
    return;
  }
  // The object and its ancestors up to the first that has a node.
  std::vector<CObject3D*> up{object};
  RetargetNode* anchor = nullptr;
  for (CObject3D* parent = As3D(object->GetParent()); parent; parent = As3D(parent->GetParent())) {
    up.push_back(parent);
    if ((anchor = NodeOf(parent))) break;
  }
  if (!anchor) {
    // Grow upwards from the root to the first ancestor the object shares with it.
    std::vector<CObject3D*> above{root->object};
    size_t common = up.size();
    for (;;) {
      const auto found = std::find(up.begin(), up.end(), above.back());
      if (found != up.end()) {
        common = size_t(found - up.begin());
        break;
      }
      CObject3D* parent = As3D(above.back()->GetParent());
      if (!parent) return;  // no common 3D ancestor: the object stays out of the tree
      above.push_back(parent);
    }
    up.resize(common + 1);
    for (size_t i = 1; i < above.size(); ++i) {
      std::unique_ptr<RetargetNode> top(NewNode(above[i]));
      root->parent = top.get();
      top->children.push_back(std::move(root));
      root = std::move(top);
    }
    anchor = root.get();
  }
  RetargetNode* parentNode = anchor;
  for (size_t i = up.size() - 1; i-- > 0;) {
    auto* node = NewNode(up[i]);
    node->parent = parentNode;
    parentNode->children.emplace_back(node);
    parentNode = node;
  }
  parentNode->target = matched;
}

namespace {

bool FindPath(RetargetNode* from, const CObject3D* object, std::vector<RetargetNode*>& path) {
  if (from->object == object) {
    path.push_back(from);
    return true;
  }
  for (const auto& child : from->children)
    if (FindPath(child.get(), object, path)) {
      path.push_back(from);
      return true;
    }
  return false;
}

}  // namespace

void RetargetHierarchy::AlignToTarget(RetargetNode* node, RetargetNode* targetNode,
                                      const CMRSKey& accumulated) {
  if (!node) return;
  const auto visit = [this](RetargetNode* parent, RetargetNode* tr, const CMRSKey& k) {
    for (size_t i = 0; i < parent->children.size(); ++i) {
      RetargetNode* child = parent->children[i].get();
      AlignToTarget(child, tr, k);
    }
  };
  if (!node->target) {
    visit(node, targetNode, CMRSKey::Decompose(accumulated.Compose() * node->key.Compose()));
    return;
  }
  if (!targetNode || node->target == targetNode->object) {
    visit(node, targetNode, CMRSKey());
    return;
  }
  std::vector<RetargetNode*> path;
  if (!FindPath(targetNode, node->target, path)) {
    // The matching breaks the source's hierarchy order here: the node drives its target as is.
    visit(node, nullptr, CMRSKey());
    return;
  }
  InsertTargetChain(node, accumulated, path);
  visit(node, path.front(), CMRSKey());
}

void RetargetHierarchy::InsertTargetChain(RetargetNode* node, const CMRSKey& accumulated,
                                          const std::vector<RetargetNode*>& path) {
  Mat4f v = glm::inverse(accumulated.Compose());
  const size_t m = path.size();
  if (m >= 3) {
    RetargetNode* parent = node->parent;
    std::unique_ptr<RetargetNode> self;
    size_t slot = 0;
    if (parent) {
      for (slot = 0; slot < parent->children.size(); ++slot)
        if (parent->children[slot].get() == node) break;
      self = std::move(parent->children[slot]);
    } else {
      self = std::move(root);
    }
    RetargetNode* last = nullptr;
    for (size_t j = m - 2; j >= 1; --j) {
      v = v * path[j]->key.Compose();
      auto chain = std::make_unique<RetargetNode>();
      chain->target = path[j]->object;
      chain->key = j == m - 2 ? CMRSKey::Decompose(v) : path[j]->key;
      RetargetNode* raw = chain.get();
      if (!last) {
        chain->parent = parent;
        if (parent)
          parent->children[slot] = std::move(chain);
        else
          root = std::move(chain);
      } else {
        chain->parent = last;
        last->children.push_back(std::move(chain));
      }
      last = raw;
      if (j == 1) break;
    }
    node->parent = last;
    last->children.push_back(std::move(self));
  } else {
    v = Mat4f(1.f);
  }
  node->key = CMRSKey::Decompose(glm::inverse(v) * node->key.Compose());
  node->rotationOffset = RotationOf(v);
}

void RetargetHierarchy::ComputeSizeRatio() {
  std::vector<std::pair<glm::vec4, glm::vec4>> pairs;
  std::vector<const RetargetNode*> stack;
  if (root) stack.push_back(root.get());
  while (!stack.empty()) {
    const RetargetNode* node = stack.back();
    stack.pop_back();
    if (node->object && node->target)
      pairs.emplace_back(TranslationColumn(node->object->GetRefPoseGTM()),
                         TranslationColumn(node->target->GetRefPoseGTM()));
    for (size_t i = node->children.size(); i-- > 0;) stack.push_back(node->children[i].get());
  }
  const size_t n = pairs.size();
  double sum = 0.0;
  size_t added = 0;
  for (size_t k = 0; k < n; ++k) {
    size_t j = (k + n / 3 + 1) % n;
    if (j == k) j = 0;
    const float ds = glm::length(pairs[k].first - pairs[j].first);
    const float dt = glm::length(pairs[k].second - pairs[j].second);
    if (NearZero(ds) || NearZero(dt)) continue;
    sum += dt / ds;
    ++added;
  }
  sizeRatio = added ? float(sum / double(added)) : 1.f;
}

// ---- Keys ----

namespace {

// The source nodes whose keys `stack` holds, with their tracks, in the tree's depth-first order.
// A node whose track is handled afterwards by its own controller keeps that track and hides its
// subtree; a track of another kind hides the subtree too.
void GatherSourceTracks(RetargetNode* node, CAnimStack* stack, const RetargetStackInfo* record,
                        std::vector<std::pair<RetargetNode*, CAnimTrackMRS*>>& found) {
  if (node->object) {
    if (CAnimTrackBase* track = node->object->GetTrack(stack)) {
      if (IsPostHandledObject(track->GetTarget())) {
        node->postHandledTracks[record] = track;
        return;
      }
      auto* mrs = dynamic_cast<CAnimTrackMRS*>(track);
      if (!mrs) return;
      found.emplace_back(node, mrs);
      node->sourceTracks[record] = track;
    }
  }
  for (const auto& child : node->children) GatherSourceTracks(child.get(), stack, record, found);
}

struct KeyWalk {
  CAnimStack* stack = nullptr;
  const CSmartStructRegBase* keyClass = CKeyMRS::SmartStructReg();
  uint32_t index = 0;
  const RetargetStackInfo* record = nullptr;
  float sizeRatio = 1.f;
  bool aligned = true;
};

// Gives the target key `walk.index` the source key's tangent modes, and on each side the source's
// Custom tangents: the one kind of tangent that is stored rather than derived from the keys, so
// the only one that would otherwise be lost. `turn` (aligned mode) first brings the source tangent
// into the target's frame as the key was: its translation through the source's rotation offset,
// the inherited rotation and the size ratio, its rotation's vector part by `q`; scale channels are
// then copied as a group too. Without `turn` (local mode) the tangent is copied as it is.
struct TangentTurn {
  Quatf rotationOffset;
  Quatf inherited;
  Quatf q;
  float sizeRatio;
};

void CopyTangents(const CAnimTrackMRS* source, CAnimTrackMRS* target, const KeyWalk& walk,
                  const TangentTurn* turn) {
  const uint32_t j = walk.index;
  if (!source || !target || j >= target->GetKeyCount()) return;
  const CTangentInfoListBase* modes = source->GetTangentInfoList(j);
  if (!modes) return;
  // Which sides have a Custom channel: most keys have none, and nothing is carried over then.
  const std::vector<CTangentInfo>& channels = modes->TangentInfoChannels;
  const size_t typed = std::min<size_t>(channels.size(), TrackTypeIndexMRS::MRSTypesCount);
  // Custom is the type of all four bits set: a side's type plus one carries into bit 4.
  static_assert(CTangentInfo::Custom == 0xF && CTangentInfo::InMask == 0xF && CTangentInfo::OutMask == 0xF0);
  // A Custom side has bits 2 and 3 of its field set: the words of most keys, taken together, have
  // none of them, and are not looked at one by one.
  uint32_t bits = 0;
  for (size_t c = 0; c < typed; ++c) bits |= channels[c].TangentMode;
  uint32_t customIn = 0, customOut = 0;
  if ((bits & 0xCCu) != 0)
    for (size_t c = 0; c < typed; ++c) {
      const uint32_t mode = channels[c].TangentMode;
      customIn |= ((mode & CTangentInfo::InMask) + 1) >> 4;
      customOut |= (((mode & CTangentInfo::OutMask) >> 4) + 1) >> 4;
    }
  const bool customSide[2] = {customIn != 0, customOut != 0};
  // The target's list takes a copy unless it holds the same modes in a list of the same class.
  static_assert(sizeof(CTangentInfo) == sizeof(uint32_t), "a channel's info is its mode word alone");
  const CTangentInfoListBase* current = target->GetTangentInfoList(j);
  const bool same = current && current->TangentInfoChannels.size() == channels.size() &&
                    (channels.empty() || std::memcmp(current->TangentInfoChannels.data(), channels.data(),
                                                     channels.size() * sizeof(CTangentInfo)) == 0);
  // Lists of one dynamic class have one registration; only lists of two classes ask theirs.
  if (!same || (typeid(*current) != typeid(*modes) &&
                current->SmartStructRegVirtual() != modes->SmartStructRegVirtual())) {
    TangentListAccessor tangents(target, CAnimTrackBase::__TangentInfoArray);
    if (j >= tangents.Array().size()) return;
    tangents.MarkElement(j);
    tangents.Array()[j].Reset(modes->CreateCopy());
  }
  for (const bool in : {true, false}) {
    if (!customSide[in ? 0 : 1]) continue;
    const CKeyMRS* stored = in ? source->GetTInKey(j) : source->GetTOutKey(j);
    if (!stored) continue;
    CMRSKey tangent = stored->GetMRS();
    if (turn) {
      tangent.SetTranslation(turn->sizeRatio * (turn->inherited * (glm::inverse(turn->rotationOffset) *
                                                                   tangent.GetTranslation())));
      const Vec3f axis = turn->q * Vec3f(tangent.rotation.x, tangent.rotation.y, tangent.rotation.z);
      tangent.rotation.x = axis.x;
      tangent.rotation.y = axis.y;
      tangent.rotation.z = axis.z;
    }
    bool translation = false, scale = false;
    {
      KeyListAccessor accessor(target, in ? CAnimTrackBase::__TInList : CAnimTrackBase::__TOutList);
      if (j >= accessor.Array().size()) continue;
      CKeyMRS* written = dynamic_cast<CKeyMRS*>(accessor.Array()[j].Get());
      if (!written) continue;
      CMRSKey value = written->GetMRS();
      bool copied = false;
      for (unsigned c = 0; c < TrackTypeIndexMRS::MRSTypesCount; ++c) {
        const int type = in ? source->GetTangentInType(int(j), c) : source->GetTangentOutType(int(j), c);
        if (type != int(CTangentInfo::Custom)) continue;
        unsigned mask = 0;
        if (CKeyAdapterBase* adapter = CMRSKey::GetAdapterMaskFromBit(1u << c, mask)) {
          adapter->Copy(value, tangent);
          copied = true;
        }
        if (c <= TrackTypeIndexMRS::TranslateZ) translation = true;
        if (c >= TrackTypeIndexMRS::ScaleX) scale = true;
      }
      if (copied) {
        accessor.MarkElement(j);
        written->SetMRS(value);
      }
    }
    // A translation (and, aligned, a scale) tangent is one vector: its three channels go Custom
    // together.
    const auto setGroup = [&](unsigned first) {
      for (unsigned c = first; c < first + 3; ++c)
        target->SetTangentType(int(j), c, CTangentInfo::Custom, in);
    };
    if (translation) setGroup(TrackTypeIndexMRS::TranslateX);
    if (turn && scale) setGroup(TrackTypeIndexMRS::ScaleX);
  }
}

// Keeps the volume of a scale under rotation: the scale's column lengths, evened so that their
// product is the key's own.
Vec3f EvenScale(const CMRSKey& key) {
  const glm::mat3 rotation = glm::mat3_cast(key.rotation);
  glm::mat3 m;
  for (int c = 0; c < 3; ++c) m[c] = key.GetScale() * rotation[c];
  const float l0 = glm::length(m[0]), l1 = glm::length(m[1]), l2 = glm::length(m[2]);
  const float product = l0 * l1 * l2;
  // A ratio of exactly 1 (the common unscaled key) has the cube root 1, as std::pow gives it.
  const float ratio = NearZero(product) ? 0.f : key.scaleX * key.scaleY * key.scaleZ / product;
  const float c = NearZero(product) ? 0.f : ratio == 1.f ? 1.f : std::pow(ratio, 1.f / 3.f);
  return Vec3f(c * l0, c * l1, c * l2);
}

// What a node does with every key of one stack, worked out once for the stack: the parts of the
// walk from the root that do not depend on the key (reference poses, inherited rotations, the
// target track, created here in the tree's order) are kept, so that each key only composes,
// multiplies and decomposes.
struct RetargetStep {
  enum Mode { Carry, Local, Aligned };
  RetargetNode* node = nullptr;
  int parent = -1;      // index of the step above, or -1 at the root
  bool parentWrote = true;  // the step above writes its key: this one starts from the identity
  Mode mode = Carry;
  Mat4f nodeMatrix{1.f};
  // The reference transforms composed since the last write, which no key changes: worked out
  // once for the stack, with the reference key that a written key is taken against.
  Mat4f accumulated{1.f};
  CMRSKey reference;
  Mat4f back{1.f};      // aligned: the inverse of the target reference above, since the last write
  // Each written key is its transform's key expressed under `reference`.
  CKeyUnderReference underReference{CMRSKey()};
  Quatf q{1.f, 0.f, 0.f, 0.f};
  Quatf qInverse{1.f, 0.f, 0.f, 0.f};  // glm::inverse(q)
  Quatf inherited{1.f, 0.f, 0.f, 0.f};
  const std::vector<CMRSKey>* keys = nullptr;
  CAnimTrackMRS* track = nullptr;
  const CAnimTrackMRS* sourceTrack = nullptr;  // whose tangents the written keys take
  KeyListAccessor* accessor = nullptr;
  CMRSKey sourceRef, targetRef;  // local mode: the reference keys that undo the pose difference
  Quatf poseTurn{1.f, 0.f, 0.f, 0.f};  // local mode: glm::inverse(targetRef.rotation) * sourceRef.rotation
};

struct StepBuild {
  CAnimStack* stack = nullptr;
  const RetargetStackInfo* record = nullptr;
  bool aligned = true;
  std::vector<RetargetStep> steps;
};

void PlanNode(StepBuild& build, RetargetNode* node, int parent, bool parentWrote, const Mat4f& r,
              const Quatf& inherited, bool seenTarget, bool pending) {
  RetargetStep step;
  step.node = node;
  step.parent = parent;
  step.parentWrote = parentWrote;
  step.nodeMatrix = node->key.Compose();
  step.inherited = inherited;
  Quatf q = inherited;
  Mat4f rm = r;
  if (node->target) {
    const CMRSKey targetRef = node->target->GetRefPoseLTK();
    if (seenTarget) {
      q = glm::inverse(targetRef.rotation) * q;
      if (node->object) q = q * node->object->GetRefPoseLTK().rotation;
    } else if (node->object) {
      // The first matched pair relates the two world frames: the source's own world rotation,
      // not only the turns of the tree's nodes above it, which leave out whatever turns the
      // source skeleton's root (an FBX file's armature node turned from Z up to Y up).
      q = glm::inverse(RotationOf(node->target->GetRefPoseGTM())) * RotationOf(node->object->GetRefPoseGTM());
    } else {
      q = glm::inverse(RotationOf(node->target->GetRefPoseGTM())) * q;
    }
    rm = rm * targetRef.Compose();
    seenTarget = true;
  } else if (node->object) {
    q = q * node->object->GetRefPoseLTK().rotation;
  }
  step.q = q;
  step.qInverse = glm::inverse(q);

  const auto keys = node->keys.find(build.record);
  if (keys != node->keys.end() && !keys->second.empty()) {
    pending = true;
    step.keys = &keys->second;
  }
  const auto handled = node->postHandledTracks.find(build.record);
  const bool postHandled = handled != node->postHandledTracks.end();
  if (!postHandled && IsPostHandledObject(node->object)) return;
  CAnimTrackBase* targetTrack = nullptr;
  if (!node->target) {
    if (postHandled) return;
  } else if (pending || postHandled) {
    targetTrack = node->target->GetTrack(build.stack);
    if (!targetTrack) {
      targetTrack = node->target->CreateTrack(build.stack);
      build.stack->CleanTrackList();
      const auto setUp = RetargetHooks().setUpRetargetedTrack;
      if (postHandled && targetTrack && setUp)
        setUp(node->target, targetTrack, node->object, handled->second);
    }
    if (postHandled) return;
  }

  if (pending && !build.aligned) {
    if (!targetTrack) return;
    step.mode = RetargetStep::Local;
    if (node->object) {
      step.sourceRef = node->object->GetRefPoseLTK();
      step.targetRef = node->target->GetRefPoseLTK();
      step.poseTurn = glm::inverse(step.targetRef.rotation) * step.sourceRef.rotation;
    }
  } else if (pending && node->target && targetTrack) {
    step.mode = RetargetStep::Aligned;
    step.back = glm::inverse(r);
  }
  step.track = dynamic_cast<CAnimTrackMRS*>(targetTrack);
  if (const auto source = node->sourceTracks.find(build.record); source != node->sourceTracks.end())
    step.sourceTrack = dynamic_cast<const CAnimTrackMRS*>(source->second);
  const bool writes = step.mode != RetargetStep::Carry;
  step.accumulated = parentWrote ? step.nodeMatrix : build.steps[size_t(parent)].accumulated * step.nodeMatrix;
  if (step.mode == RetargetStep::Local)
    step.reference = CMRSKey::Decompose(step.accumulated);
  else if (step.mode == RetargetStep::Aligned)
    step.reference = CMRSKey::Decompose(step.back * step.accumulated);
  step.underReference = CKeyUnderReference(step.reference);
  build.steps.push_back(step);
  const int index = int(build.steps.size() - 1);
  for (const auto& child : node->children)
    PlanNode(build, child.get(), index, writes, writes ? Mat4f(1.f) : rm, q, seenTarget,
             writes ? false : pending);
}

// Per step of one key: the animated transform and translation flag it hands to the steps below it.
struct StepState {
  Mat4f b{1.f};
  bool translation = false;
};

void RetargetKeyAt(const std::vector<RetargetStep>& steps, std::vector<StepState>& state, const KeyWalk& walk) {
  const uint32_t j = walk.index;
  for (size_t i = 0; i < steps.size(); ++i) {
    const RetargetStep& step = steps[i];
    RetargetNode* node = step.node;
    StepState& out = state[i];
    const StepState* in = step.parentWrote ? nullptr : &state[size_t(step.parent)];
    bool translation = in ? in->translation : false;
    Mat4f b;
    if (step.keys && j < step.keys->size()) {
      const CMRSKey& k = (*step.keys)[j];
      if (!NearZero(0.01f * glm::length(k.GetTranslation()))) translation = true;
      const Mat4f keyed = k.ComputeValue(node->key, kAll).Compose();
      b = in ? in->b * keyed : keyed;
    } else {
      b = in ? in->b * step.nodeMatrix : step.nodeMatrix;
    }
    if (step.mode == RetargetStep::Carry) {
      out.b = b;
      out.translation = translation;
      continue;
    }
    // The transform's key under the step's reference (the identity key until the key channels are
    // ready, as the general operation leaves it).
    CMRSKey key;
    if (CMRSKey::AdaptersReady)
      step.underReference.Express(CMRSKey::Decompose(step.mode == RetargetStep::Local ? b : step.back * b),
                                  key);
    if (step.mode == RetargetStep::Local) {
      if (!(walk.record->flags & CAnimStack::FlagAdditive) && node->object) {
        key.rotation = step.poseTurn * key.rotation;
        key.SetTranslation(key.GetTranslation() + step.sourceRef.GetTranslation() -
                           step.targetRef.GetTranslation());
      }
    } else {
      // glm's products, with the conjugating rotation's inverse worked out once per step.
      key.rotation = QuatProduct(QuatProduct(step.q, key.rotation), step.qInverse);
      key.SetScale(EvenScale(key));
      key.SetTranslation(translation ? walk.sizeRatio * (step.inherited * key.GetTranslation()) : Vec3f(0.f));
    }
    if (step.track && j < step.track->GetKeyCount()) {
      step.accessor->MarkElement(j);
      CKeyBase* written = step.track->GetKeyList()[j].Get();
      if (CAnimTrackMRS::IsKeyOfKind(written, walk.keyClass)) static_cast<CKeyMRS*>(written)->SetMRS(key);
    }
    if (step.mode == RetargetStep::Local) {
      CopyTangents(step.sourceTrack, step.track, walk, nullptr);
    } else {
      const TangentTurn turn{node->rotationOffset, step.inherited, step.q, walk.sizeRatio};
      CopyTangents(step.sourceTrack, step.track, walk, &turn);
    }
  }
}

// The first object named `name` in `folder`'s subtree, the folder itself first.
CDataObject* FindNamed(CDataObject* folder, const CAtom& name) {
  if (folder->GetName() == name) return folder;
  for (CDataObject* child : folder->GetChildren())
    if (CDataObject* found = FindNamed(child, name)) return found;
  return nullptr;
}

}  // namespace

void CollectSourceKeys(RetargetHierarchy& tree, CCharacter* source) {
  CDataObject* folder = source ? source->GetAnimDummy() : nullptr;
  if (!folder || !tree.root) return;
  std::vector<CAnimation*> animations;
  folder->GetChildrenOfKindRec(animations);
  for (CAnimation* animation : animations) {
    const CReferenceArray<CAnimStack>& stacks = animation->GetStackList();
    for (size_t s = 0; s < stacks.GetCount(); ++s) {
      CAnimStack* stack = stacks[s];
      if (!stack) continue;
      stack->CleanTrackList();
      auto record = std::make_unique<RetargetStackInfo>();
      record->opacity = stack->GetOpacity();
      record->flags = stack->GetFlags();
      record->name = stack->GetName().GetName();
      const uint32_t count = stack->GetTimeArraySize();
      for (uint32_t i = 0; i < count; ++i) record->keys.push_back(stack->GetTimeArray()[i]);
      if (count) {
        std::vector<std::pair<RetargetNode*, CAnimTrackMRS*>> sources;
        GatherSourceTracks(tree.root.get(), stack, record.get(), sources);
        const CSmartStructRegBase* keyClass = CKeyMRS::SmartStructReg();
        for (auto& [node, track] : sources) {
          std::vector<CMRSKey>& keys = node->keys[record.get()];
          keys.reserve(keys.size() + count);
          const Quatf back = glm::inverse(node->rotationOffset);
          const CAnimTrackBase::KeyList& list = track->GetKeyList();
          for (uint32_t i = 0; i < count; ++i) {
            CMRSKey k;
            const CKeyBase* key = i < list.size() ? list[i].Get() : nullptr;
            if (CAnimTrackMRS::IsKeyOfKind(key, keyClass)) k = static_cast<const CKeyMRS*>(key)->GetMRS();
            k.SetTranslation(back * k.GetTranslation());
            keys.push_back(k);
          }
        }
      }
      auto* owner = dynamic_cast<CAnimation*>(stack->GetParent());
      auto entry = std::find_if(tree.animations.begin(), tree.animations.end(),
                                [owner](const auto& e) { return e.first == owner; });
      if (entry == tree.animations.end()) {
        tree.animations.emplace_back(owner, std::vector<std::unique_ptr<RetargetStackInfo>>());
        entry = tree.animations.end() - 1;
      }
      entry->second.push_back(std::move(record));
    }
  }
}

void BuildTargetAnimations(RetargetHierarchy& tree, CCharacter* target, CDataObject* destination,
                           bool aligned) {
  CAnimation* last = nullptr;
  for (auto& [source, records] : tree.animations) {
    if (!source) continue;
    CCharacter* sourceCharacter = CCharacter::FindCharacter(source);
    CDataObject* sourceFolder = sourceCharacter ? sourceCharacter->GetAnimDummy() : nullptr;
    std::vector<CAtom> folders;
    for (CDataObject* up = source->GetParent(); up && up != sourceFolder; up = up->GetParent())
      folders.push_back(up->GetName());
    CDataObject* current = destination;
    for (auto name = folders.rbegin(); name != folders.rend(); ++name) {
      CDataObject* found = FindNamed(current, *name);
      if (!found) {
        found = CDummy::Create_();
        found->SetParent(current);
        found->SetName(*name);
      }
      current = found;
    }
    CAnimation* animation = CAnimation::Create_();
    animation->SetParent(current);
    SetMemberValue(animation, CDataObject::__Name, source->GetName());
    const size_t n = records.size();
    for (size_t r = 0; r < n; ++r) {
      const RetargetStackInfo& record = *records[r];
      CAnimStack* stack = nullptr;
      int index = 0;
      CAnimStack::CreateMRSStack(stack, index, animation);
      if (!stack) continue;
      stack->SetName(CAtom(record.name));
      stack->GenerateStackColor(unsigned(n - 1 - r));
      stack->TimeArrayResize(uint32_t(record.keys.size()));
      for (uint32_t i = 0; i < record.keys.size(); ++i) stack->TimeArraySet(i, record.keys[i]);
      if (!record.keys.empty()) {
        StepBuild build;
        build.stack = stack;
        build.record = &record;
        build.aligned = aligned;
        PlanNode(build, tree.root.get(), -1, true, Mat4f(1.f), Quatf(1.f, 0.f, 0.f, 0.f), false, false);
        // One open record of changed keys per written track for the whole stack.
        std::map<CAnimTrackMRS*, std::unique_ptr<KeyListAccessor>> accessors;
        for (RetargetStep& step : build.steps) {
          if (step.mode == RetargetStep::Carry || !step.track) continue;
          auto& accessor = accessors[step.track];
          if (!accessor) accessor = std::make_unique<KeyListAccessor>(step.track, CAnimTrackBase::__KeyList);
          step.accessor = accessor.get();
        }
        KeyWalk walk;
        walk.stack = stack;
        walk.record = &record;
        walk.sizeRatio = tree.sizeRatio;
        walk.aligned = aligned;
        std::vector<StepState> state(build.steps.size());
        for (uint32_t j = 0; j < record.keys.size(); ++j) {
          walk.index = j;
          RetargetKeyAt(build.steps, state, walk);
        }
        accessors.clear();
        std::set<CAnimTrackMRS*> touched;
        for (const auto& step : build.steps)
          if (step.mode != RetargetStep::Carry && step.track && step.track->GetKeyCount())
            touched.insert(step.track);
        for (CAnimTrackMRS* track : touched) track->CleanCache();
      }
      SetMemberValue(stack, CAnimStack::__Opacity, record.opacity);
      SetMemberValue(stack, CAnimStack::__Flags, record.flags);
    }
    last = animation;
  }
  if (target) target->SetCurrentAnim(last);
}

// ---- Command ----

void CActionPastePOAN::Execute(const CParamListBase& params, CParamList**) {
  std::vector<CDataObject*>* sources = nullptr;
  std::vector<CDataObject*>* targets = nullptr;
  bool aligned = true, skipStore = true;
  params.ReadParams(4, new CReadParameterDirect<std::vector<CDataObject*>*>(&sources),
                    new CReadParameterDirect<std::vector<CDataObject*>*>(&targets),
                    new CReadParameterDirect<bool>(&aligned), new CReadParameterDirect<bool>(&skipStore));
  PublicExecute(sources, targets, aligned, skipStore, true);
}

void CActionPastePOAN::PublicExecute(const std::vector<CDataObject*>* sources,
                                     const std::vector<CDataObject*>* targets, bool aligned, bool skipStore,
                                     bool makeFolder) {
  static const std::vector<CDataObject*> kNone;
  if (!sources) sources = &kNone;
  if (!targets) targets = &kNone;
  // The table, one entry per source (a later entry of the same source replaces the earlier one).
  std::vector<std::pair<CObject3D*, CObject3D*>> table;
  CCharacter* sourceCharacter = nullptr;
  CCharacter* targetCharacter = nullptr;
  for (size_t i = 0; i < sources->size(); ++i) {
    CObject3D* s = As3D((*sources)[i]);
    CObject3D* t = As3D(targets->at(i));
    if (s && !sourceCharacter) sourceCharacter = s->FindCharacter_Tmp();
    if (t && !targetCharacter) targetCharacter = t->FindCharacter_Tmp();
    if (!s) continue;
    const auto same = std::find_if(table.begin(), table.end(), [s](const auto& e) { return e.first == s; });
    if (same != table.end())
      same->second = t;
    else
      table.emplace_back(s, t);
  }
  if (sources->empty() || !targetCharacter || !sourceCharacter) {
    CLogProgressManager::Get()->PostLogMessage(CLocalString(kTextNoTarget), CLogProgressManager::LogError,
                                               false);
    return;
  }
  // Sources are visited in the order of their character's controllers, so results repeat.
  std::stable_sort(table.begin(), table.end(), [](const auto& x, const auto& y) {
    const auto rank = [](const CObject3D* o) {
      return o->GetControllerIndex() < 0 ? int64_t(INT_MAX) : int64_t(o->GetControllerIndex());
    };
    return rank(x.first) < rank(y.first);
  });

  if (!skipStore) {
    CRetargetingMatching* forward = LastTableFor(sourceCharacter, targetCharacter);
    if (!forward) forward = NewTable(sourceCharacter, targetCharacter);
    forward->Clean();
    for (size_t i = 0; i < sources->size(); ++i) forward->SetMatch(As3D((*sources)[i]), As3D(targets->at(i)));
    if (!LastTableFor(targetCharacter, sourceCharacter)) {
      CRetargetingMatching* reverse = NewTable(targetCharacter, sourceCharacter);
      reverse->Clean();
      for (size_t i = 0; i < sources->size(); ++i)
        if (CObject3D* t = As3D(targets->at(i))) reverse->SetMatch(t, As3D((*sources)[i]));
      reverse->SetNullMatchForUnmatchedObjects();
    }
    if (auto* scene = dynamic_cast<CScene*>(sourceCharacter->GetScene()))
      scene->SetLastPOANCharactersUsed(sourceCharacter, targetCharacter);
    CRetargetingPreferencesManager::Get()
        ->GetPrefNode(sourceCharacter, targetCharacter)
        ->SceneToMatchingFile();
    CRetargetingPreferencesManager::Get()
        ->GetPrefNode(targetCharacter, sourceCharacter)
        ->SceneToMatchingFile();
  }

  RetargetHierarchy h1, h2;
  for (const auto& [s, t] : table) h1.AddObject(s, t);
  for (const auto& [s, t] : table)
    if (t) h2.AddObject(t, s);
  h1.AlignToTarget(h1.Root(), h2.Root(), CMRSKey());
  h1.ComputeSizeRatio();
  CollectSourceKeys(h1, sourceCharacter);

  CDataObject* destination = targetCharacter->GetAnimDummy();
  if (!destination) return;
  if (makeFolder) {
    CDummy* folder = CDummy::Create_();
    folder->SetParent(destination);
    folder->SetName(CAtom(QStringLiteral("Retargeted From ") + sourceCharacter->GetName().GetName()));
    destination = folder;
  }
  BuildTargetAnimations(h1, targetCharacter, destination, aligned);
}
