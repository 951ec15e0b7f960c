// Animations of an FBX import, built from the collected keys once the importer is gone: the merged
// reading gives one layer per distinct set of key frames, the layered reading one layer per file
// layer. Keys are stored relative to each object's reference pose.

#include "animation/AnimStack.h"
#include "animation/AnimTrackBase.h"
#include "animation/AnimTrackElementsAccessor.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/KeyMRS.h"
#include "app/services/LogProgressManager.h"
#include "blendshapes/AnimTrackBlendshape.h"
#include "blendshapes/BlendshapeController.h"
#include "blendshapes/KeyBlendshape.h"
#include "exchange/FBXImportCallback.h"
#include "exchange/FbxImportHooks.h"
#include "exchange/FbxImportMath.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/Dummy.h"
#include "scene/CameraAnimated.h"
#include "scene/Character.h"
#include "scene/Controller3D.h"
#include "scene/Joint.h"
#include "scene/Object3D.h"
#include "scene/Scene.h"

#include <QStringList>

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <climits>

namespace {

using KeyListAccessor = CArrayAccessorTrackElements<CSmartPointer<CKeyBase>>;
using Keys = FBXAnimImport::Keys;

// Layers whose keys span more frames than this are not kept.
constexpr int64_t kMaxFrameSpan = 1000000;

const QString& OverLongText() {
  static const QString text = QStringLiteral(
      "Layer %1 would lead to an animation containing more than %2 frames, which is not supported => We "
      "shortened the animation by deleting this layer");
  return text;
}

const QString& UnsupportedKeysText() {
  static const QString text = QStringLiteral(
      "Import / Some objects other than joints are keyframed in your imported file. Pomelia only supports "
      "keyframes on joints for the moment. So Pomelia will not import them.");
  return text;
}

bool IsCamera(const CObject3D* object) {
  return dynamic_cast<const CCameraAnimated*>(object) != nullptr;
}

// A camera's look-at target: a look-at controller whose chain starts at an animated camera.
bool IsCameraTarget(const CObject3D* object) {
  if (!object->IsLookAtTarget()) return false;
  const auto* controller = dynamic_cast<const CController3D*>(object);
  return controller && IsCamera(controller->GetChainRootObject());
}

// The camera's target when its constraint is one.
CObject3D* CameraTargetOf(const CObject3D* camera) {
  CController3D* constraint = camera->GetConstraint();
  return constraint && IsCameraTarget(constraint) ? constraint : nullptr;
}

// The file's cameras look along their X axis, the application's along -Z: a camera's rotation keys
// take the same turn as its imported transform.
Quatf KeyRotation(bool camera, float x, float y, float z) {
  static const Vec3f turn(0.f, -90.f, 0.f);
  const Mat4f m =
      fbximport::ComposeLocalMatrix(Vec3f(0.f), Vec3f(x, y, z), Vec3f(1.f), camera ? &turn : nullptr);
  return glm::normalize(glm::quat_cast(glm::mat3(m)));
}

Quatf PlainRotation(float x, float y, float z) {
  return glm::normalize(
      glm::quat_cast(glm::mat3(fbximport::ComposeLocalMatrix(Vec3f(0.f), Vec3f(x, y, z), Vec3f(1.f)))));
}

// One float channel of a move/rotate/scale value, by its bit.
float* Channel(CMRSKey& key, unsigned bit) {
  switch (bit) {
    case TrackTypeMRS::TranslateX:
      return &key.translationX;
    case TrackTypeMRS::TranslateY:
      return &key.translationY;
    case TrackTypeMRS::TranslateZ:
      return &key.translationZ;
    case TrackTypeMRS::ScaleX:
      return &key.scaleX;
    case TrackTypeMRS::ScaleY:
      return &key.scaleY;
    case TrackTypeMRS::ScaleZ:
      return &key.scaleZ;
    default:
      return nullptr;
  }
}

// `value` of channel `bit` made relative to the reference value: an offset for translation, a ratio
// for scale.
float Relative(unsigned bit, float value, const CMRSKey& reference) {
  CMRSKey& ref = const_cast<CMRSKey&>(reference);
  const float base = *Channel(ref, bit);
  if (bit & TrackTypeMRS::TranslateXYZ) return value - base;
  return base != 0.f ? value / base : value;
}

// The key that, applied after `reference`, gives `value`: translation offset, rotation following
// the reference rotation, scale ratio.
CMRSKey RelativeKey(const CMRSKey& value, const CMRSKey& reference) {
  CMRSKey out;
  out.SetTranslation(value.GetTranslation() - reference.GetTranslation());
  out.rotation = glm::inverse(reference.rotation) * value.rotation;
  const Vec3f base = reference.GetScale();
  const Vec3f scale = value.GetScale();
  out.SetScale(Vec3f(base.x != 0.f ? scale.x / base.x : scale.x, base.y != 0.f ? scale.y / base.y : scale.y,
                     base.z != 0.f ? scale.z / base.z : scale.z));
  return out;
}

void Post(const QString& text, CLogProgressManager::ELogMode mode, bool queued) {
  CLogProgressManager::Get()->PostLogMessage(text, mode, queued);
}

}  // namespace

