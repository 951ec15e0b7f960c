/*
 * Keeps the drawing state that does not depend on the graphics back end: interface sizes, cursors,
 * matrices, the current color and nested scissor rectangles. Get hands out a single engine,
 * creating an OpenGL one unless Install has supplied another; construction scales the size table,
 * and Init loads the cursors afterwards. Transform calls edit the last matrix of a deque and raise
 * a flag, and the full product is rebuilt at the next request. World pushes and pops move that
 * deque together with a second stack of accumulated world matrices, which interface scissoring
 * reads. A view matrix or a push must come before the first transform call.
 */
#include "render/RenderEngine.h"

#include "render/OpenGLRenderEngine.h"

#include "objectmodel/SingletonDestruction.h"

#include <QCoreApplication>
#include <QPixmap>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include <cmath>

namespace {

// The two sizes that others are computed from.
constexpr int kLogBarHeight = 13;
// Entries built on these constants are worked out at compile time: 3 * 13 gives 39 for
// TimeLineBOTTOM_GAP and 170 - 60 gives 110 for BetaFlagButtonLeftOffsetRect. They do not follow
// later writes to LogBarHeight or ControlWindowWidth in the table.
constexpr int kControlWindowWidth = 170;

// Null means that GradientOptions answers with its built-in defaults. The pointer belongs to the
// file and not to an engine, so it survives Install and Release.
void (*s_gradientOptionsReader)(bool&, bool&) = nullptr;

}  // namespace

// Owning pointer: Install and Release delete what it holds, so an engine handed to Install must
// come from new and must not be deleted by its creator.
CRenderEngine* CRenderEngine::_Instance = nullptr;
// Read by Init to choose between the two cursor sizes. The constructor puts it back to 1, so a
// value meant for Init has to be set after the engine is built.
float CRenderEngine::ResourcesScale = 1.0f;
// Factor that the constructor applies to the size table. It has to be set before the engine is
// built; a later change has no effect on sizes until another engine is constructed.
float CRenderEngine::DisplaySizesScale = 1.0f;
// Number of table entries in use, which bounds the scaling loop in the constructor. It must equal
// the number of initializers: a smaller value leaves the last sizes unscaled, and a larger one
// must still stay within UISizesCapacity. Adding a size means extending the table, the names, the
// references and this count together.
int CRenderEngine::UISizesEntriesCount = 273;

// The interface size table, in its fixed order; every entry is bound to its name below.
int CRenderEngine::UISizes[CRenderEngine::UISizesCapacity] = {
    /* TabWidth */ 192,
    /* TabWidthOverlap */ 4,
    /* TabLogoButtonOffset */ 19,
    /* TabNameLeftOffset */ 18,
    /* TabCloseLeftOffset */ 177,
    /* TabHeight */ 28,
    /* TabHeightOffset */ 5,
    /* DockLeftRightScreenMargin */ 10,
    /* DockDownScreenMargin */ 4,
    /* InterfaceManagerSetMinY */ 50,
    /* DialogMinHeight */ 50,
    /* DialogHeightOffset */ 4,
    /* GenericDialogInitHeight */ 255,
    /* GenericDialogFoldTriangleLeftOffset */ 7,
    /* GenericDialogFoldTriangleTopOffset */ 12,
    /* GenericDialogTitleTopOffset */ 5,
    /* GenericDialogHelpAndPrefButtonsRightOffset */ 3,
    /* GenericDialogCloseButtonsRightOffset */ 7,
    /* GenericDialogHelpAndPrefButtonsHorizontalGap */ 0,
    /* GenericDialogHelpAndPrefButtonsTopOffset */ 3,
    /* GenericDialogCloseButtonsTopOffset */ 6,
    /* ControlWindowWidth */ kControlWindowWidth,
    /* ControlWindowClosedHeight */ 23,
    /* SkinWorkshopWeightEditsWidthOffset */ 2,
    /* SkinWorkshopDrawWeightInfoLeftOffset */ 10,
    /* SkinWorkshopDrawWeightInfoLinesGap */ 6,
    /* SkinWorkshopAttenuatedBrushCenter */ 2,
    /* SkinWorkshopScannerInfoIconOffsetHeight */ 11,
    /* SkinWorkshopScannerInfoWeightOffsetHeight */ 6,
    /* SkinWorkshopListOffSetRight */ 2,
    /* SkinWorkshopTextInflateRect */ 3,
    /* StackerSlidesAndHammersWidthOffset */ 2,
    /* StackerTimeEditsWidthOffset */ 46,
    /* StackerGapEditsWidthOffset */ 44,
    /* StackerGapEditsWidthOffsetOnOffset */ 3,
    /* StackerKeysHeight */ 9,
    /* StackerKeysHeightOffset */ 2,
    /* StackerKeysHeightOffsetAudio */ 5,
    /* StackerTimeEditsLeftOffset */ 6,
    /* StackerKeyTopOffset */ 4,
    /* StackerKeyHeightGap */ 3,
    /* StackerTooManyLinesTopOffset */ 4,
    /* StackerKeyListWidth */ 27,
    /* StackerKeysTimeKeysLinesLenght */ 10,
    /* StackerWidthOffset */ 5,
    /* StackerLineWidthOffset */ 4,
    /* StackerAnotherWidthOffset */ 2,
    /* TransformInitWidthOffset */ 2,
    /* TransformInitHeightOffset */ 2,
    /* TransformChannelsIconLeftOffset */ 2,
    /* TransformChannelsButtonLeftOffset */ 18,
    /* TransformCheckLeftOffset */ 2,
    /* TransformSeparatorWidthOffset */ 17,
    /* TransformSeparatorHeightOffset */ 4,
    /* TransformTridentThickness */ 2,
    /* TransformTridentHalfHeight */ 14,
    /* TransformTridentWidth */ 8,
    /* AboutWindowWidth */ 470,
    /* AboutWindowHeight */ 257,
    /* RenameWindowWidth */ 340,
    /* RenameWindowHeight */ 164,
    /* LogoVersionNumberWidth */ 113,
    /* LogoVersionNumberHeight */ 38,
    /* WelcomeWindowWidth */ 391,
    /* WelcomeWindowHeight */ 188,
    /* SketchfabLoginWindowWidth */ 388,
    /* SketchfabLoginWindowHeight */ 338,
    /* SketchfabExportWindowWidth */ 640,
    /* SketchfabExportWindowHeight */ 338,
    /* ImportWindowWidth */ 530,
    /* ImportWindowHeigth */ 338,
    /* RecomputeAnimationWindowWidth */ 550,
    /* RecomputeAnimationWindowHeight */ 338,
    /* SloughToTargetWindowWidth */ 550,
    /* SloughToTargetWindowHeight */ 554,
    /* SloughToTargetListMargin */ 7,
    /* ExportSettingsWindowWidth */ 300,
    /* ExportSettingsWindowHeight */ 256,
    /* CloseFileWidthOffset */ 16,
    /* CloseFileHeightOffset */ 20,
    /* CloseFileButtonsHorizontalGap */ 8,
    /* CloseFileButtonsVerticalBottomOffset */ 4,
    /* ExitDialogWidthOffset */ 16,
    /* ExitDialogHeightOffset */ 21,
    /* ExitDialogTextWidthOffset */ 8,
    /* ExitDialogListCtrlHeightOffset */ 2,
    /* ExitDialogButtonsRightOffset */ 8,
    /* ExitDialogButtonsGap */ 2,
    /* ExitDialogButtonsWidthOffset */ 5,
    /* ExitDialogButtonsBottomOffset */ 4,
    /* ExitDialogListCtrlLeftOffset */ 4,
    /* ExitDialogListCtrlTopOffset */ 11,
    /* ExitDialogMsgTextLeftOffset */ 4,
    /* ExitDialogMsgTextTopOffset */ 7,
    /* PreferencesWindowWidth */ 606,
    /* PreferencesWindowHeight */ 350,
    /* PreferencesPanelWidth */ 602,
    /* PreferencesPanelHeight */ 270,
    /* PreferencesWindowSettingsButtonLeftOffset */ 2,
    /* PreferencesWindowSettingsButtonTopOffset */ 2,
    /* PreferencesWindowTopLeftBorderVerticalOffset */ 22,
    /* ShortcutWindowWidth */ 752,
    /* ShortcutWindowHeight */ 545,
    /* ShortcutButtonsTopOffset */ 2,
    /* ShortcutButtonsRightOffset */ 2,
    /* ShortcutPanelWidthOffset */ 5,
    /* ShortcutWindowTextOffsetLeft */ 2,
    /* ShortcutPanelFirstColumnWidth */ 205,
    /* ShortcutPanelSecondColumnWidth */ 349,
    /* ShortcutPanelThirdColumnWidth */ 185,
    /* CharacterListCtrlIconRightOffsetWhenBindPoseUsedAsRef */ 4,
    /* CharacterListCtrlEyeIconRightOffset */ 2,
    /* SpinnerIconOffsetHeight */ 6,
    /* SpinnerSliderDotDimension */ 12,
    /* SpinnerSliderToCenterCloseDistance */ 11,
    /* SpinnerSliderToCenterFarDistance */ 70,
    /* SpinnerSliderHalfWidth */ 2,
    /* SpinnerCenterOffset */ 1,
    /* SpinnerSliderRailToCourseHalfGap */ 1,
    /* SpinnerBlendshapeJointEdit_N_CoordFromCenterX */ 6,
    /* SpinnerBlendshapeJointEdit_N_CoordFromCenterY */ -65,
    /* SpinnerBlendshapeJointEdit_S_CoordFromCenterX */ -30,
    /* SpinnerBlendshapeJointEdit_S_CoordFromCenterY */ 52,
    /* SpinnerBlendshapeJointEdit_E_CoordFromCenterX */ 44,
    /* SpinnerBlendshapeJointEdit_E_CoordFromCenterY */ 7,
    /* SpinnerBlendshapeJointEdit_W_CoordFromCenterX */ -65,
    /* SpinnerBlendshapeJointEdit_W_CoordFromCenterY */ -19,
    /* SettingsShadingButtonsOffset */ 15,
    /* SettingsShadingButtonsGap */ 1,
    /* SettingsLayoutButtonsOffset */ 10,
    /* SettingsLayoutButtonsGap */ 4,
    /* SettingsCharacterButtonsOffset */ 20,
    /* SettingsCharacterButtonsGap */ 7,
    /* MsgBoxHorizontalOffset */ 28,
    /* MsgBoxHorizontalFirstOffset */ 10,
    /* MsgBoxVerticalOffset */ 8,
    /* MsgBoxOKCancelButtonsOffsetTop */ 4,
    /* MsgBoxOKCancelButtonsGap */ 2,
    /* UserDataConsentTopOffset */ 25,
    /* UserDataConsentOtherOffset */ 5,
    /* UserDataConsentTitleLeftOffset */ 203,
    /* UserDataConsentTitleTopOffset */ 7,
    /* LogBarHeight */ kLogBarHeight,
    /* LogBarSideMargin */ 200,
    /* LogBarCenterGap */ 10,
    /* LogBarHeightMargin */ 10,
    /* ProgressBarProgressRectEmptyRightOffset */ 4,
    /* ProgressBarProgressRectFullRightOffset */ 5,
    /* LogProgressDisplayHeight */ 14,
    /* LogProgressLeftOffset */ 3,
    /* LogProgressHeightOffset */ 2,
    /* LogProgressTextOffset */ 3,
    /* LogProgressBarBrandViewportGap */ 7,
    /* PerfFeedbackTop */ 100,
    /* PerfFeedbackLeft */ 20,
    /* PerfFeedbackVerticalGap */ 25,
    /* PerfFeedbackBottomGap */ 100,
    /* PerfFeedbackBarWidth */ 10,
    /* CameraViewOffset */ 12,
    /* CameraViewFullsizeOffsetX */ 64,
    /* CameraViewFullsizeOffsetY */ 6,
    /* CameraViewWidth */ 31,
    /* CameraViewHeight */ 20,
    /* CloseButtonRightOffset */ 4,
    /* CloseButtonTopOffset */ 5,
    /* CaptionLeftOffset */ 8,
    /* CaptionTopOffset */ 5,
    /* CheckBoxVerticalBoxToFontHalfOffset */ 2,
    /* CheckBoxHorizontalOffset */ 2,
    /* CheckBoxToTextGap */ 4,
    /* CheckBoxLeftDeflateRect */ 2,
    /* CheckBoxTopDeflateRect */ 3,
    /* CheckBoxRightDeflateRect */ 3,
    /* CheckBoxBottomDeflateRect */ 2,
    /* SlideWidth */ 30,
    /* SlideHeight */ 7,
    /* SliderLineThicknessAndBottomOffset */ 2,
    /* SliderThumbWidthOffset */ 4,
    /* RenderButtonStampBoxLeftOffsetRect */ 2,
    /* RenderButtonStampBoxTopOffsetRect */ -1,
    /* RenderButtonStampBoxBetaIconWidth */ 27,
    /* RenderButtonStampBoxBetaIconHeight */ 9,
    /* TextWidthOffset */ 2,
    /* RenderTextOffset */ 2,
    /* ButtonTextHalfOffsetWidth */ 6,
    /* ComboTextVerticalHalfOffset */ 4,
    /* RenderComboDropButtonHeightOffset */ 4,
    /* RenderComboDeflateRect */ 2,
    /* RenderEditStringWidth */ 85,
    /* RenderEditVerticalHalfOffset */ 2,
    /* RenderEditTextOffset */ 3,
    /* RadioButtonHorizontalOffset */ 2,
    /* RadioButtonTextGap */ 2,
    /* SizeBarHeight */ 12,
    /* SizeBarMinimumY */ 256,
    /* SizeBarGizmoTopOffset */ 4,
    /* SizeBarGizmoCenterLeftOffset */ 9,
    /* SizeBarGizmoDotPlusGapWidth */ 5,
    /* SizeBarGizmoDotWidth */ 3,
    /* ContextMenuLineHeightOffset */ 2,
    /* ContextMenuSeparatorHalfWidth */ 35,
    /* PaintPartCoverHeight */ 500,
    /* InterfaceInformationTextLeftOffset */ 3,
    /* InterfaceInformationTextAboveHeightOffset */ 3,
    /* InterfaceInformationTextAboveHeightGap */ 3,
    /* InterfaceInformationCarriageReturnCriterion */ 10,
    /* InterfaceInformationOccupyLeftoverSpaceHeightLeft */ 6,
    /* InterfaceInformationOccupyLeftoverSpaceWidthLeft */ 10,
    /* LogoButtonMenuWidth */ 186,
    /* MultiLineEditDeflateRect */ 3,
    /* MultiLineEditLinesVerticalGap */ 0,
    /* PomeliaViewHierarchyVertexPickInflateRect */ 4,
    /* BasicOneOffsetRect */ 1,
    /* HierarchyDialogCtrlWidthGap */ 2,
    /* HierarchyDialogCtrlNoIconTextureGap */ 20,
    /* HierarchyCtrlNoLevelsLeftOffset */ 3,
    /* HierarchyCtrlLeftOffset */ 2,
    /* HierarchyCtrlTopOffset */ 2,
    /* HierarchyCtrlPlusSignSize */ 3,
    /* RenderListCtrlWidthOffset */ 2,
    /* TimeLineTIME_MARGIN */ 64,
    /* TimeLineTIME_TACK_HEIGHT */ 9,
    /* TimeLineBUTTON_VERTICAL_GAP */ 4,
    /* TimeLineBUTTON_LATERAL_GAP */ 7,
    /* TimeLineTOP_PANEL_HEIGHT */ 4,
    /* TimeLineBUTTON_GAP */ 32,
    /* TimeLineLINE_HEIGHT */ 26,
    /* TimeLineLINE_GAP */ 3,
    /* TimeLineSIDE_MARGIN */ 200,
    /* TimeLineSCROLLBAR_HEIGHT */ 15,
    /* TimeLineSCROLLBAR_GAP */ 11,
    /* TimeLineBOTTOM_GAP */ 3 * kLogBarHeight,
    /* TimeLineKEY_WIDTH */ 15,
    /* TimeLineARROW_KEY_GAP */ 10,
    /* TimeLineARROW_SELECTED_KEY_GAP */ 3,
    /* TimeLineARROW_VALUE_GAP */ 4,
    /* TimeLineSCROLLBAR_VERT_GAP */ 4,
    /* TimeLineMB_LEFT_BUTTON_GAP */ 15,
    /* TimeLineMB_HORZ_BUTTON_GAP */ 7,
    /* TimeLineMB_VERT_BUTTON_GAP */ 2,
    /* TimeLineVERT_SCROLL_BAR_GAP */ 3,
    /* TimeLineButtonVerticalOffset */ 10,
    /* TimeLineButtonVerticalGap */ 6,
    /* TimeLineHelpButtonOffSetRight */ 3,
    /* TimeLineSettingsButtonOffsetWidth */ 0,
    /* TimeLineSettingsAndHelpButtonsOffsetHeight */ 5,
    /* TimeLineTextLeftOffset */ 2,
    /* TimeLineTextTopOffset */ 2,
    /* TimeLineTextLeftSpecialOffset */ 5,
    /* TimeLineSCROLLBAR_KEY_WIDTH */ 6,
    /* TimelineTimeWidth */ 60,
    /* CurveboardSplinesSquaresSide */ 7,
    /* CurveboardTANGENT_LENGTH */ 45,
    /* CurveboardTANGENT_QUAT_LENGTH */ 12,
    /* CurveboardTangentGizmoSize */ 3,
    /* CurveboardTangentGizmoSizePick */ 9,
    /* CurveboardRightShiftBetweenKeyValueAndTimelinePlayingVerticalBar */ 4,
    /* LayoutMarginBottom */ 206,
    /* LayoutMarginTop */ 46,
    /* LayoutMarginLeft */ 254,
    /* LayoutMarginRight */ 254,
    /* LayoutMarginCenter */ 4,
    /* LayoutLittleViewLeftMarginFromCenter */ 84,
    /* LassoAndRingDetectionDistance */ 6,
    /* AutoriggerDragButtonLeftOffsetRect */ 50,
    /* AutoriggerDragButtonTopOffsetRect */ 0,
    /* BetaFlagButtonLeftOffsetRect */ kControlWindowWidth - 60,
    /* BetaFlagButtonTopOffsetRect */ 1,
    /* CameraViewButtonMenuWidth */ 150,
    /* CameraViewButtonTextHeight */ 20,
    /* CameraViewButtonOneCharacterWidth */ 6,
    /* CameraViewButtonPickingOffset */ 4,
    /* SpaceSwitchingWindowHeight */ 190};

