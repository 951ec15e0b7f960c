/*
 * Registers the camera key's stored members and gives access to the field of view by channel
 * number. TangentInfo is not registered, so the copy constructor, the assignment and CreateCopy
 * each carry it over explicitly.
 */
#include "cameras/KeyCamera.h"

#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/SerializerSmartStruct.h"
#include "scene/CameraAnimated.h"

POM_SMART_STRUCT_CLASS(CKeyCamera, CKeyMRS);
POM_MEMBER(CKeyCamera, Flags, Flags, 0);
POM_MEMBER(CKeyCamera, FOV, FOV, 0);
POM_SMART_STRUCT_SERIALIZER(CKeyCamera, "CKeyCamera");

CKeyCamera::CKeyCamera() = default;

CKeyCamera::CKeyCamera(const CKeyCamera& other)
    : CKeyMRS(other), Flags(other.Flags), FOV(other.FOV), TangentInfo(other.TangentInfo) {
  MRS() = other.CKeyMRS::GetMRS();
}

CKeyCamera& CKeyCamera::operator=(const CKeyCamera& other) {
  if (this == &other) return *this;
  CKeyMRS::operator=(other);
  Flags = other.Flags;
  FOV = other.FOV;
  TangentInfo = other.TangentInfo;
  return *this;
}

CKeyCamera::~CKeyCamera() = default;

CSmartStructRegBase* CKeyCamera::SmartStructRegVirtual() const {
  return SmartStructReg();
}

CKeyBase* CKeyCamera::CreateCopy() const {
  // The base copy works from the registered members, so Flags and FOV come with it; TangentInfo
  // would be lost without the line below.
  CKeyBase* copy = CKeyMRS::CreateCopy();
  // Only a CKeyCamera registration makes this key: the copy is of the same class.
  static_cast<CKeyCamera*>(copy)->TangentInfo = TangentInfo;
  return copy;
}

bool CKeyCamera::SetFOV(unsigned channel, float value) {
  if (channel != CCameraAnimated::FOVChannel) return false;
  FOV = value;
  return true;
}

bool CKeyCamera::GetFOV(unsigned channel, float& value) const {
  // On a refused channel `value` keeps what the caller put there.
  if (channel != CCameraAnimated::FOVChannel) return false;
  value = FOV;
  return true;
}