int32_t CFBXImportCallback::Frame(float seconds) const {
  return fbxanim::FrameOfTime(seconds, _frameLength);
}

// ---- Split per character ----

void CFBXImportCallback::ParseLayers(std::vector<FBXAnimImport>& in, std::vector<FBXAnimImport>& out) {
  for (FBXAnimImport& source : in) {
    // The tracks move to their character's group: a file of thousands of keys per channel is not
    // copied on the way.
    std::map<CCharacter*, FBXAnimImport::TrackMap> groups;
    FBXAnimImport::TrackMap& tracks = source.GetTracks();
    while (!tracks.empty()) {
      auto node = tracks.extract(tracks.begin());
      auto* object = static_cast<CObject3D*>(node.key());
      groups[object ? CCharacter::FindCharacter(object) : nullptr].insert(std::move(node));
    }
    for (auto& [character, group] : groups) {
      // The source's name, opacity and blend, without its (moved) tracks.
      FBXAnimImport part(source);
      part.GetTracks() = std::move(group);
      out.push_back(std::move(part));
    }
  }
}

void CFBXImportCallback::ParseAnims() {
  std::vector<FBXAnimImport> split;
  ParseLayers(_anims, split);
  _anims = std::move(split);
}

void CFBXImportCallback::ParseLayeredAnims() {
  for (FBXAnimLayeredAnimImport& animation : _layeredAnims) {
    std::vector<FBXAnimImport> split;
    ParseLayers(animation.layers, split);
    animation.layers = std::move(split);
  }
}

// ---- Shared steps ----

CAnimation* CFBXImportCallback::CreateAnimationFor(CCharacter* character, const QString& path) {
  CDataObject* folder = character->GetAnimDummy();
  if (!folder) return nullptr;
  const QStringList pieces = path.split(QLatin1Char('/'));
  for (int i = 0; i + 1 < pieces.size(); ++i) {
    const CAtom name(pieces[i]);
    CDataObject* found = nullptr;
    for (CDataObject* child : folder->GetChildren())
      if (child->IsKindOf(CDummy::ClassReg()) && child->GetName() == name) {
        found = child;
        break;
      }
    if (!found) {
      found = CDummy::Create_();
      found->SetParent(folder);
      SetMemberValue(found, CDataObject::__Name, name);
    }
    folder = found;
  }
  CAnimation* animation = CAnimation::Create_();
  animation->SetParent(folder);
  // Written after parenting, which would make the name unique: files keep their names.
  SetMemberValue(animation, CDataObject::__Name, CAtom(pieces.back()));
  character->SetCurrentAnim(animation);
  return animation;
}

void CFBXImportCallback::KeyFrames(const Keys& keys, std::vector<int32_t>& frames) const {
  frames.clear();
  frames.reserve(keys.size());
  for (const auto& key : keys) frames.push_back(Frame(key.first));
}

