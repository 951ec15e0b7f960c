#pragma once

#include "objectmodel/Colors.h"
#include "render/Rectangle.h"
#include "render/RenderEnums.h"

#include <QCursor>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstddef>
#include <deque>
#include <vector>

class CDrawingContext;
class CImg;
class CLineDrawer;
class CPickingContext;
class CRenderingFont;
class CShaderManager;
class CTextureContext;
class QWidget;

// The one drawing interface of the application: matrix stacks, an immediate vertex batch drawn
// with a single call, ready-made interface primitives, render state, textures, the scissor
// rectangle, render targets and a line drawer. It also carries what the whole interface shares:
// the interface size table, the mouse cursors and the resource scale.
//
// Its functions take the engine's own enums (render/RenderEnums.h), never backend values.
//
// GUI thread only. COpenGLRenderEngine draws, with the host's OpenGL context current; the program
// always uses it. CRecordingRenderEngine draws nothing and records each call, for tests that check
// what a control paints without a display (see Install). Reach the engine through Get().
class CRenderEngine {
 public:
  // Colour write mask: bits 0..3 enable red, green, blue, alpha (15 all, 7 colour only, 0 none).
  struct ColorMask {
    int mask = 15;
  };
  // Interface resource scale class: 0 normal, 1 and 2 the larger ones.
  enum EResourceScale { ResourceScaleNormal = 0, ResourceScaleLarge = 1, ResourceScaleDouble = 2 };
  // 0 nearest, 1 linear, 2 linear between mipmap levels.
  enum TextureFilterMode { FilterNearest = 0, FilterLinear = 1, FilterMipmapLinear = 2 };

  // The engine: the installed one, else an OpenGL engine created on first use (the host's context
  // must be current then).
  static CRenderEngine* Get();
  static CRenderEngine* GetOrNot() { return _Instance; }
  // Makes `engine` (owned from then on) the engine Get() returns, destroying the one before.
  static void Install(CRenderEngine* engine);
  // Destroys the engine; the next Get() creates a new OpenGL one.
  static void Release();
  // Loads the cursors from the resource folder; needs the application object for its folder.
  static void Init();
  // Always 1.0. With keep false, ResourcesScale and DisplaySizesScale are first set to 1.0.
  static float GetResourceScale(bool keep);
  // scale = 1.0 and class 0; with keep false ResourcesScale = 1.0 and DisplaySizesScale = scale.
  static void GetResourceScale(float& scale, EResourceScale& resourceClass, bool keep);

  // The file name suffix of the cursor variant for a resource scale ("_Size2.cur" above 1.7,
  // "_Size1.cur" otherwise) and the divisor of the table's hot spots (1 and 2).
  static QString CursorSuffix(float resourceScale, int& divisor);

  // Installs the reader of the colour preferences that DrawVerticalGradientRect follows
  // (gradient or single colour, inverted or not). Without one: gradient, not inverted.
  static void SetGradientOptionsReader(void (*reader)(bool& gradient, bool& inverted));
  static void GradientOptions(bool& gradient, bool& inverted);