// Runs parallel to UISizes: the string at index i names the integer at index i, so index 5 is
// TabHeight with the value 28. The array takes its length from its initializers and nothing here
// compares that length with UISizesEntriesCount, so a name left out shifts all later pairs without
// a compile error.
const char* const CRenderEngine::UISizeNames[] = {
    "TabWidth",
    "TabWidthOverlap",
    "TabLogoButtonOffset",
    "TabNameLeftOffset",
    "TabCloseLeftOffset",
    "TabHeight",
    "TabHeightOffset",
    "DockLeftRightScreenMargin",
    "DockDownScreenMargin",
    "InterfaceManagerSetMinY",
    "DialogMinHeight",
    "DialogHeightOffset",
    "GenericDialogInitHeight",
    "GenericDialogFoldTriangleLeftOffset",
    "GenericDialogFoldTriangleTopOffset",
    "GenericDialogTitleTopOffset",
    "GenericDialogHelpAndPrefButtonsRightOffset",
    "GenericDialogCloseButtonsRightOffset",
    "GenericDialogHelpAndPrefButtonsHorizontalGap",
    "GenericDialogHelpAndPrefButtonsTopOffset",
    "GenericDialogCloseButtonsTopOffset",
    "ControlWindowWidth",
    "ControlWindowClosedHeight",
    "SkinWorkshopWeightEditsWidthOffset",
    "SkinWorkshopDrawWeightInfoLeftOffset",
    "SkinWorkshopDrawWeightInfoLinesGap",
    "SkinWorkshopAttenuatedBrushCenter",
    "SkinWorkshopScannerInfoIconOffsetHeight",
    "SkinWorkshopScannerInfoWeightOffsetHeight",
    "SkinWorkshopListOffSetRight",
    "SkinWorkshopTextInflateRect",
    "StackerSlidesAndHammersWidthOffset",
    "StackerTimeEditsWidthOffset",
    "StackerGapEditsWidthOffset",
    "StackerGapEditsWidthOffsetOnOffset",
    "StackerKeysHeight",
    "StackerKeysHeightOffset",
    "StackerKeysHeightOffsetAudio",
    "StackerTimeEditsLeftOffset",
    "StackerKeyTopOffset",
    "StackerKeyHeightGap",
    "StackerTooManyLinesTopOffset",
    "StackerKeyListWidth",
    "StackerKeysTimeKeysLinesLenght",
    "StackerWidthOffset",
    "StackerLineWidthOffset",
    "StackerAnotherWidthOffset",
    "TransformInitWidthOffset",
    "TransformInitHeightOffset",
    "TransformChannelsIconLeftOffset",
    "TransformChannelsButtonLeftOffset",
    "TransformCheckLeftOffset",
    "TransformSeparatorWidthOffset",
    "TransformSeparatorHeightOffset",
    "TransformTridentThickness",
    "TransformTridentHalfHeight",
    "TransformTridentWidth",
    "AboutWindowWidth",
    "AboutWindowHeight",
    "RenameWindowWidth",
    "RenameWindowHeight",
    "LogoVersionNumberWidth",
    "LogoVersionNumberHeight",
    "WelcomeWindowWidth",
    "WelcomeWindowHeight",
    "SketchfabLoginWindowWidth",
    "SketchfabLoginWindowHeight",
    "SketchfabExportWindowWidth",
    "SketchfabExportWindowHeight",
    "ImportWindowWidth",
    "ImportWindowHeigth",
    "RecomputeAnimationWindowWidth",
    "RecomputeAnimationWindowHeight",
    "SloughToTargetWindowWidth",
    "SloughToTargetWindowHeight",
    "SloughToTargetListMargin",
    "ExportSettingsWindowWidth",
    "ExportSettingsWindowHeight",
    "CloseFileWidthOffset",
    "CloseFileHeightOffset",
    "CloseFileButtonsHorizontalGap",
    "CloseFileButtonsVerticalBottomOffset",
    "ExitDialogWidthOffset",
    "ExitDialogHeightOffset",
    "ExitDialogTextWidthOffset",
    "ExitDialogListCtrlHeightOffset",
    "ExitDialogButtonsRightOffset",
    "ExitDialogButtonsGap",
    "ExitDialogButtonsWidthOffset",
    "ExitDialogButtonsBottomOffset",
    "ExitDialogListCtrlLeftOffset",
    "ExitDialogListCtrlTopOffset",
    "ExitDialogMsgTextLeftOffset",
    "ExitDialogMsgTextTopOffset",
    "PreferencesWindowWidth",
    "PreferencesWindowHeight",
    "PreferencesPanelWidth",
    "PreferencesPanelHeight",
    "PreferencesWindowSettingsButtonLeftOffset",
    "PreferencesWindowSettingsButtonTopOffset",
    "PreferencesWindowTopLeftBorderVerticalOffset",
    "ShortcutWindowWidth",
    "ShortcutWindowHeight",
    "ShortcutButtonsTopOffset",
    "ShortcutButtonsRightOffset",
    "ShortcutPanelWidthOffset",
    "ShortcutWindowTextOffsetLeft",
    "ShortcutPanelFirstColumnWidth",
    "ShortcutPanelSecondColumnWidth",
    "ShortcutPanelThirdColumnWidth",
    "CharacterListCtrlIconRightOffsetWhenBindPoseUsedAsRef",
    "CharacterListCtrlEyeIconRightOffset",
    "SpinnerIconOffsetHeight",
    "SpinnerSliderDotDimension",
    "SpinnerSliderToCenterCloseDistance",
    "SpinnerSliderToCenterFarDistance",
    "SpinnerSliderHalfWidth",
    "SpinnerCenterOffset",
    "SpinnerSliderRailToCourseHalfGap",
    "SpinnerBlendshapeJointEdit_N_CoordFromCenterX",
    "SpinnerBlendshapeJointEdit_N_CoordFromCenterY",
    "SpinnerBlendshapeJointEdit_S_CoordFromCenterX",
    "SpinnerBlendshapeJointEdit_S_CoordFromCenterY",
    "SpinnerBlendshapeJointEdit_E_CoordFromCenterX",
    "SpinnerBlendshapeJointEdit_E_CoordFromCenterY",
    "SpinnerBlendshapeJointEdit_W_CoordFromCenterX",
    "SpinnerBlendshapeJointEdit_W_CoordFromCenterY",
    "SettingsShadingButtonsOffset",
    "SettingsShadingButtonsGap",
    "SettingsLayoutButtonsOffset",
    "SettingsLayoutButtonsGap",
    "SettingsCharacterButtonsOffset",
    "SettingsCharacterButtonsGap",
    "MsgBoxHorizontalOffset",
    "MsgBoxHorizontalFirstOffset",
    "MsgBoxVerticalOffset",
    "MsgBoxOKCancelButtonsOffsetTop",
    "MsgBoxOKCancelButtonsGap",
    "UserDataConsentTopOffset",
    "UserDataConsentOtherOffset",
    "UserDataConsentTitleLeftOffset",
    "UserDataConsentTitleTopOffset",
    "LogBarHeight",
    "LogBarSideMargin",
    "LogBarCenterGap",
    "LogBarHeightMargin",
    "ProgressBarProgressRectEmptyRightOffset",
    "ProgressBarProgressRectFullRightOffset",
    "LogProgressDisplayHeight",
    "LogProgressLeftOffset",
    "LogProgressHeightOffset",
    "LogProgressTextOffset",
    "LogProgressBarBrandViewportGap",
    "PerfFeedbackTop",
    "PerfFeedbackLeft",
    "PerfFeedbackVerticalGap",
    "PerfFeedbackBottomGap",
    "PerfFeedbackBarWidth",
    "CameraViewOffset",
    "CameraViewFullsizeOffsetX",
    "CameraViewFullsizeOffsetY",
    "CameraViewWidth",
    "CameraViewHeight",
    "CloseButtonRightOffset",
    "CloseButtonTopOffset",
    "CaptionLeftOffset",
    "CaptionTopOffset",
    "CheckBoxVerticalBoxToFontHalfOffset",
    "CheckBoxHorizontalOffset",
    "CheckBoxToTextGap",
    "CheckBoxLeftDeflateRect",
    "CheckBoxTopDeflateRect",
    "CheckBoxRightDeflateRect",
    "CheckBoxBottomDeflateRect",
    "SlideWidth",
    "SlideHeight",
    "SliderLineThicknessAndBottomOffset",
    "SliderThumbWidthOffset",
    "RenderButtonStampBoxLeftOffsetRect",
    "RenderButtonStampBoxTopOffsetRect",
    "RenderButtonStampBoxBetaIconWidth",
    "RenderButtonStampBoxBetaIconHeight",
    "TextWidthOffset",
    "RenderTextOffset",
    "ButtonTextHalfOffsetWidth",
    "ComboTextVerticalHalfOffset",
    "RenderComboDropButtonHeightOffset",
    "RenderComboDeflateRect",
    "RenderEditStringWidth",
    "RenderEditVerticalHalfOffset",
    "RenderEditTextOffset",
    "RadioButtonHorizontalOffset",
    "RadioButtonTextGap",
    "SizeBarHeight",
    "SizeBarMinimumY",
    "SizeBarGizmoTopOffset",
    "SizeBarGizmoCenterLeftOffset",
    "SizeBarGizmoDotPlusGapWidth",
    "SizeBarGizmoDotWidth",
    "ContextMenuLineHeightOffset",
    "ContextMenuSeparatorHalfWidth",
    "PaintPartCoverHeight",
    "InterfaceInformationTextLeftOffset",
    "InterfaceInformationTextAboveHeightOffset",
    "InterfaceInformationTextAboveHeightGap",
    "InterfaceInformationCarriageReturnCriterion",
    "InterfaceInformationOccupyLeftoverSpaceHeightLeft",
    "InterfaceInformationOccupyLeftoverSpaceWidthLeft",
    "LogoButtonMenuWidth",
    "MultiLineEditDeflateRect",
    "MultiLineEditLinesVerticalGap",
    "PomeliaViewHierarchyVertexPickInflateRect",
    "BasicOneOffsetRect",
    "HierarchyDialogCtrlWidthGap",
    "HierarchyDialogCtrlNoIconTextureGap",
    "HierarchyCtrlNoLevelsLeftOffset",
    "HierarchyCtrlLeftOffset",
    "HierarchyCtrlTopOffset",
    "HierarchyCtrlPlusSignSize",
    "RenderListCtrlWidthOffset",
    "TimeLineTIME_MARGIN",
    "TimeLineTIME_TACK_HEIGHT",
    "TimeLineBUTTON_VERTICAL_GAP",
    "TimeLineBUTTON_LATERAL_GAP",
    "TimeLineTOP_PANEL_HEIGHT",
    "TimeLineBUTTON_GAP",
    "TimeLineLINE_HEIGHT",
    "TimeLineLINE_GAP",
    "TimeLineSIDE_MARGIN",
    "TimeLineSCROLLBAR_HEIGHT",
    "TimeLineSCROLLBAR_GAP",
    "TimeLineBOTTOM_GAP",
    "TimeLineKEY_WIDTH",
    "TimeLineARROW_KEY_GAP",
    "TimeLineARROW_SELECTED_KEY_GAP",
    "TimeLineARROW_VALUE_GAP",
    "TimeLineSCROLLBAR_VERT_GAP",
    "TimeLineMB_LEFT_BUTTON_GAP",
    "TimeLineMB_HORZ_BUTTON_GAP",
    "TimeLineMB_VERT_BUTTON_GAP",
    "TimeLineVERT_SCROLL_BAR_GAP",
    "TimeLineButtonVerticalOffset",
    "TimeLineButtonVerticalGap",
    "TimeLineHelpButtonOffSetRight",
    "TimeLineSettingsButtonOffsetWidth",
    "TimeLineSettingsAndHelpButtonsOffsetHeight",
    "TimeLineTextLeftOffset",
    "TimeLineTextTopOffset",
    "TimeLineTextLeftSpecialOffset",
    "TimeLineSCROLLBAR_KEY_WIDTH",
    "TimelineTimeWidth",
    "CurveboardSplinesSquaresSide",
    "CurveboardTANGENT_LENGTH",
    "CurveboardTANGENT_QUAT_LENGTH",
    "CurveboardTangentGizmoSize",
    "CurveboardTangentGizmoSizePick",
    "CurveboardRightShiftBetweenKeyValueAndTimelinePlayingVerticalBar",
    "LayoutMarginBottom",
    "LayoutMarginTop",
    "LayoutMarginLeft",
    "LayoutMarginRight",
    "LayoutMarginCenter",
    "LayoutLittleViewLeftMarginFromCenter",
    "LassoAndRingDetectionDistance",
    "AutoriggerDragButtonLeftOffsetRect",
    "AutoriggerDragButtonTopOffsetRect",
    "BetaFlagButtonLeftOffsetRect",
    "BetaFlagButtonTopOffsetRect",
    "CameraViewButtonMenuWidth",
    "CameraViewButtonTextHeight",
    "CameraViewButtonOneCharacterWidth",
    "CameraViewButtonPickingOffset",
    "SpaceSwitchingWindowHeight"};

