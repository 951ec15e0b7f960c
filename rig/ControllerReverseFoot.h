#pragma once

#include "objectmodel/ReferenceArray.h"
#include "rig/ControllerIK.h"

#include <QPoint>
#include <QString>

#include <cstdint>
#include <vector>

class CAnimTrackReverseFoot_VK;
class CKeyReverseFoot;
class CMesh;
class CReverseFootLocator_VK;
struct Transform;

// The foot rig of a leg: an IK chain controller whose chain runs from the leg's root joint (hip)
// down to the ball joint at the base of the toes, with seven locators ("Shoe"): four pivots on the
// sole (heel, left edge, right edge, toe tip) and three markers on the skeleton (toe tip, ball,
// ankle), chained controller -> 0 -> 1 -> ... -> 6. Moving the controller moves the whole sole; the
// roll, twist and bank angles of its keys turn the sole about its pivots, and the leg follows
// through the IK solve. Drawn as a stadium-shaped band around the sole. Animated by a
// CAnimTrackReverseFoot_VK of CKeyReverseFoot keys.
class CControllerReverseFoot : public CControllerIK {
  POM_DATA_OBJECT(CControllerReverseFoot)

 public:
  // The locators of "Shoe", by index.
  enum : unsigned {
    LocatorSoleHeel = 0,
    LocatorSoleLeft = 1,
    LocatorSoleRight = 2,
    LocatorSoleToes = 3,
    LocatorSkeletonToes = 4,
    LocatorSkeletonPlant = 5,
    LocatorSkeletonAnkle = 6,
    LocatorCount = 7,
  };
  // The two passes of the band's drawing: the flat band, then its wall.
  enum ERFCRenderPhase : int { RenderPhaseBand = 0, RenderPhaseWall = 1 };

  static CMemberRefArrayStructAtom<CReverseFootLocator_VK> __Shoe;
  static CMemberStructAtom<Vec4f> __RollAxisToes;
  static CMemberStructAtom<Vec4f> __RollAxisPlant;

  // Named "Reverse Foot Object" (Init renames it), "DecoratorAxis" 2.
  CControllerReverseFoot();
  ~CControllerReverseFoot() override;

  // ---- Members, chain and locators ----
  // The locator name suffix of `index` ("ShoeSoleHeel" ... "ShoeSkeletonAnkle"); any other index
  // gives "ShoeGroupFailedNaming".
  static QString ItemName(int index);
  const CReferenceArray<CReverseFootLocator_VK>& GetShoe() const { return _shoe; }
  // Locator `index` of "Shoe", or null (no such entry).
  CReverseFootLocator_VK* GetLocator(unsigned index) const;
  // The foot's lateral axis in the ball joint's rotation frame (w 0): the axis of the ball roll.
  const Vec4f& GetRollAxisPlant() const { return _rollAxisPlant; }
  // Kept in files for older controllers; nothing reads it.
  const Vec4f& GetRollAxisToes() const { return _rollAxisToes; }
  // Chain indices, recomputed from "JointsString" (N joints: hip 0, knee N - 3, ankle N - 2, ball
  // N - 1) by Init and OnAfterConstructionPublic; N = 4 before.
  uint32_t GetNbJoints() const { return _nbJoints; }
  uint32_t GetHipIndex() const { return _hipIndex; }
  uint32_t GetKneeIndex() const { return _kneeIndex; }
  uint32_t GetAnkleIndex() const { return _ankleIndex; }
  uint32_t GetBallIndex() const { return _ballIndex; }
  // The chain objects at those indices, or null.
  CObject3D* GetHipJoint() const;
  CObject3D* GetKneeJoint() const;
  CObject3D* GetAnkleJoint() const;
  CObject3D* GetBallJoint() const;
  // The controller's reverse-foot track in `stack` targeting it, or null.
  CAnimTrackReverseFoot_VK* GetReverseFootTrack(const CAnimStack* stack) const;

