// The property page of the Rig Atelier preferences: the automatic orientation of new joints, the
// pixel distance of the axis snapping, and the IK target size and reverse-foot limits. The size
// and the limits are the current scene's own members of the same names (the ones the IK and
// reverse-foot controllers read), so they are saved with the document they shape.
#include "rig/SkeletonPreferencesPage.h"

#include "app/preferences/IntEditBounds.h"
#include "app/preferences/SkeletonPreferences.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObject.h"
#include "objectmodel/MemberAtom.h"
#include "scene/RenderFloatEditDataUnit.h"
#include "ui/core/ControlFactory.h"
#include "ui/edits/RenderFloatEditData.h"
#include "ui/edits/RenderFloatEditDataOnScene.h"
#include "ui/edits/RenderIntEditData.h"
#include "ui/pages/InterfaceInformation.h"

#include <limits>

// The mask arrives as `unsigned`, the type of the factory's parameter, and is cut to one byte.
// Only bits 0 to 7 survive: a mask of 0x100 would become 0 and the box could never show as
// checked.
CRenderCheckBoxByteFlagData::CRenderCheckBoxByteFlagData(CRenderControl* parent, const CLocalString& name,
                                                         CDataObject* object, const CMemberAtomBase& member,
                                                         unsigned mask)
    : CRenderCheckBoxData(parent, name, object, member), _mask(static_cast<uint8_t>(mask)) {}

// There is a state to show only while the bound member can be read as a byte.
bool CRenderCheckBoxByteFlagData::HasState() {
  return _bound.Read(CTypeAtom<uint8_t>::GetAtom()) != nullptr;
}

bool CRenderCheckBoxByteFlagData::IsChecked() {
  const void* stored = _bound.Read(CTypeAtom<uint8_t>::GetAtom());
  // One common bit is enough: with mask 0x06, a stored 0x02 shows as checked. An unreadable member
  // shows as unchecked.
  return stored && (*static_cast<const uint8_t*>(stored) & _mask) != 0;
}

// Changes only the masked bits and keeps the other flags that share the byte. With mask 0x04,
// checking turns 0x01 into 0x05 and unchecking turns 0x05 back into 0x01. Without an object or a
// readable byte it returns and changes nothing.
void CRenderCheckBoxByteFlagData::SetCheck(bool checked) {
  const void* stored = _bound.Read(CTypeAtom<uint8_t>::GetAtom());
  CDataObject* object = _bound.GetObject();
  if (!stored || !object) return;
  const uint8_t value = *static_cast<const uint8_t*>(stored);
  // The new value is written through the accessor, since `stored` is a read-only view of the
  // member.
  CAccessorBase accessor(object, *_bound.GetMember());
  *static_cast<uint8_t*>(accessor.GetValuePtr()) =
      static_cast<uint8_t>(checked ? (value | _mask) : (value & ~_mask));
}

namespace {

// Each call makes a new factory, so every row has its own. The range starts at 0 and ends at the
// largest float, which leaves the size without a practical upper limit.
CControlFactoryBase* SceneUnitEdit() {
  return new CControlFactoryParam<CRenderFloatEditDataUnitOnScene, CRenderFloatEditDataParam>(
      CRenderFloatEditDataParam{0.f, std::numeric_limits<float>::max(), 0});
}

// Same range as `SceneUnitEdit`, but with the editor that has no unit handling; used for the angle
// rows.
CControlFactoryBase* SceneFloatEdit() {
  return new CControlFactoryParam<CRenderFloatEditDataOnScene, CRenderFloatEditDataParam>(
      CRenderFloatEditDataParam{0.f, std::numeric_limits<float>::max(), 0});
}

}  // namespace

class CInterfaceInformationCSkeletonPreferences : public CInterfaceInformation {
 public:
  CInterfaceInformationCSkeletonPreferences() : CInterfaceInformation(&CSkeletonPreferences::ClassReg) {
    using C = CSkeletonPreferences;
    // The factory's parameter is the mask, so this row edits a single bit of `__Flags` through
    // `CRenderCheckBoxByteFlagData`.
    Add(1213, C::__Flags,
        new CControlFactoryParam<CRenderCheckBoxByteFlagData, unsigned>(C::FlagAutoOrientOnCreation),
        NoLabel);
    // Limited to 0 to 1000 pixels, well inside what an `unsigned short` can hold.
    Add(1222, C::__SnapAxisPixelThreshold,
        new CControlFactoryParam<CRenderIntEditData<unsigned short>, CRenderIntEditDataParam<unsigned short>>(
            CRenderIntEditDataParam<unsigned short>{0, 1000, 0}),
        0);
    Add(1185, C::__TargetRenderSize, SceneUnitEdit(), 0);
    Add(1178, C::__BankAngleMax, SceneFloatEdit(), 0);
    Add(1184, C::__TwistAngleMax, SceneFloatEdit(), 0);
    Add(1179, C::__RollAngleBackMax, SceneFloatEdit(), 0);
    Add(1181, C::__RollAnglePreMax, SceneFloatEdit(), 0);
    Add(1182, C::__RollAngleToesMax, SceneFloatEdit(), 0);
    Add(1180, C::__RollAngleFullMax, SceneFloatEdit(), 0);
    Add(1183, C::__SnapAngleThreshold, SceneFloatEdit(), 0);
  }
  static CInterfaceInformationCSkeletonPreferences _infoCSkeletonPreferences;
};
// Constructing this static object is what runs the `Add` calls, before anything in the file is
// called; without it the rows would not be set up.
CInterfaceInformationCSkeletonPreferences
    CInterfaceInformationCSkeletonPreferences::_infoCSkeletonPreferences;