// Each name is a reference into the table and not a copy, so code that reads TabWidth sees the
// value left by the constructor's scaling, and a write through the name changes the table. The
// indexes are written by hand: an entry inserted in the middle moves all later values, and every
// following index here must be raised by one. Appending at the end avoids that.
int& CRenderEngine::TabWidth = CRenderEngine::UISizes[0];
int& CRenderEngine::TabWidthOverlap = CRenderEngine::UISizes[1];
int& CRenderEngine::TabLogoButtonOffset = CRenderEngine::UISizes[2];
int& CRenderEngine::TabNameLeftOffset = CRenderEngine::UISizes[3];
int& CRenderEngine::TabCloseLeftOffset = CRenderEngine::UISizes[4];
int& CRenderEngine::TabHeight = CRenderEngine::UISizes[5];
int& CRenderEngine::TabHeightOffset = CRenderEngine::UISizes[6];
int& CRenderEngine::DockLeftRightScreenMargin = CRenderEngine::UISizes[7];
int& CRenderEngine::DockDownScreenMargin = CRenderEngine::UISizes[8];
int& CRenderEngine::InterfaceManagerSetMinY = CRenderEngine::UISizes[9];
int& CRenderEngine::DialogMinHeight = CRenderEngine::UISizes[10];
int& CRenderEngine::DialogHeightOffset = CRenderEngine::UISizes[11];
int& CRenderEngine::GenericDialogInitHeight = CRenderEngine::UISizes[12];
int& CRenderEngine::GenericDialogFoldTriangleLeftOffset = CRenderEngine::UISizes[13];
int& CRenderEngine::GenericDialogFoldTriangleTopOffset = CRenderEngine::UISizes[14];
int& CRenderEngine::GenericDialogTitleTopOffset = CRenderEngine::UISizes[15];
int& CRenderEngine::GenericDialogHelpAndPrefButtonsRightOffset = CRenderEngine::UISizes[16];
int& CRenderEngine::GenericDialogCloseButtonsRightOffset = CRenderEngine::UISizes[17];
int& CRenderEngine::GenericDialogHelpAndPrefButtonsHorizontalGap = CRenderEngine::UISizes[18];
int& CRenderEngine::GenericDialogHelpAndPrefButtonsTopOffset = CRenderEngine::UISizes[19];
int& CRenderEngine::GenericDialogCloseButtonsTopOffset = CRenderEngine::UISizes[20];
int& CRenderEngine::ControlWindowWidth = CRenderEngine::UISizes[21];
int& CRenderEngine::ControlWindowClosedHeight = CRenderEngine::UISizes[22];
int& CRenderEngine::SkinWorkshopWeightEditsWidthOffset = CRenderEngine::UISizes[23];
int& CRenderEngine::SkinWorkshopDrawWeightInfoLeftOffset = CRenderEngine::UISizes[24];
int& CRenderEngine::SkinWorkshopDrawWeightInfoLinesGap = CRenderEngine::UISizes[25];
int& CRenderEngine::SkinWorkshopAttenuatedBrushCenter = CRenderEngine::UISizes[26];
int& CRenderEngine::SkinWorkshopScannerInfoIconOffsetHeight = CRenderEngine::UISizes[27];
int& CRenderEngine::SkinWorkshopScannerInfoWeightOffsetHeight = CRenderEngine::UISizes[28];
int& CRenderEngine::SkinWorkshopListOffSetRight = CRenderEngine::UISizes[29];
int& CRenderEngine::SkinWorkshopTextInflateRect = CRenderEngine::UISizes[30];
int& CRenderEngine::StackerSlidesAndHammersWidthOffset = CRenderEngine::UISizes[31];
int& CRenderEngine::StackerTimeEditsWidthOffset = CRenderEngine::UISizes[32];
int& CRenderEngine::StackerGapEditsWidthOffset = CRenderEngine::UISizes[33];
int& CRenderEngine::StackerGapEditsWidthOffsetOnOffset = CRenderEngine::UISizes[34];
int& CRenderEngine::StackerKeysHeight = CRenderEngine::UISizes[35];
int& CRenderEngine::StackerKeysHeightOffset = CRenderEngine::UISizes[36];
int& CRenderEngine::StackerKeysHeightOffsetAudio = CRenderEngine::UISizes[37];
int& CRenderEngine::StackerTimeEditsLeftOffset = CRenderEngine::UISizes[38];
int& CRenderEngine::StackerKeyTopOffset = CRenderEngine::UISizes[39];
int& CRenderEngine::StackerKeyHeightGap = CRenderEngine::UISizes[40];
int& CRenderEngine::StackerTooManyLinesTopOffset = CRenderEngine::UISizes[41];
int& CRenderEngine::StackerKeyListWidth = CRenderEngine::UISizes[42];
int& CRenderEngine::StackerKeysTimeKeysLinesLenght = CRenderEngine::UISizes[43];
int& CRenderEngine::StackerWidthOffset = CRenderEngine::UISizes[44];
int& CRenderEngine::StackerLineWidthOffset = CRenderEngine::UISizes[45];
int& CRenderEngine::StackerAnotherWidthOffset = CRenderEngine::UISizes[46];
int& CRenderEngine::TransformInitWidthOffset = CRenderEngine::UISizes[47];
int& CRenderEngine::TransformInitHeightOffset = CRenderEngine::UISizes[48];
int& CRenderEngine::TransformChannelsIconLeftOffset = CRenderEngine::UISizes[49];
int& CRenderEngine::TransformChannelsButtonLeftOffset = CRenderEngine::UISizes[50];
int& CRenderEngine::TransformCheckLeftOffset = CRenderEngine::UISizes[51];
int& CRenderEngine::TransformSeparatorWidthOffset = CRenderEngine::UISizes[52];
int& CRenderEngine::TransformSeparatorHeightOffset = CRenderEngine::UISizes[53];
int& CRenderEngine::TransformTridentThickness = CRenderEngine::UISizes[54];
int& CRenderEngine::TransformTridentHalfHeight = CRenderEngine::UISizes[55];
int& CRenderEngine::TransformTridentWidth = CRenderEngine::UISizes[56];
int& CRenderEngine::AboutWindowWidth = CRenderEngine::UISizes[57];
int& CRenderEngine::AboutWindowHeight = CRenderEngine::UISizes[58];
int& CRenderEngine::RenameWindowWidth = CRenderEngine::UISizes[59];
int& CRenderEngine::RenameWindowHeight = CRenderEngine::UISizes[60];
int& CRenderEngine::LogoVersionNumberWidth = CRenderEngine::UISizes[61];
int& CRenderEngine::LogoVersionNumberHeight = CRenderEngine::UISizes[62];
int& CRenderEngine::WelcomeWindowWidth = CRenderEngine::UISizes[63];
int& CRenderEngine::WelcomeWindowHeight = CRenderEngine::UISizes[64];
int& CRenderEngine::SketchfabLoginWindowWidth = CRenderEngine::UISizes[65];
int& CRenderEngine::SketchfabLoginWindowHeight = CRenderEngine::UISizes[66];
int& CRenderEngine::SketchfabExportWindowWidth = CRenderEngine::UISizes[67];
int& CRenderEngine::SketchfabExportWindowHeight = CRenderEngine::UISizes[68];
int& CRenderEngine::ImportWindowWidth = CRenderEngine::UISizes[69];
int& CRenderEngine::ImportWindowHeigth = CRenderEngine::UISizes[70];
int& CRenderEngine::RecomputeAnimationWindowWidth = CRenderEngine::UISizes[71];
int& CRenderEngine::RecomputeAnimationWindowHeight = CRenderEngine::UISizes[72];
int& CRenderEngine::SloughToTargetWindowWidth = CRenderEngine::UISizes[73];
int& CRenderEngine::SloughToTargetWindowHeight = CRenderEngine::UISizes[74];
int& CRenderEngine::SloughToTargetListMargin = CRenderEngine::UISizes[75];
int& CRenderEngine::ExportSettingsWindowWidth = CRenderEngine::UISizes[76];
int& CRenderEngine::ExportSettingsWindowHeight = CRenderEngine::UISizes[77];
int& CRenderEngine::CloseFileWidthOffset = CRenderEngine::UISizes[78];
int& CRenderEngine::CloseFileHeightOffset = CRenderEngine::UISizes[79];
int& CRenderEngine::CloseFileButtonsHorizontalGap = CRenderEngine::UISizes[80];
int& CRenderEngine::CloseFileButtonsVerticalBottomOffset = CRenderEngine::UISizes[81];
int& CRenderEngine::ExitDialogWidthOffset = CRenderEngine::UISizes[82];
int& CRenderEngine::ExitDialogHeightOffset = CRenderEngine::UISizes[83];
int& CRenderEngine::ExitDialogTextWidthOffset = CRenderEngine::UISizes[84];
int& CRenderEngine::ExitDialogListCtrlHeightOffset = CRenderEngine::UISizes[85];
int& CRenderEngine::ExitDialogButtonsRightOffset = CRenderEngine::UISizes[86];
int& CRenderEngine::ExitDialogButtonsGap = CRenderEngine::UISizes[87];
int& CRenderEngine::ExitDialogButtonsWidthOffset = CRenderEngine::UISizes[88];
int& CRenderEngine::ExitDialogButtonsBottomOffset = CRenderEngine::UISizes[89];
int& CRenderEngine::ExitDialogListCtrlLeftOffset = CRenderEngine::UISizes[90];
int& CRenderEngine::ExitDialogListCtrlTopOffset = CRenderEngine::UISizes[91];
int& CRenderEngine::ExitDialogMsgTextLeftOffset = CRenderEngine::UISizes[92];
int& CRenderEngine::ExitDialogMsgTextTopOffset = CRenderEngine::UISizes[93];
int& CRenderEngine::PreferencesWindowWidth = CRenderEngine::UISizes[94];
int& CRenderEngine::PreferencesWindowHeight = CRenderEngine::UISizes[95];
int& CRenderEngine::PreferencesPanelWidth = CRenderEngine::UISizes[96];
int& CRenderEngine::PreferencesPanelHeight = CRenderEngine::UISizes[97];
int& CRenderEngine::PreferencesWindowSettingsButtonLeftOffset = CRenderEngine::UISizes[98];
int& CRenderEngine::PreferencesWindowSettingsButtonTopOffset = CRenderEngine::UISizes[99];
int& CRenderEngine::PreferencesWindowTopLeftBorderVerticalOffset = CRenderEngine::UISizes[100];
int& CRenderEngine::ShortcutWindowWidth = CRenderEngine::UISizes[101];
int& CRenderEngine::ShortcutWindowHeight = CRenderEngine::UISizes[102];
int& CRenderEngine::ShortcutButtonsTopOffset = CRenderEngine::UISizes[103];
int& CRenderEngine::ShortcutButtonsRightOffset = CRenderEngine::UISizes[104];
int& CRenderEngine::ShortcutPanelWidthOffset = CRenderEngine::UISizes[105];
int& CRenderEngine::ShortcutWindowTextOffsetLeft = CRenderEngine::UISizes[106];
int& CRenderEngine::ShortcutPanelFirstColumnWidth = CRenderEngine::UISizes[107];
int& CRenderEngine::ShortcutPanelSecondColumnWidth = CRenderEngine::UISizes[108];
int& CRenderEngine::ShortcutPanelThirdColumnWidth = CRenderEngine::UISizes[109];
int& CRenderEngine::CharacterListCtrlIconRightOffsetWhenBindPoseUsedAsRef = CRenderEngine::UISizes[110];
int& CRenderEngine::CharacterListCtrlEyeIconRightOffset = CRenderEngine::UISizes[111];
int& CRenderEngine::SpinnerIconOffsetHeight = CRenderEngine::UISizes[112];
int& CRenderEngine::SpinnerSliderDotDimension = CRenderEngine::UISizes[113];
int& CRenderEngine::SpinnerSliderToCenterCloseDistance = CRenderEngine::UISizes[114];
int& CRenderEngine::SpinnerSliderToCenterFarDistance = CRenderEngine::UISizes[115];
int& CRenderEngine::SpinnerSliderHalfWidth = CRenderEngine::UISizes[116];
int& CRenderEngine::SpinnerCenterOffset = CRenderEngine::UISizes[117];
int& CRenderEngine::SpinnerSliderRailToCourseHalfGap = CRenderEngine::UISizes[118];
// This group of eight holds signed offsets from a center, so some values are negative. The scaling
// cast drops the fraction toward zero on both sides: at a factor of 1.5, -65 becomes -97 and not
// -98, just as 65 would become 97.
int& CRenderEngine::SpinnerBlendshapeJointEdit_N_CoordFromCenterX = CRenderEngine::UISizes[119];
int& CRenderEngine::SpinnerBlendshapeJointEdit_N_CoordFromCenterY = CRenderEngine::UISizes[120];
int& CRenderEngine::SpinnerBlendshapeJointEdit_S_CoordFromCenterX = CRenderEngine::UISizes[121];
int& CRenderEngine::SpinnerBlendshapeJointEdit_S_CoordFromCenterY = CRenderEngine::UISizes[122];
int& CRenderEngine::SpinnerBlendshapeJointEdit_E_CoordFromCenterX = CRenderEngine::UISizes[123];
int& CRenderEngine::SpinnerBlendshapeJointEdit_E_CoordFromCenterY = CRenderEngine::UISizes[124];
int& CRenderEngine::SpinnerBlendshapeJointEdit_W_CoordFromCenterX = CRenderEngine::UISizes[125];
int& CRenderEngine::SpinnerBlendshapeJointEdit_W_CoordFromCenterY = CRenderEngine::UISizes[126];
int& CRenderEngine::SettingsShadingButtonsOffset = CRenderEngine::UISizes[127];
int& CRenderEngine::SettingsShadingButtonsGap = CRenderEngine::UISizes[128];
int& CRenderEngine::SettingsLayoutButtonsOffset = CRenderEngine::UISizes[129];
int& CRenderEngine::SettingsLayoutButtonsGap = CRenderEngine::UISizes[130];
int& CRenderEngine::SettingsCharacterButtonsOffset = CRenderEngine::UISizes[131];
int& CRenderEngine::SettingsCharacterButtonsGap = CRenderEngine::UISizes[132];
int& CRenderEngine::MsgBoxHorizontalOffset = CRenderEngine::UISizes[133];
int& CRenderEngine::MsgBoxHorizontalFirstOffset = CRenderEngine::UISizes[134];
int& CRenderEngine::MsgBoxVerticalOffset = CRenderEngine::UISizes[135];
int& CRenderEngine::MsgBoxOKCancelButtonsOffsetTop = CRenderEngine::UISizes[136];
int& CRenderEngine::MsgBoxOKCancelButtonsGap = CRenderEngine::UISizes[137];
int& CRenderEngine::UserDataConsentTopOffset = CRenderEngine::UISizes[138];
int& CRenderEngine::UserDataConsentOtherOffset = CRenderEngine::UISizes[139];
int& CRenderEngine::UserDataConsentTitleLeftOffset = CRenderEngine::UISizes[140];
int& CRenderEngine::UserDataConsentTitleTopOffset = CRenderEngine::UISizes[141];
int& CRenderEngine::LogBarHeight = CRenderEngine::UISizes[142];
int& CRenderEngine::LogBarSideMargin = CRenderEngine::UISizes[143];
int& CRenderEngine::LogBarCenterGap = CRenderEngine::UISizes[144];
int& CRenderEngine::LogBarHeightMargin = CRenderEngine::UISizes[145];
int& CRenderEngine::ProgressBarProgressRectEmptyRightOffset = CRenderEngine::UISizes[146];
int& CRenderEngine::ProgressBarProgressRectFullRightOffset = CRenderEngine::UISizes[147];
int& CRenderEngine::LogProgressDisplayHeight = CRenderEngine::UISizes[148];
int& CRenderEngine::LogProgressLeftOffset = CRenderEngine::UISizes[149];
int& CRenderEngine::LogProgressHeightOffset = CRenderEngine::UISizes[150];
int& CRenderEngine::LogProgressTextOffset = CRenderEngine::UISizes[151];
int& CRenderEngine::LogProgressBarBrandViewportGap = CRenderEngine::UISizes[152];
int& CRenderEngine::PerfFeedbackTop = CRenderEngine::UISizes[153];
int& CRenderEngine::PerfFeedbackLeft = CRenderEngine::UISizes[154];
int& CRenderEngine::PerfFeedbackVerticalGap = CRenderEngine::UISizes[155];
int& CRenderEngine::PerfFeedbackBottomGap = CRenderEngine::UISizes[156];
int& CRenderEngine::PerfFeedbackBarWidth = CRenderEngine::UISizes[157];
int& CRenderEngine::CameraViewOffset = CRenderEngine::UISizes[158];
int& CRenderEngine::CameraViewFullsizeOffsetX = CRenderEngine::UISizes[159];
int& CRenderEngine::CameraViewFullsizeOffsetY = CRenderEngine::UISizes[160];
int& CRenderEngine::CameraViewWidth = CRenderEngine::UISizes[161];
int& CRenderEngine::CameraViewHeight = CRenderEngine::UISizes[162];
int& CRenderEngine::CloseButtonRightOffset = CRenderEngine::UISizes[163];
int& CRenderEngine::CloseButtonTopOffset = CRenderEngine::UISizes[164];
int& CRenderEngine::CaptionLeftOffset = CRenderEngine::UISizes[165];
int& CRenderEngine::CaptionTopOffset = CRenderEngine::UISizes[166];
int& CRenderEngine::CheckBoxVerticalBoxToFontHalfOffset = CRenderEngine::UISizes[167];
int& CRenderEngine::CheckBoxHorizontalOffset = CRenderEngine::UISizes[168];
int& CRenderEngine::CheckBoxToTextGap = CRenderEngine::UISizes[169];
int& CRenderEngine::CheckBoxLeftDeflateRect = CRenderEngine::UISizes[170];
int& CRenderEngine::CheckBoxTopDeflateRect = CRenderEngine::UISizes[171];
int& CRenderEngine::CheckBoxRightDeflateRect = CRenderEngine::UISizes[172];
int& CRenderEngine::CheckBoxBottomDeflateRect = CRenderEngine::UISizes[173];
int& CRenderEngine::SlideWidth = CRenderEngine::UISizes[174];
int& CRenderEngine::SlideHeight = CRenderEngine::UISizes[175];
int& CRenderEngine::SliderLineThicknessAndBottomOffset = CRenderEngine::UISizes[176];
int& CRenderEngine::SliderThumbWidthOffset = CRenderEngine::UISizes[177];
int& CRenderEngine::RenderButtonStampBoxLeftOffsetRect = CRenderEngine::UISizes[178];
int& CRenderEngine::RenderButtonStampBoxTopOffsetRect = CRenderEngine::UISizes[179];
int& CRenderEngine::RenderButtonStampBoxBetaIconWidth = CRenderEngine::UISizes[180];
int& CRenderEngine::RenderButtonStampBoxBetaIconHeight = CRenderEngine::UISizes[181];
int& CRenderEngine::TextWidthOffset = CRenderEngine::UISizes[182];
int& CRenderEngine::RenderTextOffset = CRenderEngine::UISizes[183];
int& CRenderEngine::ButtonTextHalfOffsetWidth = CRenderEngine::UISizes[184];
int& CRenderEngine::ComboTextVerticalHalfOffset = CRenderEngine::UISizes[185];
int& CRenderEngine::RenderComboDropButtonHeightOffset = CRenderEngine::UISizes[186];
int& CRenderEngine::RenderComboDeflateRect = CRenderEngine::UISizes[187];
int& CRenderEngine::RenderEditStringWidth = CRenderEngine::UISizes[188];
int& CRenderEngine::RenderEditVerticalHalfOffset = CRenderEngine::UISizes[189];
int& CRenderEngine::RenderEditTextOffset = CRenderEngine::UISizes[190];
int& CRenderEngine::RadioButtonHorizontalOffset = CRenderEngine::UISizes[191];
int& CRenderEngine::RadioButtonTextGap = CRenderEngine::UISizes[192];
int& CRenderEngine::SizeBarHeight = CRenderEngine::UISizes[193];
int& CRenderEngine::SizeBarMinimumY = CRenderEngine::UISizes[194];
int& CRenderEngine::SizeBarGizmoTopOffset = CRenderEngine::UISizes[195];
int& CRenderEngine::SizeBarGizmoCenterLeftOffset = CRenderEngine::UISizes[196];
int& CRenderEngine::SizeBarGizmoDotPlusGapWidth = CRenderEngine::UISizes[197];
int& CRenderEngine::SizeBarGizmoDotWidth = CRenderEngine::UISizes[198];
int& CRenderEngine::ContextMenuLineHeightOffset = CRenderEngine::UISizes[199];
int& CRenderEngine::ContextMenuSeparatorHalfWidth = CRenderEngine::UISizes[200];
int& CRenderEngine::PaintPartCoverHeight = CRenderEngine::UISizes[201];
int& CRenderEngine::InterfaceInformationTextLeftOffset = CRenderEngine::UISizes[202];
int& CRenderEngine::InterfaceInformationTextAboveHeightOffset = CRenderEngine::UISizes[203];
int& CRenderEngine::InterfaceInformationTextAboveHeightGap = CRenderEngine::UISizes[204];
int& CRenderEngine::InterfaceInformationCarriageReturnCriterion = CRenderEngine::UISizes[205];
int& CRenderEngine::InterfaceInformationOccupyLeftoverSpaceHeightLeft = CRenderEngine::UISizes[206];
int& CRenderEngine::InterfaceInformationOccupyLeftoverSpaceWidthLeft = CRenderEngine::UISizes[207];
int& CRenderEngine::LogoButtonMenuWidth = CRenderEngine::UISizes[208];
int& CRenderEngine::MultiLineEditDeflateRect = CRenderEngine::UISizes[209];
int& CRenderEngine::MultiLineEditLinesVerticalGap = CRenderEngine::UISizes[210];
int& CRenderEngine::PomeliaViewHierarchyVertexPickInflateRect = CRenderEngine::UISizes[211];
// Small sizes react coarsely to scaling because fractions are dropped: this 1 stays 1 at a factor
// of 1.5, becomes 2 at 2.0 and would become 0 at a factor below 1.
int& CRenderEngine::BasicOneOffsetRect = CRenderEngine::UISizes[212];
int& CRenderEngine::HierarchyDialogCtrlWidthGap = CRenderEngine::UISizes[213];
int& CRenderEngine::HierarchyDialogCtrlNoIconTextureGap = CRenderEngine::UISizes[214];
int& CRenderEngine::HierarchyCtrlNoLevelsLeftOffset = CRenderEngine::UISizes[215];
int& CRenderEngine::HierarchyCtrlLeftOffset = CRenderEngine::UISizes[216];
int& CRenderEngine::HierarchyCtrlTopOffset = CRenderEngine::UISizes[217];
int& CRenderEngine::HierarchyCtrlPlusSignSize = CRenderEngine::UISizes[218];
int& CRenderEngine::RenderListCtrlWidthOffset = CRenderEngine::UISizes[219];
int& CRenderEngine::TimeLineTIME_MARGIN = CRenderEngine::UISizes[220];
int& CRenderEngine::TimeLineTIME_TACK_HEIGHT = CRenderEngine::UISizes[221];
int& CRenderEngine::TimeLineBUTTON_VERTICAL_GAP = CRenderEngine::UISizes[222];
int& CRenderEngine::TimeLineBUTTON_LATERAL_GAP = CRenderEngine::UISizes[223];
int& CRenderEngine::TimeLineTOP_PANEL_HEIGHT = CRenderEngine::UISizes[224];
int& CRenderEngine::TimeLineBUTTON_GAP = CRenderEngine::UISizes[225];
int& CRenderEngine::TimeLineLINE_HEIGHT = CRenderEngine::UISizes[226];
int& CRenderEngine::TimeLineLINE_GAP = CRenderEngine::UISizes[227];
int& CRenderEngine::TimeLineSIDE_MARGIN = CRenderEngine::UISizes[228];
int& CRenderEngine::TimeLineSCROLLBAR_HEIGHT = CRenderEngine::UISizes[229];
int& CRenderEngine::TimeLineSCROLLBAR_GAP = CRenderEngine::UISizes[230];
// Starts as three times LogBarHeight but is scaled on its own, so the ratio can drift by rounding.
// At a factor of 1.5 this entry goes from 39 to 58, while LogBarHeight goes from 13 to 19, and
// three times 19 is 57.
int& CRenderEngine::TimeLineBOTTOM_GAP = CRenderEngine::UISizes[231];
int& CRenderEngine::TimeLineKEY_WIDTH = CRenderEngine::UISizes[232];
int& CRenderEngine::TimeLineARROW_KEY_GAP = CRenderEngine::UISizes[233];
int& CRenderEngine::TimeLineARROW_SELECTED_KEY_GAP = CRenderEngine::UISizes[234];
int& CRenderEngine::TimeLineARROW_VALUE_GAP = CRenderEngine::UISizes[235];
int& CRenderEngine::TimeLineSCROLLBAR_VERT_GAP = CRenderEngine::UISizes[236];
int& CRenderEngine::TimeLineMB_LEFT_BUTTON_GAP = CRenderEngine::UISizes[237];
int& CRenderEngine::TimeLineMB_HORZ_BUTTON_GAP = CRenderEngine::UISizes[238];
int& CRenderEngine::TimeLineMB_VERT_BUTTON_GAP = CRenderEngine::UISizes[239];
int& CRenderEngine::TimeLineVERT_SCROLL_BAR_GAP = CRenderEngine::UISizes[240];
int& CRenderEngine::TimeLineButtonVerticalOffset = CRenderEngine::UISizes[241];
int& CRenderEngine::TimeLineButtonVerticalGap = CRenderEngine::UISizes[242];
int& CRenderEngine::TimeLineHelpButtonOffSetRight = CRenderEngine::UISizes[243];
int& CRenderEngine::TimeLineSettingsButtonOffsetWidth = CRenderEngine::UISizes[244];
int& CRenderEngine::TimeLineSettingsAndHelpButtonsOffsetHeight = CRenderEngine::UISizes[245];
int& CRenderEngine::TimeLineTextLeftOffset = CRenderEngine::UISizes[246];
int& CRenderEngine::TimeLineTextTopOffset = CRenderEngine::UISizes[247];
int& CRenderEngine::TimeLineTextLeftSpecialOffset = CRenderEngine::UISizes[248];
int& CRenderEngine::TimeLineSCROLLBAR_KEY_WIDTH = CRenderEngine::UISizes[249];
int& CRenderEngine::TimelineTimeWidth = CRenderEngine::UISizes[250];
int& CRenderEngine::CurveboardSplinesSquaresSide = CRenderEngine::UISizes[251];
int& CRenderEngine::CurveboardTANGENT_LENGTH = CRenderEngine::UISizes[252];
int& CRenderEngine::CurveboardTANGENT_QUAT_LENGTH = CRenderEngine::UISizes[253];
int& CRenderEngine::CurveboardTangentGizmoSize = CRenderEngine::UISizes[254];
int& CRenderEngine::CurveboardTangentGizmoSizePick = CRenderEngine::UISizes[255];
int& CRenderEngine::CurveboardRightShiftBetweenKeyValueAndTimelinePlayingVerticalBar =
    CRenderEngine::UISizes[256];