  virtual void* GetGLContext(QWidget* widget) = 0;
  virtual void ReleaseGLContext(void* context) = 0;
  virtual ~CRenderEngine();
  virtual CShaderManager* BuildShaderManager() = 0;
  virtual void* GetGLContextHandle() = 0;
  virtual QString GetHardwareInfo() = 0;
  virtual void Clear() = 0;
  virtual void Clear(const RGBAi& color) = 0;
  virtual void SetViewport(const QRectangle& rect, bool scaleByPixelRatio) = 0;
  virtual glm::mat4 ComputeModelViewMatrix();
  virtual glm::mat4 ComputeModelViewProjectionMatrix();
  virtual glm::mat4 ComputeNormalMatrix();
  virtual void TranslateModelViewMatrix(const glm::vec3& v);
  virtual void RotateModelViewMatrix(const glm::vec3& axis, float angle);
  virtual void ScaleModelViewMatrix(const glm::vec3& v);
  virtual void MultModelViewMatrix(const glm::mat4& m);
  virtual RGBAf GetCurrentColor();
  virtual void SetColor(const RGBAi& color);
  virtual void SetColor(const unsigned char* rgba);
  virtual void SetColorMask(ColorMask mask) = 0;
  virtual std::deque<glm::mat4>& GetModelViewMatrixDeque();
  virtual void SetModelViewMatrixDeque(const std::deque<glm::mat4>& stack);
  virtual glm::mat4& GetProjectionMatrix();
  virtual void SetProjectionMatrix(const glm::mat4& m);
  virtual void SetViewMatrix(const glm::mat4& view);
  virtual void SetWorldMatrix(const glm::mat4& m);
  virtual void PushWorldMatrix();
  virtual void PopWorldMatrix();
  virtual glm::mat4& GetWorldMatrix();
  virtual void TranslateWorld(float x, float y, float z);
  virtual void RotateWorld(float x, float y, float z, float angle);
  virtual void ScaleWorld(float x, float y, float z);
  virtual void AddVertexAndColor(const glm::vec3& p) = 0;
  virtual void AddVertexAndTextureAndColor(const glm::vec3& p, const glm::vec2& uv) = 0;
  // Draws the vertices appended since the last Draw as `primitive` and empties the batch.
  virtual void Draw(EPrimitive primitive) = 0;
  // Draws `quadCount` textured quads in the current colour with one upload and one draw call,
  // leaving the vertex batch untouched. `corners` holds four corners per quad (left-top, right-top,
  // right-bottom, left-bottom), each as x, y, u, v; a quad is drawn as the triangles (left-top,
  // right-top, right-bottom) and (right-bottom, left-bottom, left-top), as the batch draws them.
  virtual void DrawTexturedQuads(const float* corners, size_t quadCount) = 0;
  virtual float GetScreenRatio() = 0;
  virtual int GetUniformLocation(const QString& name) = 0;
  // Sets the current program's "modelViewProjectionMatrix" uniform from the engine's matrices;
  // nothing without a current program.
  virtual void UploadModelViewProjection() = 0;
  virtual void SetScissorRect(const QRectangle& rect, bool scaleByPixelRatio) = 0;
  virtual void DisableScissorRect() = 0;
  virtual void DrawRectUV(const QRectangle& rect, const glm::vec2& tl, const glm::vec2& tr,
                          const glm::vec2& br, const glm::vec2& bl) = 0;
  virtual void DrawRectUV(const QRectangle& rect, float uLeft, float uRight, float vTop, float vBottom) = 0;
  virtual void DrawRect(const QRectangle& rect, const RGBAi& color) = 0;
  // Rectangle i in colors[i], in order, as that many DrawRect calls would draw them; an engine may
  // send them to the device in one draw.
  virtual void DrawRects(const QRectangle* rects, const RGBAi* colors, size_t count);
  // Top-to-bottom gradient, following the colour preferences (see SetGradientOptionsReader).
  virtual void DrawVerticalGradientRect(const QRectangle& rect, const RGBAi& top, const RGBAi& bottom,
                                        bool dither) = 0;
  virtual void DrawHorizontalGradientRect(const QRectangle& rect, const RGBAi& left, const RGBAi& right,
                                          bool dither) = 0;
  // A filled polygon of `segments` sides (both values of `disk` fill it).
  virtual void DrawDiskOrCircle(bool disk, float radius, int segments, const QPoint& centre,
                                const RGBAi& color) = 0;
  virtual void EnableMultisample(bool on) = 0;
  virtual void EnableBlend(bool on) = 0;
  virtual void EnableDepthTest(bool on) = 0;
  virtual void EnableDepthWrite(bool on) = 0;
  // Enables culling; front faces when true, back faces when false.
  virtual void SetCullMode(bool front) = 0;
  virtual void EnableCull(bool on) = 0;
  // One pair of factors for colour and alpha alike.
  void SetBlendFunc(EBlendFactor src, EBlendFactor dst) { SetBlendFunc(src, dst, src, dst); }
  // Separate factors for the colour and the alpha channel.
  virtual void SetBlendFunc(EBlendFactor srcRGB, EBlendFactor dstRGB, EBlendFactor srcAlpha,
                            EBlendFactor dstAlpha) = 0;
  virtual void SetBlendOp(EBlendOp op) = 0;
  virtual void SetBlendFactor(const RGBAi& color) = 0;
  // Deletes the texture; 0 is ignored.
  virtual void ReleaseTexture(unsigned id) = 0;
  // Binds the texture to the unit; an id of 0 leaves the unit's binding unchanged.
  virtual void SetTexture(int unit, unsigned id) = 0;
  // A texture from an image file; 0 when the file cannot be read.
  virtual unsigned CreateTextureFromFile(const QString& path, bool mipmaps) = 0;
  // A texture from an image buffer; 0 when the image holds no pixels.
  virtual unsigned CreateTextureFromImg(const CImg& image, bool mipmaps) = 0;
  // A one-level texture of 8-bit components; `format` names the order of the given bytes. A Red
  // texture is coverage: sampled as white with the red byte as alpha.
  virtual unsigned TexImage2D(unsigned width, unsigned height, ETextureFormat format, const void* pixels) = 0;
  // A texture with its mipmap chain; `components` (1 to 4) is the number of channels kept.
  virtual unsigned TexMipmaps2D(unsigned width, unsigned height, unsigned char components,
                                ETextureFormat format, const void* pixels) = 0;
  virtual void SetTextureAddress(unsigned id, ETextureWrap wrapS, ETextureWrap wrapT) = 0;
  virtual void SetTextureFilterMode(unsigned id, bool mipmapped, TextureFilterMode mode) = 0;
  // New objects owned by the caller.
  virtual CLineDrawer* GetLineDrawer() = 0;
  // channels 15 gives RGBA, 7 RGB; flags bit 0 asks for a depth-stencil buffer.
  virtual CTextureContext* BuildTextureContext(const QRectangle& rect, unsigned channels,
                                               unsigned char flags) = 0;
  virtual CPickingContext* BuildPickingContext(const QRectangle& rect) = 0;
  // Queues `count` buffer names for deletion at the next GarbageCollection (the names are copied).
  virtual void InsertBufferToDelete(int count, const unsigned* ids) = 0;
  virtual void GarbageCollection() = 0;

