// The page of the FBX export preferences: one check box per bit of "ExportFlags", in the order of
// the export settings dialog; "Export camera targets" is checked while its bit is clear.
#include "app/preferences/ExportPreferences.h"
#include "ui/core/ControlFactory.h"
#include "ui/edits/RenderCheckBoxData.h"
#include "ui/pages/InterfaceInformation.h"

namespace {

template <class Box>
CControlFactoryBase* FlagBox(unsigned mask) {
  return new CControlFactoryParam<Box, unsigned>(mask);
}

}  // namespace

class CInterfaceInformationCExportPreferences : public CInterfaceInformation {
 public:
  CInterfaceInformationCExportPreferences() : CInterfaceInformation(&CExportPreferences::ClassReg) {
    using C = CExportPreferences;
    Add(1155, C::__ExportFlags, FlagBox<CRenderCheckBoxFlagData>(C::BakeAnimations), NoLabel);
    Add(1153, C::__ExportFlags, FlagBox<CRenderCheckBoxFlagData>(C::OneFilePerAnimation), NoLabel);
    Add(1157, C::__ExportFlags, FlagBox<CRenderCheckBoxFlagData>(C::OneFilePerCharacter), NoLabel);
    Add(1160, C::__ExportFlags, FlagBox<CRenderCheckBoxFlagData>(C::NoAnimations), NoLabel);
    Add(1156, C::__ExportFlags, FlagBox<CRenderCheckBoxFlagDataInversed>(C::NoCameraTargets), NoLabel);
    Add(1158, C::__ExportFlags, FlagBox<CRenderCheckBoxFlagData>(C::CharacterNodeAsDummy), NoLabel);
    Add(1159, C::__ExportFlags, FlagBox<CRenderCheckBoxFlagData>(C::EmbedMedia), NoLabel);
    Add(1154, C::__ExportFlags, FlagBox<CRenderCheckBoxFlagData>(C::AsciiFormat), NoLabel);
  }
  static CInterfaceInformationCExportPreferences _infoCExportPreferences;
};
CInterfaceInformationCExportPreferences CInterfaceInformationCExportPreferences::_infoCExportPreferences;