  // ---- Creation ----
  // Sets the controller up on its filled "JointsString" (root to ball; its parent already the
  // character): the chain indices, the name "RF_" + the ball joint's name, the seven locators, the
  // controller on the ground under the ankle facing along the ankle -> ball direction, the sole
  // pivots around it and the skeleton markers on the joints, in the edited pose (and in the
  // reference poses when the character has both a reference and a bind pose), "RollAxisPlant";
  // unless `skipMesh`, the sole fitted to the skinned mesh; then every chain joint and locator is
  // constrained by the controller. A vertical or null ankle -> ball direction keeps the previous
  // "RollAxisPlant" (+X without one).
  void Init(bool skipMesh);
  // When "Shoe" does not hold seven locators, creates them (parented in a chain under the
  // controller, named, typed) and fills "Parents" with the joints above the chain root, nearest
  // first.
  void CreateLocatorsAndReferenceParents();
  // Recomputes the chain indices from "JointsString" when "Shoe" is not empty.
  virtual void OnAfterConstructionPublic();
  void OnAfterConstruction() override;
  // Documents older than 19.3.3.9 give every locator its "Constraint".
  void OnFileLoaded() override;

  // ---- Drawing and picking ----
  void Render() override;
  void RenderPick(unsigned& pickId, const CElementPredicate* predicate) override;
  // The band around the sole, in the render engine's current colour.
  void RenderCommon();
  // The sole's outline on the ground: the centres of its toe and heel half circles, their radius
  // (widened by the drawn size) and the squash of the half circles (below 1 when the sole is shorter
  // than 1.5 widths). Also keeps the sole's heel-to-toe direction for RenderStripTwoPoints.
  void ComputeSoleGeometry(Vec4f& toeCentre, Vec4f& heelCentre, float& radius, float& squash) const;
  // Adds the two vertices of the strip at angle `angle` around `centre` in the plane chosen by
  // `axis` (0 xy, 1 yz, 2 xz): the band (phase 0) or the wall (phase 1). On the ground (axis 2) the
  // angle runs from the sole's left side (0) toward its toes (a quarter turn), whichever way the foot
  // faces; in the other planes from the plane's first axis toward its second.
  void RenderStripTwoPoints(float angle, const Vec4f& centre, float radius, float squash, unsigned char axis,
                            ERFCRenderPhase phase) const;
  // Whether the controller is drawn and picked now, and, for drawing, whether the shown key is
  // locked. `forPick` skips the tests that only drawing makes.
  bool IsShownNow(bool forPick, bool* locked) const;

  // ---- Editing hooks ----
  // Runs the lock command on this controller; true.
  bool OnRButtonDown(unsigned flags, const QPoint& point, unsigned part);
  // 2 (refused) for the ball joint and for the ankle's scale channels (0x1C0); otherwise the IK
  // controller's answer.
  int ConstraintAllowsSpinnerTransform(const CObject3D* object, const CAnimStack* stack, unsigned keyIndex,
                                       unsigned channelMask) const override;
  // Translation, rotation, scale and the four angle channels (0x1FFF).
  void UpdateAvailableTrackMask(uint32_t& channelMask) const override;
  // Pole, roll, twist and bank (channels 9 to 12).
  bool HasAngleChannel(unsigned channel) const override;
  CAnimTrackBase* CreateTrackVirtual(CAnimStack* stack) override;
  // Groups 0, 1 and 2 start with the seven locators; then the IK controller's answer.
  void GetFunctionalObjectsGroup(unsigned group, std::vector<CObject3D*>& out) const override;
  // The controller relative to the ball joint in the base pose.
  Mat4f GetLeafToControllerBaseOffset() const override;
  RGBAi GetColorInSloughToTargetDialog() const override;
  // The chain joints were re-oriented: every reverse-foot track of the controller recomputes its
  // angles, shoe and controller from the leg (0x70).
  void OnReorient() override;
  // The IK controller's answer, else the shoe cache's values for a locator's track.
  bool ComputeConstrainedOverride(CAnimTrackBase* track, std::vector<CMRSKey>& values) override;
  using CControllerIK::InvalidateAll;
  void InvalidateAll(CAnimTrackIK_VK* track) override;
  void SimulateFKOnChainRoot_MixerDialog(CAnimStack* stack) override;
  void SimulateFKAndInvalidateKeylist(CAnimStack* stack) override;
  // Imported keys: the angles and the shoe are taken from the leg at the next update.
  uint32_t POANSetupRequests() const override { return RequestLegToAngles | RequestLegToShoe | 0x80u; }