  // Told by a font before it paints `text` with its top-left corner at `at` (current world
  // coordinates), and by the interface look when it makes a texture from the image `name`. The
  // recording engine keeps both; the OpenGL engine ignores them.
  virtual void NoteText(const CRenderingFont* font, const QPoint& at, const QString& text,
                        const RGBAi& color);
  virtual void NoteTextureName(unsigned id, const QString& name);

  // Interface scissor stack: `rect` in the current world coordinates, clipped by the enclosing one.
  void PushInterfaceScissorRect(const QRectangle& rect, bool scaleByPixelRatio);
  void PopInterfaceScissorRect();
  const std::vector<QRectangle>& GetInterfaceScissorStack() const { return _interfaceScissorStack; }

  // The current render target, null for the host's own framebuffer.
  CDrawingContext* _currentContext = nullptr;

  static float ResourcesScale;
  static float DisplaySizesScale;
  static constexpr int UISizesCapacity = 300;
  static int UISizes[UISizesCapacity];
  static int UISizesEntriesCount;
  static const char* const UISizeNames[];

  static int& TabWidth;
  static int& TabWidthOverlap;
  static int& TabLogoButtonOffset;
  static int& TabNameLeftOffset;
  static int& TabCloseLeftOffset;
  static int& TabHeight;
  static int& TabHeightOffset;
  static int& DockLeftRightScreenMargin;
  static int& DockDownScreenMargin;
  static int& InterfaceManagerSetMinY;
  static int& DialogMinHeight;
  static int& DialogHeightOffset;
  static int& GenericDialogInitHeight;
  static int& GenericDialogFoldTriangleLeftOffset;
  static int& GenericDialogFoldTriangleTopOffset;
  static int& GenericDialogTitleTopOffset;
  static int& GenericDialogHelpAndPrefButtonsRightOffset;
  static int& GenericDialogCloseButtonsRightOffset;
  static int& GenericDialogHelpAndPrefButtonsHorizontalGap;
  static int& GenericDialogHelpAndPrefButtonsTopOffset;
  static int& GenericDialogCloseButtonsTopOffset;
  static int& ControlWindowWidth;
  static int& ControlWindowClosedHeight;
  static int& SkinWorkshopWeightEditsWidthOffset;
  static int& SkinWorkshopDrawWeightInfoLeftOffset;
  static int& SkinWorkshopDrawWeightInfoLinesGap;
  static int& SkinWorkshopAttenuatedBrushCenter;
  static int& SkinWorkshopScannerInfoIconOffsetHeight;
  static int& SkinWorkshopScannerInfoWeightOffsetHeight;
  static int& SkinWorkshopListOffSetRight;
  static int& SkinWorkshopTextInflateRect;
  static int& StackerSlidesAndHammersWidthOffset;
  static int& StackerTimeEditsWidthOffset;
  static int& StackerGapEditsWidthOffset;
  static int& StackerGapEditsWidthOffsetOnOffset;
  static int& StackerKeysHeight;
  static int& StackerKeysHeightOffset;
  static int& StackerKeysHeightOffsetAudio;
  static int& StackerTimeEditsLeftOffset;
  static int& StackerKeyTopOffset;
  static int& StackerKeyHeightGap;
  static int& StackerTooManyLinesTopOffset;
  static int& StackerKeyListWidth;
  static int& StackerKeysTimeKeysLinesLenght;
  static int& StackerWidthOffset;
  static int& StackerLineWidthOffset;
  static int& StackerAnotherWidthOffset;
  static int& TransformInitWidthOffset;
  static int& TransformInitHeightOffset;
  static int& TransformChannelsIconLeftOffset;
  static int& TransformChannelsButtonLeftOffset;
  static int& TransformCheckLeftOffset;
  static int& TransformSeparatorWidthOffset;
  static int& TransformSeparatorHeightOffset;
  static int& TransformTridentThickness;
  static int& TransformTridentHalfHeight;
  static int& TransformTridentWidth;
  static int& AboutWindowWidth;
  static int& AboutWindowHeight;
  static int& RenameWindowWidth;
  static int& RenameWindowHeight;
  static int& LogoVersionNumberWidth;
  static int& LogoVersionNumberHeight;
  static int& WelcomeWindowWidth;
  static int& WelcomeWindowHeight;
  static int& SketchfabLoginWindowWidth;
  static int& SketchfabLoginWindowHeight;
  static int& SketchfabExportWindowWidth;
  static int& SketchfabExportWindowHeight;
  static int& ImportWindowWidth;
  static int& ImportWindowHeigth;
  static int& RecomputeAnimationWindowWidth;
  static int& RecomputeAnimationWindowHeight;
  static int& SloughToTargetWindowWidth;
  static int& SloughToTargetWindowHeight;
  static int& SloughToTargetListMargin;
  static int& ExportSettingsWindowWidth;
  static int& ExportSettingsWindowHeight;
  static int& CloseFileWidthOffset;
  static int& CloseFileHeightOffset;
  static int& CloseFileButtonsHorizontalGap;
  static int& CloseFileButtonsVerticalBottomOffset;
  static int& ExitDialogWidthOffset;
  static int& ExitDialogHeightOffset;
  static int& ExitDialogTextWidthOffset;
  static int& ExitDialogListCtrlHeightOffset;
  static int& ExitDialogButtonsRightOffset;
  static int& ExitDialogButtonsGap;
  static int& ExitDialogButtonsWidthOffset;
  static int& ExitDialogButtonsBottomOffset;
  static int& ExitDialogListCtrlLeftOffset;
  static int& ExitDialogListCtrlTopOffset;
  static int& ExitDialogMsgTextLeftOffset;
  static int& ExitDialogMsgTextTopOffset;
  static int& PreferencesWindowWidth;
  static int& PreferencesWindowHeight;
  static int& PreferencesPanelWidth;
  static int& PreferencesPanelHeight;
  static int& PreferencesWindowSettingsButtonLeftOffset;
  static int& PreferencesWindowSettingsButtonTopOffset;
  static int& PreferencesWindowTopLeftBorderVerticalOffset;
  static int& ShortcutWindowWidth;
  static int& ShortcutWindowHeight;
  static int& ShortcutButtonsTopOffset;
  static int& ShortcutButtonsRightOffset;
  static int& ShortcutPanelWidthOffset;
  static int& ShortcutWindowTextOffsetLeft;
  static int& ShortcutPanelFirstColumnWidth;
  static int& ShortcutPanelSecondColumnWidth;
  static int& ShortcutPanelThirdColumnWidth;
  static int& CharacterListCtrlIconRightOffsetWhenBindPoseUsedAsRef;
  static int& CharacterListCtrlEyeIconRightOffset;
  static int& SpinnerIconOffsetHeight;
  static int& SpinnerSliderDotDimension;
  static int& SpinnerSliderToCenterCloseDistance;
  static int& SpinnerSliderToCenterFarDistance;
  static int& SpinnerSliderHalfWidth;
  static int& SpinnerCenterOffset;
  static int& SpinnerSliderRailToCourseHalfGap;
  static int& SpinnerBlendshapeJointEdit_N_CoordFromCenterX;
  static int& SpinnerBlendshapeJointEdit_N_CoordFromCenterY;
  static int& SpinnerBlendshapeJointEdit_S_CoordFromCenterX;
  static int& SpinnerBlendshapeJointEdit_S_CoordFromCenterY;
  static int& SpinnerBlendshapeJointEdit_E_CoordFromCenterX;
  static int& SpinnerBlendshapeJointEdit_E_CoordFromCenterY;
  static int& SpinnerBlendshapeJointEdit_W_CoordFromCenterX;
  static int& SpinnerBlendshapeJointEdit_W_CoordFromCenterY;
  static int& SettingsShadingButtonsOffset;
  static int& SettingsShadingButtonsGap;
  static int& SettingsLayoutButtonsOffset;
  static int& SettingsLayoutButtonsGap;
  static int& SettingsCharacterButtonsOffset;
  static int& SettingsCharacterButtonsGap;
  static int& MsgBoxHorizontalOffset;
  static int& MsgBoxHorizontalFirstOffset;
  static int& MsgBoxVerticalOffset;
  static int& MsgBoxOKCancelButtonsOffsetTop;
  static int& MsgBoxOKCancelButtonsGap;
  static int& UserDataConsentTopOffset;
  static int& UserDataConsentOtherOffset;
  static int& UserDataConsentTitleLeftOffset;
  static int& UserDataConsentTitleTopOffset;
  static int& LogBarHeight;
  static int& LogBarSideMargin;
  static int& LogBarCenterGap;
  static int& LogBarHeightMargin;
  static int& ProgressBarProgressRectEmptyRightOffset;
  static int& ProgressBarProgressRectFullRightOffset;
  static int& LogProgressDisplayHeight;
  static int& LogProgressLeftOffset;
  static int& LogProgressHeightOffset;
  static int& LogProgressTextOffset;
  static int& LogProgressBarBrandViewportGap;
  static int& PerfFeedbackTop;
  static int& PerfFeedbackLeft;
  static int& PerfFeedbackVerticalGap;
  static int& PerfFeedbackBottomGap;
  static int& PerfFeedbackBarWidth;
  static int& CameraViewOffset;
  static int& CameraViewFullsizeOffsetX;
  static int& CameraViewFullsizeOffsetY;
  static int& CameraViewWidth;
  static int& CameraViewHeight;
  static int& CloseButtonRightOffset;
  static int& CloseButtonTopOffset;
  static int& CaptionLeftOffset;
  static int& CaptionTopOffset;
  static int& CheckBoxVerticalBoxToFontHalfOffset;
  static int& CheckBoxHorizontalOffset;
  static int& CheckBoxToTextGap;
  static int& CheckBoxLeftDeflateRect;
  static int& CheckBoxTopDeflateRect;
  static int& CheckBoxRightDeflateRect;
  static int& CheckBoxBottomDeflateRect;
  static int& SlideWidth;
  static int& SlideHeight;
  static int& SliderLineThicknessAndBottomOffset;
  static int& SliderThumbWidthOffset;
  static int& RenderButtonStampBoxLeftOffsetRect;
  static int& RenderButtonStampBoxTopOffsetRect;
  static int& RenderButtonStampBoxBetaIconWidth;
  static int& RenderButtonStampBoxBetaIconHeight;
  static int& TextWidthOffset;
  static int& RenderTextOffset;
  static int& ButtonTextHalfOffsetWidth;
  static int& ComboTextVerticalHalfOffset;
  static int& RenderComboDropButtonHeightOffset;
  static int& RenderComboDeflateRect;
  static int& RenderEditStringWidth;
  static int& RenderEditVerticalHalfOffset;
  static int& RenderEditTextOffset;
  static int& RadioButtonHorizontalOffset;
  static int& RadioButtonTextGap;
  static int& SizeBarHeight;
  static int& SizeBarMinimumY;
  static int& SizeBarGizmoTopOffset;
  static int& SizeBarGizmoCenterLeftOffset;
  static int& SizeBarGizmoDotPlusGapWidth;
  static int& SizeBarGizmoDotWidth;
  static int& ContextMenuLineHeightOffset;
  static int& ContextMenuSeparatorHalfWidth;
  static int& PaintPartCoverHeight;
  static int& InterfaceInformationTextLeftOffset;
  static int& InterfaceInformationTextAboveHeightOffset;
  static int& InterfaceInformationTextAboveHeightGap;
  static int& InterfaceInformationCarriageReturnCriterion;
  static int& InterfaceInformationOccupyLeftoverSpaceHeightLeft;
  static int& InterfaceInformationOccupyLeftoverSpaceWidthLeft;
  static int& LogoButtonMenuWidth;
  static int& MultiLineEditDeflateRect;
  static int& MultiLineEditLinesVerticalGap;
  static int& PomeliaViewHierarchyVertexPickInflateRect;
  static int& BasicOneOffsetRect;
  static int& HierarchyDialogCtrlWidthGap;
  static int& HierarchyDialogCtrlNoIconTextureGap;
  static int& HierarchyCtrlNoLevelsLeftOffset;
  static int& HierarchyCtrlLeftOffset;
  static int& HierarchyCtrlTopOffset;
  static int& HierarchyCtrlPlusSignSize;
  static int& RenderListCtrlWidthOffset;
  static int& TimeLineTIME_MARGIN;
  static int& TimeLineTIME_TACK_HEIGHT;
  static int& TimeLineBUTTON_VERTICAL_GAP;
  static int& TimeLineBUTTON_LATERAL_GAP;
  static int& TimeLineTOP_PANEL_HEIGHT;
  static int& TimeLineBUTTON_GAP;
  static int& TimeLineLINE_HEIGHT;
  static int& TimeLineLINE_GAP;
  static int& TimeLineSIDE_MARGIN;
  static int& TimeLineSCROLLBAR_HEIGHT;
  static int& TimeLineSCROLLBAR_GAP;
  static int& TimeLineBOTTOM_GAP;
  static int& TimeLineKEY_WIDTH;
  static int& TimeLineARROW_KEY_GAP;
  static int& TimeLineARROW_SELECTED_KEY_GAP;
  static int& TimeLineARROW_VALUE_GAP;
  static int& TimeLineSCROLLBAR_VERT_GAP;
  static int& TimeLineMB_LEFT_BUTTON_GAP;
  static int& TimeLineMB_HORZ_BUTTON_GAP;
  static int& TimeLineMB_VERT_BUTTON_GAP;
  static int& TimeLineVERT_SCROLL_BAR_GAP;
  static int& TimeLineButtonVerticalOffset;
  static int& TimeLineButtonVerticalGap;
  static int& TimeLineHelpButtonOffSetRight;
  static int& TimeLineSettingsButtonOffsetWidth;
  static int& TimeLineSettingsAndHelpButtonsOffsetHeight;
  static int& TimeLineTextLeftOffset;
  static int& TimeLineTextTopOffset;
  static int& TimeLineTextLeftSpecialOffset;
  static int& TimeLineSCROLLBAR_KEY_WIDTH;
  static int& TimelineTimeWidth;
  static int& CurveboardSplinesSquaresSide;
  static int& CurveboardTANGENT_LENGTH;
  static int& CurveboardTANGENT_QUAT_LENGTH;
  static int& CurveboardTangentGizmoSize;
  static int& CurveboardTangentGizmoSizePick;
  static int& CurveboardRightShiftBetweenKeyValueAndTimelinePlayingVerticalBar;
  static int& LayoutMarginBottom;
  static int& LayoutMarginTop;
  static int& LayoutMarginLeft;
  static int& LayoutMarginRight;
  static int& LayoutMarginCenter;
  static int& LayoutLittleViewLeftMarginFromCenter;
  static int& LassoAndRingDetectionDistance;
  static int& AutoriggerDragButtonLeftOffsetRect;
  static int& AutoriggerDragButtonTopOffsetRect;
  static int& BetaFlagButtonLeftOffsetRect;
  static int& BetaFlagButtonTopOffsetRect;
  static int& CameraViewButtonMenuWidth;
  static int& CameraViewButtonTextHeight;
  static int& CameraViewButtonOneCharacterWidth;
  static int& CameraViewButtonPickingOffset;
  static int& SpaceSwitchingWindowHeight;

