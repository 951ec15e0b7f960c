#pragma once

#include "animation/TangentInfo.h"
#include "objectmodel/RegistrationDeclare.h"

#include <vector>

// The tangent modes of one key of a track, one CTangentInfo per channel in channel order
// ("TangentInfoChannels"). A polymorphic smart struct held through
// CSmartPointer<CTangentInfoListBase> (stored as "TangentInfoList"); derived lists keep this class
// as their first base.
class CTangentInfoListBase {
  POM_SMART_STRUCT(CTangentInfoListBase)

 public:
  static CMemberArrayStructAtom<CTangentInfo> __TangentInfoChannels;

  CTangentInfoListBase() = default;
  CTangentInfoListBase(const CTangentInfoListBase&) = default;
  CTangentInfoListBase& operator=(const CTangentInfoListBase&) = default;

  // The registration of the list's own class (first virtual operation).
  virtual CSmartStructRegBase* SmartStructRegVirtual() const;
  virtual ~CTangentInfoListBase();
  // A new list of this list's class in pooled storage, made by its registration from this one.
  // The caller owns it.
  CTangentInfoListBase* CreateCopy() const;

  uint32_t GetChannelCount() const { return static_cast<uint32_t>(TangentInfoChannels.size()); }

  std::vector<CTangentInfo> TangentInfoChannels;
};
