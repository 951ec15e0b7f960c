#pragma once

#include "animation/AnimStackKey.h"
#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"
#include "scene/MRSKey.h"

#include <QString>

#include <map>
#include <memory>
#include <utility>
#include <vector>

class CAnimation;
class CAnimStack;
class CAnimTrackBase;
class CCharacter;
class CDataObject;
class CObject3D;

// One source stack of a retargeting: its opacity, flags, name and time entries.
struct RetargetStackInfo {
  float opacity = 1.f;
  uint32_t flags = 0;
  QString name;
  std::vector<CAnimStackKey> keys;
};

// One node of a retargeting tree. A source tree's node drives its matched target; a chain node
// (no object) stands for a target joint that lies between two matched ones.
struct RetargetNode {
  CObject3D* object = nullptr;
  CObject3D* target = nullptr;
  CMRSKey key;
  Quatf rotationOffset{1.f, 0.f, 0.f, 0.f};
  RetargetNode* parent = nullptr;
  std::vector<std::unique_ptr<RetargetNode>> children;
  std::map<const RetargetStackInfo*, std::vector<CMRSKey>> keys;
  std::map<const RetargetStackInfo*, CAnimTrackBase*> sourceTracks;
  std::map<const RetargetStackInfo*, CAnimTrackBase*> postHandledTracks;
};

// A tree of rig objects, grown so that every object added hangs below the nodes of its ancestors.
class RetargetHierarchy {
 public:
  void AddObject(CObject3D* object, CObject3D* matched);
  // Reshapes the source tree so that between matched nodes it follows the target tree.
  void AlignToTarget(RetargetNode* node, RetargetNode* targetNode, const CMRSKey& accumulated);
  void InsertTargetChain(RetargetNode* node, const CMRSKey& accumulated,
                         const std::vector<RetargetNode*>& path);
  void ComputeSizeRatio();

  RetargetNode* Root() const { return root.get(); }
  RetargetNode* NodeOf(const CObject3D* object) const;
  size_t ChainNodeCount() const;

  std::unique_ptr<RetargetNode> root;
  std::map<const CObject3D*, RetargetNode*> nodeOfObject;
  // Source animations in the order their keys were collected, each with its stacks.
  std::vector<std::pair<CAnimation*, std::vector<std::unique_ptr<RetargetStackInfo>>>> animations;
  float sizeRatio = 1.f;

 private:
  RetargetNode* NewNode(CObject3D* object);
};

// Stores into the source tree the key values of every source object, per stack of every animation
// below the source character's animation folder.
void CollectSourceKeys(RetargetHierarchy& tree, CCharacter* source);
// Creates on the target one animation per source animation in `destination`; the last one built
// becomes the target's current animation.
void BuildTargetAnimations(RetargetHierarchy& tree, CCharacter* target, CDataObject* destination,
                           bool aligned);

// Retargets the animations of one character onto another. Parameters: std::vector<CDataObject*>*
// sources, std::vector<CDataObject*>* targets (the target each source drives, or null), bool
// aligned (the reference poses coincide), bool skipStore (keep the matching out of the scene and
// the match files). Flags 0x08.
class CActionPastePOAN : public CUserAction {
  POM_USER_ACTION(CActionPastePOAN)

 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  // The whole retargeting on the calling thread; `makeFolder` puts the new animations in a folder
  // "Retargeted From <source>" of the target's animation folder. Throws std::out_of_range when
  // `targets` is shorter than `sources`.
  static void PublicExecute(const std::vector<CDataObject*>* sources,
                            const std::vector<CDataObject*>* targets, bool aligned, bool skipStore,
                            bool makeFolder);
};
