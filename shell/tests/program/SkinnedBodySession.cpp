/*
 * Prepares a character whose one-triangle body hangs wholly on its first joint, with the second
 * joint selected by a click and the brush settings fixed, so that weight changes start from known
 * numbers. The build must run before any weight is read, because it sets the body and both joint
 * indices.
 */
#include "shell/tests/program/SkinnedBodySession.h"

#include "app/preferences/SkinWorkshopPreferences.h"
#include "mesh/Mesh.h"
#include "mesh/SkinWorkshopInfo.h"
#include "mesh/VertexWeightArray.h"
#include "objectmodel/AccessorBase.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/Scene.h"

#include <gtest/gtest.h>

// A failed ASSERT leaves only this function, so a caller has to check for a fatal failure before
// using the members.
void SkinnedBodySession::BuildSkinnedBody() {
  ASSERT_NE(Open(WriteCharacterDocument("walker.pom", 0)), nullptr);
  CObject3D* hip = Find(JointNames.at(0));
  auto* second = dynamic_cast<CJoint*>(Find(JointNames.at(1)));
  ASSERT_NE(hip, nullptr);
  ASSERT_NE(second, nullptr);
  _walker = CCharacter::FindCharacter(hip);
  ASSERT_NE(_walker, nullptr);
  // Weights name a joint by its index in the character, not by pointer, so both indices are looked
  // up before the skin is written.
  ASSERT_TRUE(_walker->GetJointIndex(static_cast<CJoint*>(hip), _hipIndex));
  ASSERT_TRUE(_walker->GetJointIndex(second, _secondIndex));
  Edit([&] {
    // The corners run counter-clockwise seen from +z, 60 units wide and 50 high.
    _body = AddMesh(_walker, QStringLiteral("Body"),
                    {Vec4f(-30, -10, 0, 1), Vec4f(30, -10, 0, 1), Vec4f(0, 40, 0, 1)}, {{0, 1, 2}});
    _body->SetSkinned(true);
    CVertexWeightArray onHip;
    onHip.WeightArray = {CVertexWeight(_hipIndex, 1.f)};
    // One entry per vertex: three vertices, each with weight 1 on the first joint.
    SetMemberValue(_body, CMesh::__SkinWeightArray, std::vector<CVertexWeightArray>(3, onHip));
    SetMemberValue(_body, CMesh::__RigidSkinWeightArray, std::vector<CVertexWeightArray>(3, onHip));
    SetMemberValue(_body, CMesh::__BindPose, CCharacterPose::BuildPoseFromRefPoseState(_walker));
    SetMemberValue(_walker, CCharacter::__StartMode, false);
    SetMemberValue(_walker, CCharacter::__CurrentPose, static_cast<CCharacterPose*>(nullptr));
    Scene()->SetCurrentCharacter(_walker);
  });
  Frame();
  CSkinWorkshopInfo::GetInfo(Scene())->SetWeightTable({{static_cast<CJoint*>(hip)}, {second}});
  Click(ScreenOf(JointNames.at(1)));
  ASSERT_EQ(Selected(), JointNames.at(1).toStdString());
  CSkinWorkshopPreferences* preferences = CSkinWorkshopPreferences::Find();
  SetMemberValue(preferences, CSkinWorkshopPreferences::__FrontBackPaint, false);
  SetMemberValue(preferences, CSkinWorkshopPreferences::__BrushType, uint8_t{1});
  SetMemberValue(preferences, CSkinWorkshopPreferences::__PaintMode, int32_t{0});
  SetMemberValue(preferences, CSkinWorkshopPreferences::__Value, 0.5f);
  SetMemberValue(preferences, CSkinWorkshopPreferences::__Strength, 1.f);
  SetMemberValue(preferences, CSkinWorkshopPreferences::__RadiusFactor, 0.1f);
}

float SkinnedBodySession::Weight(size_t vertex, uint32_t joint) const {
  // The vertex is not range-checked; this body has 0 to 2. Just after the build, Weight(0,
  // _hipIndex) gives 1.
  return _body->GetSkinWeightArray()[vertex].GetWeight(joint);
}