  static QCursor _cursorStandard;
  static QCursor _cursorBlendshape;
  static QCursor _cursorCamNav;
  static QCursor _cursorCamRotation;
  static QCursor _cursorCamPan;
  static QCursor _cursorCamZoom;
  static QCursor _cursorPickVertex;
  static QCursor _cursorPickVertexAdd;
  static QCursor _cursorPickVertexRemove;
  static QCursor _cursorPickVertexLasso;
  static QCursor _cursorPickVertexLassoAdd;
  static QCursor _cursorPickVertexLassoRemove;
  static QCursor _cursorPickVertexLoop;
  static QCursor _cursorPickVertexLoopAdd;
  static QCursor _cursorPickVertexLoopRemove;
  static QCursor _cursorPickVertexRed;
  static QCursor _cursorPickVertexAddRed;
  static QCursor _cursorPickVertexRemoveRed;
  static QCursor _cursorPickVertexLassoRed;
  static QCursor _cursorPickVertexLassoAddRed;
  static QCursor _cursorPickVertexLassoRemoveRed;
  static QCursor _cursorPickVertexLoopRed;
  static QCursor _cursorPickVertexLoopAddRed;
  static QCursor _cursorPickVertexLoopRemoveRed;
  static QCursor _cursorPickVertexCurveboard;
  static QCursor _cursorPickVertexCurveboardAdd;
  static QCursor _cursorPickVertexCurveboardRemove;
  static QCursor _cursorSpinnerZoneArrows;
  static QCursor _cursorSpinnerZoneRotateBall;
  static QCursor _cursorWeightSpinnerArrows;
  static QCursor _cursorEmpty;
  // The file names Init read, in table order (for checks).
  static QStringList _cursorFilesRead;

  static std::deque<glm::mat4> _modelViewMatrixDeque;
  static glm::mat4 _projectionMatrix;
  static glm::mat4 _computedModelViewMatrix;
  static bool _mustComputeModelViewMatrix;
  static RGBAf _actualColor;
  static RGBAi _colorReset;
  static float _actualLineWidth;

 protected:
  // Rescales the size table by DisplaySizesScale and resets both scales to 1.0.
  CRenderEngine();

  std::vector<QRectangle> _interfaceScissorStack;
  // The world levels: translations only (TranslateWorld), for the interface scissor rectangles.
  std::vector<glm::mat4> _worldMatrixStack;

 private:
  static CRenderEngine* _Instance;
};