int& CRenderEngine::LayoutMarginBottom = CRenderEngine::UISizes[257];
int& CRenderEngine::LayoutMarginTop = CRenderEngine::UISizes[258];
int& CRenderEngine::LayoutMarginLeft = CRenderEngine::UISizes[259];
int& CRenderEngine::LayoutMarginRight = CRenderEngine::UISizes[260];
int& CRenderEngine::LayoutMarginCenter = CRenderEngine::UISizes[261];
int& CRenderEngine::LayoutLittleViewLeftMarginFromCenter = CRenderEngine::UISizes[262];
int& CRenderEngine::LassoAndRingDetectionDistance = CRenderEngine::UISizes[263];
int& CRenderEngine::AutoriggerDragButtonLeftOffsetRect = CRenderEngine::UISizes[264];
int& CRenderEngine::AutoriggerDragButtonTopOffsetRect = CRenderEngine::UISizes[265];
int& CRenderEngine::BetaFlagButtonLeftOffsetRect = CRenderEngine::UISizes[266];
int& CRenderEngine::BetaFlagButtonTopOffsetRect = CRenderEngine::UISizes[267];
int& CRenderEngine::CameraViewButtonMenuWidth = CRenderEngine::UISizes[268];
int& CRenderEngine::CameraViewButtonTextHeight = CRenderEngine::UISizes[269];
int& CRenderEngine::CameraViewButtonOneCharacterWidth = CRenderEngine::UISizes[270];
int& CRenderEngine::CameraViewButtonPickingOffset = CRenderEngine::UISizes[271];
// Last entry in use: index 272 is UISizesEntriesCount - 1. A new size goes after it and takes
// index 273.
int& CRenderEngine::SpaceSwitchingWindowHeight = CRenderEngine::UISizes[272];