void CFBXImportCallback::FindInStackerConfMap(StackerConfMap::iterator& found, FrameSet& frames,
                                              const std::vector<int32_t>& keyFrames, StackerConfMap& conf) const {
  frames.clear();
  frames.reserve(keyFrames.size());
  // Keys come in time order and a later time never falls on an earlier frame, so the frames arrive
  // ascending; keys sharing a frame give it once.
  for (const int32_t frame : keyFrames) {
    if (frames.empty() || frame > frames.back()) {
      frames.push_back(frame);
    } else if (frame < frames.back()) {
      frames.insert(std::upper_bound(frames.begin(), frames.end(), frame), frame);
      frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
    }
  }
  found = conf.find(frames);
}

CFBXImportCallback::AnimStackInfo& CFBXImportCallback::FindOrCreateStack(CAnimation* animation,
                                                                         const FrameSet& frames,
                                                                         StackerConfMap& conf) {
  auto it = conf.find(frames);
  if (it != conf.end()) return it->second;
  AnimStackInfo& info = conf[frames];
  int index = 0;
  CAnimStack::CreateMRSStack(info.stack, index, animation);
  if (info.stack) {
    info.stack->TimeArrayAddKey(0, static_cast<uint32_t>(frames.size()));
    if (int64_t(*frames.rbegin()) - int64_t(*frames.begin()) > kMaxFrameSpan)
      _overLongStacks.insert(info.stack);
  }
  return info;
}

CAnimTrackBase* CFBXImportCallback::CreateTrackIfNonExistent(CAnimStack* stack, CObject3D* object,
                                                             unsigned bits) {
  stack->CleanTrackList();
  CAnimTrackBase* track = object->GetTrack(stack);
  if (track) {
    if ((track->GetChannelMask() | bits) != track->GetChannelMask())
      SetMemberValue(track, CAnimTrackBase::__ChannelMask, track->GetChannelMask() | bits);
    return track;
  }
  track = object->CreateTrack(stack);
  stack->CleanTrackList();
  if (track) SetMemberValue(track, CAnimTrackBase::__ChannelMask, bits);
  return track;
}

// ---- Merged layers ----

void CFBXImportCallback::CreateTrackWithAutomaticLayer(CAnimation* animation, CObject3D* object,
                                                       const Keys& keys, unsigned bits,
                                                       StackerConfMap& conf) {
  if (keys.empty()) return;
  StackerConfMap::iterator found;
  FrameSet frames;
  std::vector<int32_t> keyFrames;
  KeyFrames(keys, keyFrames);
  FindInStackerConfMap(found, frames, keyFrames, conf);
  AnimStackInfo& info = found != conf.end() ? found->second : FindOrCreateStack(animation, frames, conf);
  if (!info.stack) return;
  info.objects[object] |= bits;
  CAnimTrackBase* track = CreateTrackIfNonExistent(info.stack, object, bits);
  if (!track) return;

  if (bits == CCameraAnimated::FOVChannelBit) {
    auto* camera = dynamic_cast<CCameraAnimated*>(object);
    if (!camera) return;
    uint32_t c = 0;
    bool any = false;
    int32_t last = 0;
    auto frame = keyFrames.begin();
    for (const auto& [time, value] : keys) {
      if (any && *frame == last) {
        ++frame;
        continue;
      }
      any = true;
      last = *frame++;
      camera->SetFOVValue(CCameraAnimated::FOVChannel, info.stack, c++, value);
    }
    return;
  }

  auto* mrs = dynamic_cast<CAnimTrackMRS*>(track);
  auto* shapes = mrs ? nullptr : dynamic_cast<CAnimTrackBlendshape*>(track);
  if (!mrs && !shapes) return;
  const CMRSKey reference = mrs ? object->GetRefPoseLTK() : CMRSKey();
  const CBlendshapeController* controller = shapes ? shapes->GetController() : nullptr;
  {
    KeyListAccessor accessor(track, CAnimTrackBase::__KeyList);
    uint32_t c = 0;
    bool any = false;
    int32_t last = 0;
    auto frame = keyFrames.begin();
    for (const auto& [time, value] : keys) {
      if (any && *frame == last) {
        ++frame;
        continue;
      }
      any = true;
      last = *frame++;
      if (c >= track->GetKeyCount()) break;
      accessor.MarkElement(c);
      if (mrs) {
        CKeyMRS* key = mrs->GetKeyMRS(c);
        if (key) {
          CMRSKey v = key->GetMRS();
          if (float* channel = Channel(v, bits)) *channel = Relative(bits, value, reference);
          key->SetMRS(v);
        }
      } else if (CKeyBlendshape* key = shapes->GetKeyBlendshape(c)) {
        key->SetValueFromTrackType(bits, value, controller);
      }
      ++c;
    }
  }
  track->CleanCache();
}

