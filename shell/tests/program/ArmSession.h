#pragma once
// A program session on the walker with a three-joint left arm on its chest: each arm joint keyed by
// the walk layer, the document saved with the arm and opened again.

#include "shell/tests/program/UserSession.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackMRS.h"
#include "objectmodel/FileObject.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"

#include <glm/gtc/matrix_transform.hpp>

#include <QDir>
#include <QStringList>

// The arm's joints, shoulder first.
inline const QStringList kArm = {"l_Shoulder", "l_Elbow", "l_Hand"};

class ArmSession : public UserSession {
 protected:
  // Opens the walker, adds the arm with each joint at `offsets[i]` in its parent, saves it as
  // "arm.pom" and opens that; returns the arm's character, or null when a step failed.
  CCharacter* OpenArm(const Vec3f (&offsets)[3]) {
    if (!Open(WriteCharacterDocument("walker.pom", 0))) return nullptr;
    CObject3D* chest = Find(JointNames[1]);
    CCharacter* walker = chest ? CCharacter::FindCharacter(chest) : nullptr;
    if (!walker) return nullptr;
    Edit([&] {
      CDataObject* parent = chest;
      for (int i = 0; i < kArm.size(); ++i) {
        CJoint* joint = CJoint::Create_();
        joint->SetName(CAtom(kArm[i]));
        joint->SetParent(parent);
        const Mat4f local = glm::translate(Mat4f(1.f), offsets[i]);
        if (CCharacterPose* pose = walker->FindRefPose()) pose->SetMatrix(joint->GetControllerIndex(), local);
        joint->SetLTM(local);
        if (CAnimStack* layer = WalkLayerOf(walker))
          CAnimTrackMRS::Create_()->SetupAdditionalInfo(layer, joint);
        parent = joint;
      }
    });
    const QString armed = QDir(_folder).filePath(QStringLiteral("arm.pom"));
    if (!Document()->Save(armed, nullptr, false, false) || !Open(armed)) return nullptr;
    return CCharacter::FindCharacter(Find(kArm[0]));
  }
};