// The cursors are shared by all engines and hold default QCursor values until Init assigns them.
// Init can run again and simply overwrites them.
QCursor CRenderEngine::_cursorStandard;
QCursor CRenderEngine::_cursorBlendshape;
QCursor CRenderEngine::_cursorCamNav;
QCursor CRenderEngine::_cursorCamRotation;
QCursor CRenderEngine::_cursorCamPan;
QCursor CRenderEngine::_cursorCamZoom;
QCursor CRenderEngine::_cursorPickVertex;
QCursor CRenderEngine::_cursorPickVertexAdd;
QCursor CRenderEngine::_cursorPickVertexRemove;
QCursor CRenderEngine::_cursorPickVertexLasso;
QCursor CRenderEngine::_cursorPickVertexLassoAdd;
QCursor CRenderEngine::_cursorPickVertexLassoRemove;
QCursor CRenderEngine::_cursorPickVertexLoop;
QCursor CRenderEngine::_cursorPickVertexLoopAdd;
QCursor CRenderEngine::_cursorPickVertexLoopRemove;
QCursor CRenderEngine::_cursorPickVertexRed;
QCursor CRenderEngine::_cursorPickVertexAddRed;
QCursor CRenderEngine::_cursorPickVertexRemoveRed;
QCursor CRenderEngine::_cursorPickVertexLassoRed;
QCursor CRenderEngine::_cursorPickVertexLassoAddRed;
QCursor CRenderEngine::_cursorPickVertexLassoRemoveRed;
QCursor CRenderEngine::_cursorPickVertexLoopRed;
QCursor CRenderEngine::_cursorPickVertexLoopAddRed;
QCursor CRenderEngine::_cursorPickVertexLoopRemoveRed;
QCursor CRenderEngine::_cursorPickVertexCurveboard;
QCursor CRenderEngine::_cursorPickVertexCurveboardAdd;
QCursor CRenderEngine::_cursorPickVertexCurveboardRemove;
QCursor CRenderEngine::_cursorSpinnerZoneArrows;
QCursor CRenderEngine::_cursorSpinnerZoneRotateBall;
QCursor CRenderEngine::_cursorWeightSpinnerArrows;
QCursor CRenderEngine::_cursorEmpty;
// Bare file names in the order Init asked for them, without the folder. A name is listed even if
// its image could not be loaded, so the list shows what was requested and not what succeeded.
QStringList CRenderEngine::_cursorFilesRead;