  // ---- Symmetry, clipboard, mixer ----
  CController3D* CreateSymmetrical(CJoint* root, CJoint* end) override;
  // The IK controller's mirrored controller, then its sole pivots mirrored from this one's.
  CController3D* HandleMirrorSkin(const CMirrorMatch& match) override;
  void CopyInfosToMirror(std::vector<SymmetricalInfo>& infos, CAnimStack* stack, CAnimTrackBase* track,
                         std::vector<Controller3DInfo>& controllerInfos,
                         const std::vector<unsigned>& keyIndices, const CMRSKey& parentReference,
                         const CMRSKey& inverseOwnReference, const CCharacter* character,
                         const CMirrorMatch& match, bool mirror) override;
  void ApplyMirrorSelectedKeysToSymmetricalObject(
      const SymmetricalInfo& info, CAnimStack* stack, CAnimTrackBase* targetTrack,
      const std::vector<Controller3DInfo>& controllerInfos, const std::vector<unsigned>& keyIndices,
      unsigned channelMask, const CMRSKey& targetReferenceLTK, const CMRSKey& targetReference,
      const CMRSKey& inverseTargetParentReference, CObject3D* source) override;
  // Its key copies are of the foot kinds: the controller alone, its leg, its leg at the frame.
  ClipboardKinds GetClipboardKinds() const override { return {3u, 4u, 6u}; }
  void Mixer_ExtraInfo(const MixerElements& elements, ObjectKeyDataElementBase*& out) override;

  // ---- Solving ----
  // The foot angles and the leg kept in step at every key of the controller's reverse-foot track
  // (ControllerReverseFootSolve.cpp). Roll, twist and bank turn the shoe locators about their
  // pivots; the leg follows the shoe by a solve, or the controller and the roll follow the leg.
  //
  // Update requests of the reverse-foot track (track-wide and per key) and the action words of the
  // pass.
  enum : unsigned {
    RequestLegToAngles = 0x10,
    RequestAnglesToShoe = 0x20,
    RequestLegToShoe = 0x40,
    RequestPastedPose = 0x100,
    ActionLegToAngles = 0x10,
    ActionAnglesToShoe = 0x20,
    ActionLegToShoe = 0x40,
    ActionShoeToLeg = 0x80,
  };
  // The scene's foot-angle limits in radians (the scene defaults without a scene).
  struct AngleLimits {
    float bank, twist, rollBack, rollPre, rollToes, rollFull;
  };
  AngleLimits GetAngleLimits() const;
  // Splits a positive roll into the turn about the ball marker and the turn about the toe-tip pivot:
  // the ball turns with the roll up to the pre limit, then hands over linearly to the toe tip, which
  // alone turns from the toes limit on.
  void SolveRoll(float roll, float& ballAngle, float& tipAngle) const;
  // `out` becomes the seven locators' local keys for these angles (clamped to the scene's limits):
  // their rig keys turned about the pivots.
  void AnglesToControllerChain(std::vector<CMRSKey>& out, float roll, float twist, float bank) const;
  // Writes the locators' keys at key `key` from its angles, follows a pending pole-angle change
  // (Flags 0x1000) by swinging the controller about the hip-ankle line, and, unless
  // `keepControllerRecord`, record N from where the ankle marker meets the ankle joint.
  void AnglesToShoe(CAnimStack* stack, unsigned key, bool keepControllerRecord);
  // Takes the key's reference records from the leg and puts the controller back on the ball joint
  // at its stored offset (record N).
  void LegToShoe(CAnimStack* stack, unsigned key);
  // Recomputes the key's roll from the ball joint's turn about "RollAxisPlant".
  void LegToAngles(CAnimStack* stack, unsigned key);
  // Solves the leg to the shoe markers at key `key`, writes the chain joints' keys (all nine
  // channels) and record N from the solved leg.
  void ShoeToLeg(CAnimStack* stack, unsigned key);
  // The leg's local matrices (one per chain joint, root first) that bring the ankle onto the ankle
  // marker by FABRIK, turn the ankle so that the ball lies toward the plant marker and the ball so
  // that the toes point at the toe-tip marker, without twist about that direction. `rootParent` is
  // the character-space transform of the chain root's parent; the markers are character-space
  // matrices of locators 6, 5 and 4.
  void Solve(std::vector<Mat4f>& out, const CKeyReverseFoot& key, const Transform& rootParent,
             const Mat4f& ankleMarker, const Mat4f& plantMarker, const Mat4f& tipMarker);
  // The update pass of the reverse-foot track: per key, from what was written and what is
  // requested, the roll from the leg, the shoe from the angles, the controller from the leg, and
  // then, for every key that needs it, the leg from the shoe.
  void SubUpdate(CAnimTrackMRS* track, bool fromResolve) override;
  // `q` without its twist about `axis` (its swing part, possibly negated); `q` itself when the
  // twist is undefined (a half turn about an axis perpendicular to `axis`).
  static Quatf MinimizeQuat(const Quatf& q, const Vec3f& axis);