void CFBXImportCallback::CreateRotateTrackWithAutomaticLayer(CAnimation* animation, CObject3D* object,
                                                             const Keys& x, const Keys& y, const Keys& z,
                                                             StackerConfMap& conf) {
  if (x.empty()) return;
  FrameSet frames;
  std::vector<Quatf> rotations;
  std::vector<int32_t> yFrames, zFrames;
  KeyFrames(y, yFrames);
  KeyFrames(z, zFrames);
  const bool camera = IsCamera(object);
  size_t yi = 0, zi = 0;
  bool used = false;
  int32_t lastUsed = 0;
  for (const auto& [time, angle] : x) {
    const int32_t frame = Frame(time);
    while (yi < yFrames.size() && yFrames[yi] < frame) ++yi;
    while (zi < zFrames.size() && zFrames[zi] < frame) ++zi;
    if (yi == yFrames.size() || zi == zFrames.size()) break;
    if (yFrames[yi] != frame || zFrames[zi] != frame) continue;
    if (used && frame == lastUsed) continue;
    used = true;
    lastUsed = frame;
    // Ascending: x's keys come in time order and a frame already used is skipped.
    frames.push_back(frame);
    rotations.push_back(KeyRotation(camera, angle, (y.begin() + yi)->second, (z.begin() + zi)->second));
    ++yi;
    ++zi;
  }
  if (!used) return;
  AnimStackInfo& info = FindOrCreateStack(animation, frames, conf);
  if (!info.stack) return;
  info.objects[object] |= TrackTypeMRS::RotateXYZ;
  auto* mrs =
      dynamic_cast<CAnimTrackMRS*>(CreateTrackIfNonExistent(info.stack, object, TrackTypeMRS::RotateXYZ));
  if (!mrs) return;
  const Quatf inverse = glm::inverse(object->GetRefPoseLTK().rotation);
  {
    KeyListAccessor accessor(mrs, CAnimTrackBase::__KeyList);
    for (uint32_t i = 0; i < rotations.size() && i < mrs->GetKeyCount(); ++i) {
      accessor.MarkElement(i);
      CKeyMRS* key = mrs->GetKeyMRS(i);
      if (!key) continue;
      CMRSKey v = key->GetMRS();
      v.rotation = inverse * rotations[i];
      key->SetMRS(v);
    }
  }
  mrs->CleanCache();
}

void CFBXImportCallback::CreateTracksOnLayersWhereTargetIsAnimated(CAnimation*, CObject3D* dependent,
                                                                   CObject3D* source,
                                                                   const FBXAnimImport::Tracks& sourceTracks,
                                                                   StackerConfMap& conf) {
  if (!dependent || !source) return;
  static const unsigned channels[] = {FBXAnimImport::TransX, FBXAnimImport::TransY, FBXAnimImport::TransZ,
                                      FBXAnimImport::ScaleX, FBXAnimImport::ScaleY, FBXAnimImport::ScaleZ};
  for (unsigned channel : channels) {
    const Keys& keys = sourceTracks[channel];
    if (keys.empty()) continue;
    StackerConfMap::iterator found;
    FrameSet frames;
    std::vector<int32_t> keyFrames;
    KeyFrames(keys, keyFrames);
    FindInStackerConfMap(found, frames, keyFrames, conf);
    if (found == conf.end() || !found->second.stack) continue;
    CAnimStack* stack = found->second.stack;
    stack->CleanTrackList();
    if (source->GetTrack(stack) && !dependent->GetTrack(stack)) {
      dependent->CreateTrack(stack);
      stack->CleanTrackList();
    }
    if (CAnimTrackBase* track = dependent->GetTrack(stack))
      if (FbxImportHooks().processImportedTrack) FbxImportHooks().processImportedTrack(dependent, track);
  }
}