// One matrix per level, each relative to the level before it; the full model-view matrix is their
// product from front to back. SetViewMatrix puts the view matrix in front. The deque starts empty,
// and the transform methods call back() on it without a check, so a level must exist before they
// are used.
std::deque<glm::mat4> CRenderEngine::_modelViewMatrixDeque;
glm::mat4 CRenderEngine::_projectionMatrix(1.0f);
glm::mat4 CRenderEngine::_computedModelViewMatrix(1.0f);
// True when the cached product may differ from the deque. Each method here that changes the deque
// raises it, and ComputeModelViewMatrix alone lowers it; a new method that edits the deque must
// raise it too, or drawing continues with the old transform.
bool CRenderEngine::_mustComputeModelViewMatrix = true;
// Components run from 0 to 1. Until the first SetColor this is black with zero alpha, so it is
// fully transparent.
RGBAf CRenderEngine::_actualColor{0.f, 0.f, 0.f, 0.f};
RGBAi CRenderEngine::_colorReset{255, 255, 255, 255};
// Drawers that change the width put 1 back when they are done.
float CRenderEngine::_actualLineWidth = 1.f;

POM_SINGLETON_DESTRUCTOR(CRenderEngine);

// Creation waits for the first call, which leaves time to Install another engine or to set
// DisplaySizesScale. After Release the next call builds a fresh OpenGL engine. The caller gets a
// pointer that it does not own and that becomes invalid at the next Install or Release.
CRenderEngine* CRenderEngine::Get() {
  if (!_Instance) _Instance = new COpenGLRenderEngine();
  return _Instance;
}