  // ---- Sole levelling ----
  // The flat-glue command on key `key` of the controller's reverse-foot track in `stack`. A tilted
  // sole (roll, twist or bank at least 1e-5 away from 0) is glued flat: the three angles become 0,
  // the ball joint's key the identity (its rig pose), and the key asks for the roll and the
  // controller from the leg at the next update (0x50). A glued sole is levelled instead: ten passes
  // of a bank step and a roll step. Nothing without such a track or key.
  void ToggleSoleHorizontal(CAnimStack* stack, unsigned key);
  // One levelling step on key `key`: the bank (`rollStep` false) or the roll (true) turns the sole
  // about the pivot it leans on, by the angle that leaves the controller's character-space rotation
  // closest to a turn about the vertical, clamped so that the angle stays within the scene's limits.
  // The roll step also gives the ball joint's key the ball rotation of the new roll. The update pass
  // then runs at once, re-placing the shoe, the leg and the controller. Nothing when the controller
  // has no rotation (within 1e-5), or without a reverse-foot track or key.
  void ToggleSoleHorizontalInnerIteration(CAnimStack* stack, unsigned key, bool rollStep);

  // ---- Sole fitting ----
  // The character's foot: every skinned mesh under the character (a mesh bound here counts once its
  // smooth skinning has run), in subtree order, with the vertices whose "SkinWeightArray" weight of
  // the ankle or of the ball joint is at least 1e-5 in magnitude. Only meshes with such a vertex are
  // listed. True when one is.
  bool AssociatedGeometry(std::vector<CMesh*>& meshes, std::vector<std::vector<unsigned>>& vertices) const;
  // The four sole pivots (heel, left, right, toes; ground points, w 1) at the extremes of the foot's
  // vertices (`meshes` and their `vertices`) skinned in the reference pose, along the foot's forward
  // and lateral directions from the skeleton markers. `refMode`: the markers' and meshes' reference
  // pose matrices, the character's "CurrentPose" switched to its "RefPose" meanwhile; otherwise
  // their current matrices. The rig pose's first keys of the character's tracks are set to the
  // identity to skin the meshes there, and written back afterwards for every object but the reverse
  // foot's own and the chain root with its ancestors. Outputs untouched without foot vertices.
  void GeometryToLocators(Vec4f& heel, Vec4f& left, Vec4f& right, Vec4f& toes,
                          const std::vector<CMesh*>& meshes,
                          const std::vector<std::vector<unsigned>>& vertices, bool refMode);
  // The foot's ground point under `ankle` (its translation with y 0) and the sole pivots of
  // GeometryToLocators; the other three matrices are not read. False, the outputs untouched, when
  // the character has no foot vertices.
  bool DirectionComputation(const Mat4f& hip, const Mat4f& knee, const Mat4f& ankle, const Mat4f& ball,
                            Vec4f& ground, Vec4f& heel, Vec4f& left, Vec4f& right, Vec4f& toes, bool refMode);
  // Fits the sole to the character's skinned foot: the controller on the ground under the ankle
  // marker facing from heel to toes, the sole pivots on the foot's extremes (identity local
  // rotations), the skeleton markers kept where they were; in the edited pose, and in the reference
  // poses when the character has both a reference and a bind pose. Nothing without foot vertices.
  void SetSoleFromMesh();
  // A rig-pose edit moved a joint above the foot: the skeleton markers go back on the ankle and ball
  // joints of `pose` (unless they are still there within 1e-5), "RollAxisPlant" follows the foot
  // (kept when the ball is straight below the ankle), and the controller is placed so that its
  // locator chain ends on the ball joint.
  void ReceivePoseModificationFromImpactingOtherObject(CCharacterPose* pose) override;

 private:
  // Sets the chain indices from the count of "JointsString".
  void ComputeChainIndices();

  CReferenceArray<CReverseFootLocator_VK> _shoe;
  Vec4f _rollAxisToes{0.f, 0.f, 0.f, 0.f};
  Vec4f _rollAxisPlant{0.f, 0.f, 0.f, 0.f};
  uint32_t _nbJoints = 4;
  uint32_t _hipIndex = 0;
  uint32_t _kneeIndex = 1;
  uint32_t _ankleIndex = 2;
  uint32_t _ballIndex = 3;
  // The sole's heel-to-toe direction on the ground, as ComputeSoleGeometry last found it.
  mutable Vec4f _soleForward{0.f, 0.f, 1.f, 0.f};
};
