/*
 * Builds a character with one animated layer and fills it with keys from a callback. Joints come
 * first, then the layer, then the tracks that tie the two together, and last the key times and
 * values. The returned tracks are in joint order, so index t means the same joint in both.
 */
#include "bench/support/KeyedLayer.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/KeyMRS.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/Scene.h"

namespace benchsupport {

KeyedLayer BuildKeyedLayer(size_t jointCount, uint32_t keys, CMRSKey (*value)(size_t, uint32_t)) {
  CDataObjectContentRegManager::FinalizeAll();
  CMRSKey::BuildAdaptersList();
  KeyedLayer layer;
  layer.root = CFileObject::Create_();
  CScene* scene = CScene::Create_();
  scene->SetParent(layer.root);
  CCharacter* character = CCharacter::Create_();
  character->SetName(CAtom(QStringLiteral("Hero")));
  character->SetParent(scene);
  std::vector<CJoint*> joints;
  for (size_t i = 0; i < jointCount; ++i) {
    CJoint* joint = CJoint::Create_();
    joint->SetName(CAtom(QStringLiteral("Joint%1").arg(i)));
    // Joints 1 and 2 hang under joint 0, 3 and 4 under joint 1, and so on; a parent has a lower
    // index and so exists already.
    joint->SetParent(i == 0 ? static_cast<CDataObject*>(character) : joints[(i - 1) / 2]);
    joints.push_back(joint);
  }
  CAnimation* animation = CAnimation::Create_();
  animation->SetName(CAtom(QStringLiteral("Walk")));
  animation->SetParent(character->GetAnimDummy());
  int index = 0;
  CAnimStack::CreateMRSStack(layer.stack, index, animation);
  for (CJoint* joint : joints) joint->CreateTrack(layer.stack);
  // The tracks follow the time array's size, so this resize must come before the loop that writes
  // their keys.
  layer.stack->TimeArrayResize(keys);
  for (uint32_t k = 0; k < keys; ++k) layer.stack->TimeArraySetKeyTime(k, int32_t(k * 2));
  for (size_t t = 0; t < joints.size(); ++t) {
    auto* track = static_cast<CAnimTrackMRS*>(joints[t]->GetTrack(layer.stack));
    for (uint32_t k = 0; k < keys; ++k) track->GetKeyMRS(k)->MRS() = value(t, k);
    // The values were written in place through MRS(), so the track's cache is cleared once they
    // are all in.
    track->CleanCache();
    layer.tracks.push_back(track);
  }
  CUndoRedoManager::Get()->FinalizeAction(CAtom("New"), 0);
  return layer;
}

}  // namespace benchsupport