int32_t CFBXImportCallback::FinishAnimation(StackerConfMap& conf) {
  int32_t first = INT32_MAX;
  unsigned colour = 0;
  for (auto& [frames, info] : conf) {
    CAnimStack* stack = info.stack;
    if (!stack || _overLongStacks.count(stack) || frames.empty()) continue;
    {
      CArrayAccessor<CAnimStackKey> times(stack, CAnimStack::__TimeArray);
      uint32_t i = 0;
      for (int32_t frame : frames)
        if (i < times.Array().size()) times.Array()[i++].Time = frame;
      // The closing entry follows the last key, so that the times stay ascending.
      if (i < times.Array().size()) times.Array()[i].Time = *frames.rbegin() + 1;
    }
    first = std::min(first, *frames.begin());
    CObject3D* named = info.objects.empty() ? nullptr : info.objects.begin()->first;
    while (named) {
      auto* parent = dynamic_cast<CObject3D*>(named->GetParent());
      if (!parent || !info.objects.count(parent)) break;
      named = parent;
    }
    if (named) SetMemberValue(stack, CDataObject::__Name, named->GetName());
    stack->GenerateStackColor(colour++);
  }
  return first;
}

void CFBXImportCallback::ReportAnimationFaults(bool queued) {
  for (CAnimStack* stack : _overLongStacks) {
    Post(OverLongText().arg(stack->GetName().GetName()).arg(kMaxFrameSpan),
         queued ? CLogProgressManager::LogError : CLogProgressManager::LogWarning, queued);
    stack->Erase();
  }
  _overLongStacks.clear();
  if (_unsupportedKeys)
    Post(UnsupportedKeysText(), queued ? CLogProgressManager::LogError : CLogProgressManager::LogWarning,
         queued);
  _unsupportedKeys = false;
}

void CFBXImportCallback::CreateAnimsMergeLayers() {
  ParseAnims();
  const size_t count = _anims.size();
  size_t built = 0;
  for (const FBXAnimImport& collector : _anims) {
    if (!collector.HasKeys()) continue;
    auto* firstObject = static_cast<CObject3D*>(collector.GetTracks().begin()->first);
    CCharacter* character = firstObject ? firstObject->FindCharacter_Tmp() : nullptr;
    if (!character) continue;
    CAnimation* animation = CreateAnimationFor(character, collector.GetName());
    if (!animation) continue;
    StackerConfMap conf;
    for (const auto& [handle, tracks] : collector.GetTracks()) {
      auto* object = static_cast<CObject3D*>(handle);
      if (!object) continue;
      const bool camera = IsCamera(object);
      const bool target = !camera && IsCameraTarget(object);
      if (camera || target || object->IsKindOf(CJoint::ClassReg())) {
        CreateTrackWithAutomaticLayer(animation, object, tracks[FBXAnimImport::TransX],
                                      TrackTypeMRS::TranslateX, conf);
        CreateTrackWithAutomaticLayer(animation, object, tracks[FBXAnimImport::TransY],
                                      TrackTypeMRS::TranslateY, conf);
        CreateTrackWithAutomaticLayer(animation, object, tracks[FBXAnimImport::TransZ],
                                      TrackTypeMRS::TranslateZ, conf);
        CreateRotateTrackWithAutomaticLayer(animation, object, tracks[FBXAnimImport::RotX],
                                            tracks[FBXAnimImport::RotY], tracks[FBXAnimImport::RotZ], conf);
        CreateTrackWithAutomaticLayer(animation, object, tracks[FBXAnimImport::ScaleX], TrackTypeMRS::ScaleX,
                                      conf);
        CreateTrackWithAutomaticLayer(animation, object, tracks[FBXAnimImport::ScaleY], TrackTypeMRS::ScaleY,
                                      conf);
        CreateTrackWithAutomaticLayer(animation, object, tracks[FBXAnimImport::ScaleZ], TrackTypeMRS::ScaleZ,
                                      conf);
        if (camera) {
          CreateTrackWithAutomaticLayer(animation, object, tracks[FBXAnimImport::FieldOfView],
                                        CCameraAnimated::FOVChannelBit, conf);
          if (CObject3D* cameraTarget = CameraTargetOf(object)) {
            CreateTracksOnLayersWhereTargetIsAnimated(animation, cameraTarget, object, tracks, conf);
            auto* chain = dynamic_cast<CController3D*>(cameraTarget);
            CreateTracksOnLayersWhereTargetIsAnimated(animation, chain ? chain->GetChainEndObject() : nullptr,
                                                      object, tracks, conf);
          }
        } else if (target) {
          auto* chain = static_cast<CController3D*>(object);
          CreateTracksOnLayersWhereTargetIsAnimated(animation, chain->GetChainRootObject(), object, tracks,
                                                    conf);
          CreateTracksOnLayersWhereTargetIsAnimated(animation, chain->GetChainEndObject(), object, tracks,
                                                    conf);
        }
      } else if (object->IsKindOf(CBlendshapeController::ClassReg())) {
        CreateTrackWithAutomaticLayer(animation, object, tracks[FBXAnimImport::ShapeWeight],
                                      CKeyBlendshape::VerticalBit, conf);
      } else {
        _unsupportedKeys = true;
      }
    }
    const int32_t first = FinishAnimation(conf);
    if (first != INT32_MAX)
      if (auto* scene = dynamic_cast<CScene*>(_scene)) scene->SetCurrentTimeOnTimeLine(first);
    UpdateProgress(100.f * static_cast<float>(built + 1) / static_cast<float>(count), QString());
    ++built;
  }
  ReportAnimationFaults(true);
}

