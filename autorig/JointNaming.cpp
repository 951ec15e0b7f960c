/*
 * Builds the table of joint name patterns for a naming type and body side, and composes finger
 * joint names from it. GenerateJointsNames keeps one order of slots for its three types, so a slot
 * can be addressed by index. GetFingerJointName then joins a finger slot, a tip slot where needed
 * and a phalanx slot, with Fill putting in the numbers. Limb entries already carry the side, while
 * finger entries leave it out because it has to come last.
 */
#include "autorig/JointNaming.h"

#include "autorig/AutoRiggerPreferences.h"

namespace {

// An index past the table gives a null string. An entry without a marker skips arg, which in Qt
// warns when it finds nothing to replace: "0%1" with 2 gives "02", while "Distal" stays as it is.
QString Fill(const std::vector<QString>& names, size_t index, int number) {
  if (index >= names.size()) return QString();
  const QString& entry = names[index];
  return entry.contains(QLatin1String("%1")) ? entry.arg(number) : entry;
}

}  // namespace

void CActionAutoRigger::GenerateJointsNames(std::vector<QString>& names, int type, SkeletonSide side) {
  // Entries already in the vector survive this resize, so an unknown type or an absent preferences
  // node leaves them in place, with null strings in any added slots.
  names.resize(NameTableSize);
  const QString suffix = side == SideRight ? QStringLiteral("_R") : QStringLiteral("_L");
  if (type == UE4Skeleton) {
    // Each of the three lists has 25 entries in the same order, and the assignment also sets the
    // vector's length, so an entry dropped from one list would shift its later slots.
    names = {QStringLiteral("root"),
             QStringLiteral("pelvis"),
             QStringLiteral("spine_0%1"),
             QStringLiteral("neck_01"),
             QStringLiteral("head"),
             QStringLiteral("clavicle") + suffix,
             QStringLiteral("upperArm") + suffix,
             QStringLiteral("lowerArm") + suffix,
             QStringLiteral("hand") + suffix,
             QStringLiteral("thigh") + suffix,
             QStringLiteral("calf") + suffix,
             QStringLiteral("foot") + suffix,
             QStringLiteral("ball") + suffix,
             QStringLiteral("thumb"),
             QStringLiteral("index"),
             QStringLiteral("middle"),
             QStringLiteral("ring"),
             QStringLiteral("pinky"),
             QStringLiteral("finger_0%1"),
             QStringLiteral("spine_0%1"),
             QStringLiteral("spine_0%1"),
             QStringLiteral("0%1"),
             QStringLiteral("0%1"),
             QStringLiteral("0%1"),
             QStringLiteral("tip")};
  } else if (type == UnitySkeleton) {
    names = {QStringLiteral("Root"),
             QStringLiteral("Hips"),
             QStringLiteral("UpperChest"),
             QStringLiteral("Neck"),
             QStringLiteral("Head"),
             QStringLiteral("Shoulder") + suffix,
             QStringLiteral("UpperArm") + suffix,
             QStringLiteral("LowerArm") + suffix,
             QStringLiteral("Hand") + suffix,
             QStringLiteral("UpperLeg") + suffix,
             QStringLiteral("LowerLeg") + suffix,
             QStringLiteral("Foot") + suffix,
             QStringLiteral("Toes") + suffix,
             QStringLiteral("Thumb"),
             QStringLiteral("Index"),
             QStringLiteral("Middle"),
             QStringLiteral("Ring"),
             QStringLiteral("Little"),
             QStringLiteral("Finger_0%1"),
             QStringLiteral("Spine"),
             QStringLiteral("Chest"),
             QStringLiteral("Proximal"),
             QStringLiteral("Intermediate"),
             QStringLiteral("Distal"),
             QStringLiteral("Tip")};
  } else if (type == CustomSkeleton) {
    CAutoRiggerPreferences* preferences = CAutoRiggerPreferences::Find();
    if (!preferences) return;
    using P = CAutoRiggerPreferences;
    const auto name = [&](P::EName n) { return preferences->GetName(n); };
    // The extra finger's stored name has no number of its own, so one is appended as a pattern:
    // the default "Extra" yields "Extra_06" for finger 5.
    names = {name(P::RootName),
             name(P::HipsName),
             name(P::LastSpineName),
             name(P::NeckName),
             name(P::HeadName),
             name(P::ShoulderName) + suffix,
             name(P::UpperArmName) + suffix,
             name(P::LowerArmName) + suffix,
             name(P::HandName) + suffix,
             name(P::UpperLegName) + suffix,
             name(P::LowerLegName) + suffix,
             name(P::FootName) + suffix,
             name(P::ToeName) + suffix,
             name(P::FingerThumbName),
             name(P::FingerIndexName),
             name(P::FingerMiddleName),
             name(P::FingerRingName),
             name(P::FingerLittleName),
             name(P::FingerExtraName) + QStringLiteral("_0%1"),
             name(P::SpineName),
             name(P::BeforeLastSpineName),
             QStringLiteral("0%1"),
             QStringLiteral("0%1"),
             QStringLiteral("0%1"),
             name(P::FingerTipName)};
  }
}

QString CActionAutoRigger::GetFingerJointName(const std::vector<QString>& names, int finger, int phalanx,
                                              int count, SkeletonSide side) {
  // Fingers 0 to 4 have their own slots from the thumb on, and a negative one falls back to the
  // thumb's. From 5 up they share the numbered pattern.
  QString name = finger < 5 ? Fill(names, size_t(ThumbIndex + (finger < 0 ? 0 : finger)), finger + 1)
                            : Fill(names, ExtraFingerIndex, finger + 1);
  if (phalanx == count) name += QLatin1Char('_') + Fill(names, TipIndex, phalanx + 1);
  name += QLatin1Char('_');
  // The last phalanx is tested first, so the joint of a one-joint finger takes the last pattern,
  // not the first. For a right UE4Skeleton thumb with a count of 3, phalanges 0 to 2 give
  // "thumb_01_R", "thumb_02_R" and "thumb_03_R", and phalanx 3, the tip, gives "thumb_tip_04_R".
  if (phalanx == count - 1)
    name += Fill(names, LastPhalanxIndex, phalanx + 1);
  else if (phalanx != 0)
    name += Fill(names, MiddlePhalanxIndex, phalanx + 1);
  else
    name += Fill(names, FirstPhalanxIndex, 1);
  name += side == SideRight ? QStringLiteral("_R") : QStringLiteral("_L");
  return name;
}