// Issues one DrawRect per pair in array order, so where rectangles overlap the later one is drawn
// last. Both arrays must hold at least count elements; with a count of 0 neither pointer is read.
void CRenderEngine::DrawRects(const QRectangle* rects, const RGBAi* colors, size_t count) {
  for (size_t i = 0; i < count; ++i) DrawRect(rects[i], colors[i]);
}

// The empty body ignores the font, position, text and color, so a call that ends here changes no
// drawing state.
void CRenderEngine::NoteText(const CRenderingFont*, const QPoint&, const QString&, const RGBAi&) {}

void CRenderEngine::NoteTextureName(unsigned, const QString&) {}

// Takes ownership of the new engine and destroys the previous one. Installing the engine that is
// already current must do nothing, because the delete would otherwise leave the pointer aimed at a
// destroyed object. A null argument acts like Release. The matrices, cursors and color are static
// and carry over to the new engine.
void CRenderEngine::Install(CRenderEngine* engine) {
  if (engine == _Instance) return;
  delete _Instance;
  _Instance = engine;
}

// Deleting null is harmless, so repeated calls are fine. The pointer is cleared after the delete,
// which means that a Get reached from the destructor returns the engine being destroyed and does
// not create a second one.
void CRenderEngine::Release() {
  delete _Instance;
  _Instance = nullptr;
}

CRenderEngine::CRenderEngine() {
  // The world stack needs one identity level from the start, since SetViewMatrix, PushWorldMatrix
  // and GetWorldMatrix call back() on it without a check. PopWorldMatrix keeps that level in
  // place.
  _worldMatrixStack.emplace_back(1.0f);
  // Scales the shared table in place and drops fractions: at a factor of 1.5, TabHeight goes from
  // 28 to 42 and StackerKeysHeight from 9 to 13. At the default factor of 1 all values stay as
  // they are. The unscaled numbers are not kept anywhere, so a size cannot be recovered after this
  // loop.
  for (int i = 0; i < UISizesEntriesCount; ++i)
    UISizes[i] = static_cast<int>(static_cast<float>(UISizes[i]) * DisplaySizesScale);
  // The reset keeps scaling from compounding. The table is static and already scaled, so a second
  // engine built with the factor still at 1.5 would turn 28 into 42 and then into 63; with the
  // factor back at 1 its loop changes nothing.
  ResourcesScale = 1.0f;
  DisplaySizesScale = 1.0f;
}

CRenderEngine::~CRenderEngine() = default;

// The result is 1 on every path, so the call matters for its side effect: with keep false both
// static factors go back to 1, and with keep true they are left alone.
float CRenderEngine::GetResourceScale(bool keep) {
  if (!keep) {
    ResourcesScale = 1.0f;
    DisplaySizesScale = 1.0f;
  }
  return 1.0f;
}

// Reports a factor of 1 and the normal class through the references, whatever the arguments held
// before. The keep flag has the same meaning as in the other overload: false resets both static
// factors, true only reports.
void CRenderEngine::GetResourceScale(float& scale, EResourceScale& resourceClass, bool keep) {
  scale = 1.0f;
  resourceClass = ResourceScaleNormal;
  if (!keep) {
    ResourcesScale = 1.0f;
    DisplaySizesScale = scale;
  }
}

// Picks the image size and the number by which hot spots must be divided. Hot spots are written
// for the larger images, so those use a divisor of 1 and the smaller ones a divisor of 2. The
// comparison is strict: a scale of exactly 1.7f still gives the small set, and 2.0f gives the
// large one.
QString CRenderEngine::CursorSuffix(float resourceScale, int& divisor) {
  if (resourceScale > 1.7f) {
    divisor = 1;
    return QStringLiteral("_Size2.cur");
  }
  divisor = 2;
  return QStringLiteral("_Size1.cur");
}

// Needs a running Qt GUI application, because QPixmap and the application folder depend on it. It
// should follow construction of the engine, since the suffix depends on ResourcesScale and the
// constructor resets that. With the scale at 1, the stem Curs_Lasso becomes Curs_Lasso_Size1.cur.
void CRenderEngine::Init() {
  int d = 2;
  const QString suffix = CursorSuffix(ResourcesScale, d);
  // The path is relative to the folder of the executable and not to the working directory: a
  // program in /app/bin reads from /app/bin/../Resources/res/, which is /app/Resources/res/.
  const QString folder =
      QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources") + QStringLiteral("/res/");
  _cursorStandard = QCursor(Qt::ArrowCursor);
  // Ties a static cursor to its file stem and to its hot spot, the pixel of the image that counts
  // as the pointer position. The cursor is held by address so that the loop can assign the static
  // member itself.
  struct Entry {
    QCursor* cursor;
    const char* stem;
    int x;
    int y;
  };
  // Hot spots are divided as integers: with d at 2, (50, 41) becomes (25, 20), (13, 34) becomes
  // (6, 17) and (19, 34) becomes (9, 17); with d at 1 they stay as written. Entries with (0, 0)
  // point with their top left pixel and need no division. A new cursor needs a static member and a
  // row here.
  const Entry entries[] = {
      {&_cursorBlendshape, "Curs_Blendshape", 0, 0},
      {&_cursorCamNav, "Curs_Nav_View", 50 / d, 41 / d},
      {&_cursorCamRotation, "Curs_Rot_View", 50 / d, 41 / d},
      {&_cursorCamPan, "Curs_Pan_View", 50 / d, 41 / d},
      {&_cursorCamZoom, "Curs_Zoom_View", 50 / d, 41 / d},
      {&_cursorPickVertex, "Curs_Pick_Vtx", 0, 0},
      {&_cursorPickVertexAdd, "Curs_Pick_Vtx_Add", 0, 0},
      {&_cursorPickVertexRemove, "Curs_Pick_Vtx_Rem", 0, 0},
      {&_cursorPickVertexLasso, "Curs_Lasso", 0, 0},
      {&_cursorPickVertexLassoAdd, "Curs_Lasso_Add", 0, 0},
      {&_cursorPickVertexLassoRemove, "Curs_Lasso_Rem", 0, 0},
      {&_cursorPickVertexLoop, "Curs_Loop", 0, 0},
      {&_cursorPickVertexLoopAdd, "Curs_Loop_Add", 0, 0},
      {&_cursorPickVertexLoopRemove, "Curs_Loop_Rem", 0, 0},
      {&_cursorPickVertexRed, "Curs_R_Pick_Vtx", 0, 0},
      {&_cursorPickVertexAddRed, "Curs_R_Pick_Vtx_Add", 0, 0},
      {&_cursorPickVertexRemoveRed, "Curs_R_Pick_Vtx_Rem", 0, 0},
      {&_cursorPickVertexLassoRed, "Curs_R_Lasso", 0, 0},
      {&_cursorPickVertexLassoAddRed, "Curs_R_Lasso_Add", 0, 0},
      {&_cursorPickVertexLassoRemoveRed, "Curs_R_Lasso_Rem", 0, 0},
      {&_cursorPickVertexLoopRed, "Curs_R_Loop", 0, 0},
      {&_cursorPickVertexLoopAddRed, "Curs_R_Loop_Add", 0, 0},
      {&_cursorPickVertexLoopRemoveRed, "Curs_R_Loop_Rem", 0, 0},
      {&_cursorPickVertexCurveboard, "Curs_Pick_Curv", 0, 0},
      {&_cursorPickVertexCurveboardAdd, "Curs_Pick_Curv_Add", 0, 0},
      {&_cursorPickVertexCurveboardRemove, "Curs_Pick_Curv_Rem", 0, 0},
      {&_cursorSpinnerZoneArrows, "Curs_Spin", 13 / d, 34 / d},
      {&_cursorSpinnerZoneRotateBall, "Curs_Spin_Rot", 19 / d, 34 / d},
      {&_cursorWeightSpinnerArrows, "Curs_WSpin", 13 / d, 34 / d},
  };
  // Without this, a second Init would append the same names again. After one run the list holds 30
  // names: 29 from the entries and the empty cursor's file.
  _cursorFilesRead.clear();
  for (const Entry& e : entries) {
    const QString file = QLatin1String(e.stem) + suffix;
    _cursorFilesRead << file;
    // A file that cannot be read gives a cursor of an empty image.
    *e.cursor = QCursor(QPixmap(folder + file), e.x, e.y);
  }
  // Handled apart from the loop because this file has a single size and so takes no suffix. No hot
  // spot is given either, in which case Qt uses the center of the image.
  _cursorFilesRead << QStringLiteral("Curs_Empty.cur");
  _cursorEmpty = QCursor(QPixmap(folder + QStringLiteral("Curs_Empty.cur")));
}

// Replaces the previous reader. Passing null removes it and brings back the defaults of
// GradientOptions. The function is called later, at each query, so it must remain callable for as
// long as it is set.
void CRenderEngine::SetGradientOptionsReader(void (*reader)(bool&, bool&)) {
  s_gradientOptionsReader = reader;
}

// The defaults are written before the reader runs, so a reader may set one value and leave the
// other untouched. Without a reader the answer is a gradient that is not inverted. Nothing is
// cached, so a change in what the reader reports shows at the next call.
void CRenderEngine::GradientOptions(bool& gradient, bool& inverted) {
  gradient = true;
  inverted = false;
  if (s_gradientOptionsReader) s_gradientOptionsReader(gradient, inverted);
}

// Multiplies the levels from front to back, so a deque of V, A, B gives V * A * B and a vertex
// meets B first and the view matrix last. The product is stored, and further calls return a copy
// of it until a change raises the flag. An empty deque gives the identity matrix.
glm::mat4 CRenderEngine::ComputeModelViewMatrix() {
  if (_mustComputeModelViewMatrix) {
    glm::mat4 product(1.0f);
    for (const glm::mat4& m : _modelViewMatrixDeque) product = product * m;
    _computedModelViewMatrix = product;
    _mustComputeModelViewMatrix = false;
  }
  return _computedModelViewMatrix;
}