// ---- Layered collections ----

void CFBXImportCallback::CreateTrackInStack(CAnimStack* stack, CObject3D* object, const Keys& keys,
                                            unsigned bits, LayerKeyTable& table) {
  if (keys.empty()) return;
  CreateTrackIfNonExistent(stack, object, bits);
  for (const auto& [time, value] : keys)
    if (float* channel = Channel(table[Frame(time)][object], bits)) *channel = value;
}

void CFBXImportCallback::CreateRotateTrackInStack(CAnimStack* stack, CObject3D* object, const Keys& x,
                                                  const Keys& y, const Keys& z, LayerKeyTable& table) {
  if (x.empty() && y.empty() && z.empty()) return;
  std::map<int32_t, Vec3f> angles;
  const Keys* maps[3] = {&x, &y, &z};
  for (int axis = 0; axis < 3; ++axis)
    for (const auto& [time, value] : *maps[axis]) angles[Frame(time)][axis] = value;
  for (const auto& [frame, a] : angles) table[frame][object].rotation = PlainRotation(a.x, a.y, a.z);
  CreateTrackIfNonExistent(stack, object, TrackTypeMRS::RotateXYZ);
}

void CFBXImportCallback::PopulateTracks(CAnimStack* stack, CObject3D* object, const LayerKeyTable& table,
                                        bool relative) {
  stack->CleanTrackList();
  auto* mrs = dynamic_cast<CAnimTrackMRS*>(object->GetTrack(stack));
  if (!mrs) return;
  const CMRSKey reference = object->GetRefPoseLTK();
  {
    KeyListAccessor accessor(mrs, CAnimTrackBase::__KeyList);
    uint32_t i = 0;
    for (const auto& [frame, values] : table) {
      if (i >= mrs->GetKeyCount()) break;
      const auto it = values.find(object);
      CMRSKey value = it != values.end() ? it->second : CMRSKey();
      if (relative) value = RelativeKey(value, reference);
      accessor.MarkElement(i);
      if (CKeyMRS* key = mrs->GetKeyMRS(i)) key->SetMRS(value);
      ++i;
    }
  }
  mrs->CleanCache();
}

