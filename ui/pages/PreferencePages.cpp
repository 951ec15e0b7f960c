// The property pages of the general, rendering, 3D rendering, colour and display preference nodes.
// Each description is a static object that enters the page registry under its node class.
#include "app/preferences/ColorsPreferences.h"
#include "app/preferences/DisplayPreferences.h"
#include "app/preferences/GeneralPreferences.h"
#include "app/preferences/IntEditBounds.h"
#include "app/preferences/RenderingPreferences.h"
#include "app/preferences/ThreeDRenderingPreferences.h"
#include "ui/controls/ColorBox.h"
#include "ui/core/ControlFactory.h"
#include "ui/edits/RenderCheckBoxData.h"
#include "ui/edits/RenderComboTextData.h"
#include "ui/edits/RenderFloatEditData.h"
#include "ui/edits/RenderFloatEditDataOnScene.h"
#include "ui/edits/RenderIntEditData.h"
#include "ui/pages/InterfaceInformation.h"

#include <limits>

namespace {

// Each call makes a new factory because the description deletes the factory of every row it holds;
// one shared by two rows would be deleted twice. The same holds for the helpers below.
CControlFactoryBase* CheckBox() {
  return new CControlFactory<CRenderCheckBoxData>();
}

// The factory keeps the given colour as the parameter for the control it makes; the rows below
// pass the default of the member they edit.
CControlFactoryBase* ColorBox(const RGBAi& defaultColor) {
  return new CControlFactoryParam<CRenderColorBox, RGBAi>(defaultColor);
}

CControlFactoryBase* Combo(const CRenderComboTextDataParam& items) {
  return new CControlFactoryParam<CRenderComboTextData, CRenderComboTextDataParam>(items);
}

// The caller supplies the range, so the limits stay with the preference class and are not repeated
// in the page.
CControlFactoryBase* UnsignedEdit(const CRenderIntEditDataParam<unsigned int>& range) {
  return new CControlFactoryParam<CRenderIntEditData<unsigned int>, CRenderIntEditDataParam<unsigned int>>(
      range);
}

// The bounds are the first two fields of the parameter, in the order minimum, maximum.
CControlFactoryBase* FloatEdit(float minimum, float maximum) {
  return new CControlFactoryParam<CRenderFloatEditData, CRenderFloatEditDataParam>(
      CRenderFloatEditDataParam{minimum, maximum, 0});
}

// A float edit of the current document's scene member that has the row member's name.
CControlFactoryBase* SceneSizeEdit() {
  // Negative sizes are outside the range; the upper bound is the largest finite float, which in
  // practice means no upper limit.
  return new CControlFactoryParam<CRenderFloatEditDataOnScene, CRenderFloatEditDataParam>(
      CRenderFloatEditDataParam{0.f, std::numeric_limits<float>::max(), 0});
}

}  // namespace

// The order of the Add calls is the order of the rows from top to bottom. Check boxes pass NoLabel
// because they show their own text, while the two number edits pass 0 and so get a label on the
// left and the control at the right edge.
class CInterfaceInformationCGeneralPreferences : public CInterfaceInformation {
 public:
  // The address of ClassReg is passed, not its result, and Add keeps only the address of each
  // member atom, so neither the class registration nor the atoms are used while the static object
  // is being built.
  CInterfaceInformationCGeneralPreferences() : CInterfaceInformation(&CGeneralPreferences::ClassReg) {
    using C = CGeneralPreferences;
    Add(1201, C::__RotateAroundSelection, CheckBox(), NoLabel);
    Add(1204, C::__SkipWelcomeWindow, CheckBox(), NoLabel);
    Add(1203, C::__SkipUpdateWindow, CheckBox(), NoLabel);
    Add(1190, C::__AutoCheckUpdates, CheckBox(), NoLabel);
    Add(1188, C::__AutoSaveTime, UnsignedEdit(C::AutoSaveTimeEditParam), 0);
    Add(1206, C::__UndoStackMaxSize, UnsignedEdit(C::UndoStackMaxSizeEditParam), 0);
    Add(1200, C::__ReverseRMBZoomView, CheckBox(), NoLabel);
    Add(1205, C::__SupprButtonDeletekeyInAnimMode, CheckBox(), NoLabel);
    Add(1194, C::__DeselectByClickingEmptySpace, CheckBox(), NoLabel);
  }
  static CInterfaceInformationCGeneralPreferences _infoCGeneralPreferences;
};
// This definition is what creates the page: its constructor runs during static initialisation and
// enters the registry. Without it the class would have no rows, though no code here refers to the
// object by name.
CInterfaceInformationCGeneralPreferences CInterfaceInformationCGeneralPreferences::_infoCGeneralPreferences;

class CInterfaceInformationCRenderingPreferences : public CInterfaceInformation {
 public:
  CInterfaceInformationCRenderingPreferences() : CInterfaceInformation(&CRenderingPreferences::ClassReg) {
    // The leading 3 equals the number of text numbers after it, and the two-item combos below
    // follow the same pattern. Change both together when adding or removing a choice.
    Add(1196, CRenderingPreferences::__PerformancesUserChoice,
        Combo(CRenderComboTextDataParam(3, 1197u, 1198u, 1199u)), 0);
  }
  static CInterfaceInformationCRenderingPreferences _infoCRenderingPreferences;
};
CInterfaceInformationCRenderingPreferences
    CInterfaceInformationCRenderingPreferences::_infoCRenderingPreferences;