// Puts the projection on the left, so that it applies after the model-view transform. Only the
// model-view part is cached; the projection is read afresh at each call, which is why
// SetProjectionMatrix raises no flag.
glm::mat4 CRenderEngine::ComputeModelViewProjectionMatrix() {
  return _projectionMatrix * ComputeModelViewMatrix();
}

// Normals need the inverse transpose to stay perpendicular to surfaces under uneven scaling: a
// scale of (2, 1, 1) stretches positions by 2 along x but multiplies the x of normals by 0.5. The
// matrix must be invertible, so no scale factor may be 0. The result is 4x4 and carries
// translation terms in its bottom row, so normals should use its upper left 3x3 part. It is
// recomputed at each call.
glm::mat4 CRenderEngine::ComputeNormalMatrix() {
  return glm::transpose(glm::inverse(ComputeModelViewMatrix()));
}

// Multiplies on the right of the last level, so the new translation acts on vertices before
// whatever that level already held. Translating by 10 along x and then scaling by 2 sends a vertex
// at x = 1 to 2 and then to 12. The deque must not be empty.
void CRenderEngine::TranslateModelViewMatrix(const glm::vec3& v) {
  _modelViewMatrixDeque.back() = glm::translate(_modelViewMatrixDeque.back(), v);
  _mustComputeModelViewMatrix = true;
}

// The angle is in radians, as GLM expects, and note that GLM takes it before the axis. The axis
// may have any length except zero, since normalizing a zero vector divides by zero and would fill
// the level with invalid numbers.
void CRenderEngine::RotateModelViewMatrix(const glm::vec3& axis, float angle) {
  _modelViewMatrixDeque.back() = glm::rotate(_modelViewMatrixDeque.back(), angle, glm::normalize(axis));
  _mustComputeModelViewMatrix = true;
}

// A factor of 0 on one axis flattens the geometry and makes the matrix impossible to invert, which
// ComputeNormalMatrix depends on.
void CRenderEngine::ScaleModelViewMatrix(const glm::vec3& v) {
  _modelViewMatrixDeque.back() = glm::scale(_modelViewMatrixDeque.back(), v);
  _mustComputeModelViewMatrix = true;
}

// The order matters: m goes on the right, so it applies in the local space of the current level.
// It leaves the world stack alone, so interface scissor rectangles do not move with it.
void CRenderEngine::MultModelViewMatrix(const glm::mat4& m) {
  _modelViewMatrixDeque.back() = _modelViewMatrixDeque.back() * m;
  _mustComputeModelViewMatrix = true;
}

void CRenderEngine::SetProjectionMatrix(const glm::mat4& m) {
  _projectionMatrix = m;
}

// Starts a new model-view chain: all earlier levels are dropped and the view matrix becomes the
// only one. On the world side only the top level is reset to identity and the depth stays. Call it
// outside push and pop pairs, because a pop that follows would remove the view level itself.
void CRenderEngine::SetViewMatrix(const glm::mat4& view) {
  _worldMatrixStack.back() = glm::mat4(1.0f);
  _modelViewMatrixDeque.clear();
  _modelViewMatrixDeque.push_back(view);
  _mustComputeModelViewMatrix = true;
}

// Despite the name it replaces nothing: m is multiplied into the last model-view level, so two
// calls with a shift of 5 add up to 10. The matrix that GetWorldMatrix returns is not changed.
void CRenderEngine::SetWorldMatrix(const glm::mat4& m) {
  MultModelViewMatrix(m);
}

// The two stacks open a level differently. A world level holds the accumulated matrix, so the top
// is copied; a model-view level is relative and starts as identity, since copying it would apply
// the parent twice in the product. With a parent shift of 10 and then a shift of 5 inside, the
// world levels read 10 and 15 and the model-view levels 10 and 5, which also make 15.
void CRenderEngine::PushWorldMatrix() {
  _worldMatrixStack.push_back(_worldMatrixStack.back());
  _modelViewMatrixDeque.emplace_back(1.0f);
  _mustComputeModelViewMatrix = true;
}

void CRenderEngine::PopWorldMatrix() {
  // The bottom world level stays: unpaired pops must not leave the stack empty.
  if (_worldMatrixStack.size() > 1) _worldMatrixStack.pop_back();
  // Dropping the last level undoes all transforms made since the matching push, as they were
  // confined to that level. Unlike the world stack, this deque may become empty: an extra pop
  // removes the view matrix, and SetViewMatrix is then needed before further transform calls.
  if (!_modelViewMatrixDeque.empty()) _modelViewMatrixDeque.pop_back();
  _mustComputeModelViewMatrix = true;
}

// Gives direct access to the top world level, so a caller can write into it. Such a write affects
// later scissor rectangles but not the model-view matrix. Do not keep the reference across a push
// or a pop, since the level it refers to may be gone.
glm::mat4& CRenderEngine::GetWorldMatrix() {
  return _worldMatrixStack.back();
}

// Updates both sides so that drawing and scissoring shift together. GLM indexes by column first,
// so top[3] is the translation column: a level at (10, 20) moved by (5, 0, 0) becomes (15, 20).
// The world side adds the offset directly, while the model-view side applies it in the space of
// its last level, so the two agree only while no rotation or scale is in effect.
void CRenderEngine::TranslateWorld(float x, float y, float z) {
  glm::mat4& top = _worldMatrixStack.back();
  top[3][0] += x;
  top[3][1] += y;
  top[3][2] += z;
  TranslateModelViewMatrix(glm::vec3(x, y, z));
}

// Turns the model-view side only. The top world matrix keeps its value, so scissor rectangles
// pushed afterwards are placed as if there were no rotation. The angle is in radians and the axis
// must not be zero.
void CRenderEngine::RotateWorld(float x, float y, float z, float angle) {
  RotateModelViewMatrix(glm::vec3(x, y, z), angle);
}

// Like RotateWorld it leaves the world matrix alone, so a rectangle pushed for scissoring keeps
// its unscaled size.
void CRenderEngine::ScaleWorld(float x, float y, float z) {
  ScaleModelViewMatrix(glm::vec3(x, y, z));
}

// Maps bytes from 0 to 255 onto 0 to 1, so 255 gives exactly 1 and 128 about 0.502. The f suffix
// keeps the division in floating point. The color is only stored here and stays in force until the
// next call.
void CRenderEngine::SetColor(const RGBAi& c) {
  _actualColor = RGBAf{c.r / 255.f, c.g / 255.f, c.b / 255.f, c.a / 255.f};
}

// Reads four consecutive bytes in the order red, green, blue, alpha, so a color of three bytes
// must not be passed.
void CRenderEngine::SetColor(const unsigned char* p) {
  SetColor(RGBAi{p[0], p[1], p[2], p[3]});
}

// Returns the live deque, which a caller can copy to save the transform state. Editing it through
// this reference does not raise the flag; passing the same deque to SetModelViewMatrixDeque
// afterwards does.
std::deque<glm::mat4>& CRenderEngine::GetModelViewMatrixDeque() {
  return _modelViewMatrixDeque;
}

// Restores a saved deque, or just marks the cached product as outdated when it is given the live
// deque itself. That is why the flag is raised even if the copy is skipped. The world stack is not
// restored along with it, so the two must be kept in step by the caller.
void CRenderEngine::SetModelViewMatrixDeque(const std::deque<glm::mat4>& stack) {
  if (&stack != &_modelViewMatrixDeque) _modelViewMatrixDeque = stack;
  _mustComputeModelViewMatrix = true;
}

// A write through this reference takes effect at once, since the projection is not part of a
// cached product.
glm::mat4& CRenderEngine::GetProjectionMatrix() {
  return _projectionMatrix;
}

RGBAf CRenderEngine::GetCurrentColor() {
  return _actualColor;
}

// Maps a rectangle by the current world matrix, clips it to the enclosing one and makes the result
// the active scissor. The stack stores mapped rectangles, so later world changes do not move them.
// With a world shift of (5, 7), the rectangle (10, 20, 109, 59) becomes (15, 27, 114, 66), still
// 100 wide and 40 high. Each push needs one PopInterfaceScissorRect.
void CRenderEngine::PushInterfaceScissorRect(const QRectangle& rect, bool scaleByPixelRatio) {
  const glm::mat4& w = GetWorldMatrix();
  // Applies the first two rows of the matrix to a point with z = 0, then drops the fraction. Just
  // two opposite corners are mapped, which describes the whole rectangle only if the matrix holds
  // no rotation and no negative scale.
  auto mapX = [&w](float x, float y) { return static_cast<int>(w[0][0] * x + w[1][0] * y + w[3][0]); };
  auto mapY = [&w](float x, float y) { return static_cast<int>(w[0][1] * x + w[1][1] * y + w[3][1]); };
  // The extra 0.1 protects the cast: a sum that should be 30 but comes out as 29.99999 would
  // otherwise lose a whole pixel. Right and bottom are raised by 1 to the outer edge, so that a
  // scale acts on the true width, not on the width less one.
  const float l = static_cast<float>(rect.left) + 0.1f;
  const float t = static_cast<float>(rect.top) + 0.1f;
  const float r = static_cast<float>(rect.right + 1) + 0.1f;
  const float b = static_cast<float>(rect.bottom + 1) + 0.1f;
  // Subtracting 1 turns the outer edges back into inclusive ones. An empty rectangle stays empty:
  // (0, 0, -1, -1) has its outer edges at 0, and with a shift of 5 on both axes it maps to (5, 5,
  // 4, 4), whose width is 0.
  QRectangle mapped(mapX(l, t), mapY(l, t), mapX(r, b) - 1, mapY(r, b) - 1);
  // One intersection is enough, because the top of the stack was itself clipped to all the levels
  // below it. A child can therefore never draw outside its parents: (50, 50, 149, 149) inside (0,
  // 0, 99, 99) becomes (50, 50, 99, 99).
  if (!_interfaceScissorStack.empty()) mapped = mapped.Intersected(_interfaceScissorStack.back());
  // Pushed even when nothing is left to show, so that the matching pop removes this level and not
  // the parent's.
  _interfaceScissorStack.push_back(mapped);
  SetScissorRect(mapped, scaleByPixelRatio);
}

// An extra pop on an empty stack returns early and leaves the scissor state untouched. Otherwise
// the enclosing rectangle becomes active again; it needs no new mapping or clipping, since both
// were done when it was pushed.
void CRenderEngine::PopInterfaceScissorRect() {
  if (_interfaceScissorStack.empty()) return;
  _interfaceScissorStack.pop_back();
  // Removing the outermost level means that no limit remains, so scissoring is turned off
  // altogether.
  if (_interfaceScissorStack.empty())
    DisableScissorRect();
  else
    SetScissorRect(_interfaceScissorStack.back(), false);
}