void CFBXImportCallback::CreateAnimsWithLayers() {
  ParseLayeredAnims();
  const size_t count = _layeredAnims.size();
  size_t handled = 0;
  for (const FBXAnimLayeredAnimImport& collection : _layeredAnims) {
    const size_t k = handled++;
    if (collection.layers.empty() || !collection.layers.front().HasKeys()) continue;
    auto* firstObject = static_cast<CObject3D*>(collection.layers.front().GetTracks().begin()->first);
    CCharacter* character = firstObject ? firstObject->FindCharacter_Tmp() : nullptr;
    if (!character) continue;
    CAnimation* animation = CreateAnimationFor(character, collection.name);
    if (!animation) continue;
    int32_t first = INT32_MAX;
    for (size_t i = collection.layers.size(); i-- > 0;) {
      const FBXAnimImport& layer = collection.layers[i];
      CAnimStack* stack = nullptr;
      int index = 0;
      CAnimStack::CreateMRSStack(stack, index, animation);
      if (!stack) continue;
      SetMemberValue(stack, CDataObject::__Name, CAtom(layer.GetName()));
      SetMemberValue(stack, CAnimStack::__Opacity, layer.GetOpacity());
      if (layer.IsAdditive()) stack->ModifyFlags(CAnimStack::FlagAdditive, 0);
      if (!layer.HasKeys()) continue;
      LayerKeyTable table;
      std::vector<CObject3D*> joints;
      for (const auto& [handle, tracks] : layer.GetTracks()) {
        auto* object = static_cast<CObject3D*>(handle);
        if (!object) continue;
        const bool camera = IsCamera(object);
        if (!camera && !object->IsKindOf(CJoint::ClassReg())) {
          _unsupportedKeys = true;
          continue;
        }
        if (!camera) joints.push_back(object);
        CreateTrackInStack(stack, object, tracks[FBXAnimImport::TransX], TrackTypeMRS::TranslateX, table);
        CreateTrackInStack(stack, object, tracks[FBXAnimImport::TransY], TrackTypeMRS::TranslateY, table);
        CreateTrackInStack(stack, object, tracks[FBXAnimImport::TransZ], TrackTypeMRS::TranslateZ, table);
        CreateRotateTrackInStack(stack, object, tracks[FBXAnimImport::RotX], tracks[FBXAnimImport::RotY],
                                 tracks[FBXAnimImport::RotZ], table);
        CreateTrackInStack(stack, object, tracks[FBXAnimImport::ScaleX], TrackTypeMRS::ScaleX, table);
        CreateTrackInStack(stack, object, tracks[FBXAnimImport::ScaleY], TrackTypeMRS::ScaleY, table);
        CreateTrackInStack(stack, object, tracks[FBXAnimImport::ScaleZ], TrackTypeMRS::ScaleZ, table);
        if (camera && !tracks[FBXAnimImport::FieldOfView].empty())
          CreateTrackIfNonExistent(stack, object, CCameraAnimated::FOVChannelBit);
      }
      if (table.empty()) continue;
      stack->TimeArrayAddKey(0, static_cast<uint32_t>(table.size()));
      {
        CArrayAccessor<CAnimStackKey> times(stack, CAnimStack::__TimeArray);
        uint32_t t = 0;
        for (const auto& entry : table)
          if (t < times.Array().size()) times.Array()[t++].Time = entry.first;
        if (t < times.Array().size()) times.Array()[t].Time = table.rbegin()->first + 1;
      }
      if (int64_t(table.rbegin()->first) - int64_t(table.begin()->first) > kMaxFrameSpan) {
        _overLongStacks.insert(stack);
        continue;
      }
      first = std::min(first, table.begin()->first);
      const bool relative = i == 0 || !layer.IsAdditive();
      for (CObject3D* joint : joints) PopulateTracks(stack, joint, table, relative);
    }
    if (first != INT32_MAX)
      if (auto* scene = dynamic_cast<CScene*>(_scene)) scene->SetCurrentTimeOnTimeLine(first);
    UpdateProgress(100.f * static_cast<float>(k + 1) / static_cast<float>(count), QString());
  }
  ReportAnimationFaults(false);
}