class CInterfaceInformationC3DRenderingPreferences : public CInterfaceInformation {
 public:
  CInterfaceInformationC3DRenderingPreferences() : CInterfaceInformation(&C3DRenderingPreferences::ClassReg) {
    // With a single unlabelled row the page is as high as its check box plus one: a box 20 high
    // placed at 0 makes CreateControls return 21.
    Add(1078, C3DRenderingPreferences::__BackFaceCull, CheckBox(), NoLabel);
  }
  static CInterfaceInformationC3DRenderingPreferences _infoC3DRenderingPreferences;
};
CInterfaceInformationC3DRenderingPreferences
    CInterfaceInformationC3DRenderingPreferences::_infoC3DRenderingPreferences;

// Each colour row names a member and, separately, its default. All the defaults go through the
// same RGBAi parameter, so a constant paired with the wrong member would still compile; check both
// names when copying a row.
class CInterfaceInformationCColorsPreferences : public CInterfaceInformation {
 public:
  CInterfaceInformationCColorsPreferences() : CInterfaceInformation(&CColorsPreferences::ClassReg) {
    using C = CColorsPreferences;
    Add(1127, C::__FirstColorGradient, ColorBox(C::DefaultFirstColorGradient), 0);
    Add(1135, C::__SecondColorGradient, ColorBox(C::DefaultSecondColorGradient), 0);
    Add(1136, C::__SingleOrGradientColor, Combo(CRenderComboTextDataParam(2, 1137u, 1138u)), 0);
    // The one unlabelled row of this page, so it starts at the left margin while the colour boxes
    // and the combo line up on the right.
    Add(1131, C::__InverseColorGradient, CheckBox(), NoLabel);
    Add(1132, C::__JointsColor, ColorBox(C::DefaultJointsColor), 0);
    Add(1141, C::__VertexSelectedColor, ColorBox(C::DefaultVertexSelectedColor), 0);
    Add(1139, C::__VertexLastSelectedColor, ColorBox(C::DefaultVertexLastSelectedColor), 0);
    Add(1142, C::__VertexSelectedForCopySkinColor, ColorBox(C::DefaultVertexSelectedForCopySkinColor), 0);
    Add(1140, C::__VertexLastSelectedForCopySkinColor, ColorBox(C::DefaultVertexLastSelectedForCopySkinColor),
        0);
    Add(1144, C::__WireframeFrontColor, ColorBox(C::DefaultWireframeFrontColor), 0);
    Add(1143, C::__WireframeBackColor, ColorBox(C::DefaultWireframeBackColor), 0);
    Add(1128, C::__GridCentralLineColor, ColorBox(C::DefaultGridCentralLineColor), 0);
    Add(1129, C::__GridEdgeLinesColor, ColorBox(C::DefaultGridEdgeLinesColor), 0);
    Add(1130, C::__GridSubdivisionLinesColor, ColorBox(C::DefaultGridSubdivisionLinesColor), 0);
    Add(1133, C::__NextGhostsColor, ColorBox(C::DefaultNextGhostsColor), 0);
    Add(1134, C::__PreviousGhostsColor, ColorBox(C::DefaultPreviousGhostsColor), 0);
  }
  static CInterfaceInformationCColorsPreferences _infoCColorsPreferences;
};
CInterfaceInformationCColorsPreferences CInterfaceInformationCColorsPreferences::_infoCColorsPreferences;

// Rows of two kinds share this page. The first four edit the preference object itself; the last
// four use its members only to name the scene member to edit, so renaming one of these members
// also requires the matching name in the scene.
class CInterfaceInformationCDisplayPreferences : public CInterfaceInformation {
 public:
  CInterfaceInformationCDisplayPreferences() : CInterfaceInformation(&CDisplayPreferences::ClassReg) {
    using C = CDisplayPreferences;
    Add(1152, C::__ShowHideOnAllViews, CheckBox(), NoLabel);
    // Both alpha rows accept 0 (fully transparent) to 1 (opaque).
    Add(1228, C::__SkinningZoneAlpha, FloatEdit(0.f, 1.f), 0);
    Add(1110, C::__BlendshapeInteractiveZoneAlpha, FloatEdit(0.f, 1.f), 0);
    Add(1149, C::__JointDisplayMode, Combo(CRenderComboTextDataParam(2, 1150u, 1151u)), 0);
    // The size factors belong to the scene, so they are saved with the document they size.
    Add(1220, C::__JointRenderSize, SceneSizeEdit(), 0);
    // Each size row calls the helper anew, so the four edits have separate factories with equal
    // bounds.
    Add(1219, C::__JointRenderSizeHighDensity, SceneSizeEdit(), 0);
    Add(1221, C::__PivotRenderSize, SceneSizeEdit(), 0);
    Add(1223, C::__UnselectedPivotRenderSize, SceneSizeEdit(), 0);
  }
  static CInterfaceInformationCDisplayPreferences _infoCDisplayPreferences;
};
// As with the other pages, the object must be complete before InitInterfaceInformation runs, since
// that call walks the registry as it stands and a description entered later would not reach its
// class.
CInterfaceInformationCDisplayPreferences CInterfaceInformationCDisplayPreferences::_infoCDisplayPreferences;
