#pragma once

#include "objectmodel/DataObject.h"
#include "objectmodel/Reference.h"
#include "objectmodel/ReferenceArray.h"
#include "objectmodel/ValueTypes.h"
#include "scene/PomeliaView.h"
#include "scene/TimeBarInfo.h"

#include <QPoint>
#include <QString>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class CImg;
class CCameraBase;
class CCharacter;
class CDummy;
class CFileObject;
class CPomeliaView;
class QRectangle;
class CMesh;
class CObject3D;
class CObjectPredicate;
class CElementPredicate;
class CTextureContext;

// The root data object of a document's 3D content, the single scene child of a document root
// (CFileObject). It holds the current character, the interface context, frame rate, units and grid,
// display sizes, reverse-foot angle limits, the view layouts' cameras, the unified timeline's frame
// and range, and the folders in which the file commands of this document last opened their dialogs.
// Characters, cameras, the "__Materials" and "__Textures" folders, the retargeting match tables and
// the blendshape point of view are its children.
class CScene : public CDataObject {
  POM_DATA_OBJECT(CScene)

 public:
  static CMemberRefStructAtom<CReference<CCharacter>> __CurrentCharacter;
  static CMemberRefStructAtom<CReference<CMesh>> __CurrentBlendshapeMesh;
  static CMemberStructAtom<bool> __CurveboardForeground;
  static CMemberStructAtom<uint32_t> __CurveboardChannelDisplay;
  // 0 rigging, 1 animation.
  static CMemberStructAtom<uint8_t> __InterfaceContextIndex;
  // Index into the frame-rate table; read only by the upgrade of documents older than 19.4.6.0.
  static CMemberStructAtom<int32_t> __FrameRateIndex;
  static CMemberStructAtom<uint32_t> __FrameRate;
  static CMemberStructAtom<int32_t> __SizeUnit;
  // Always even: an odd value reads as the next even one.
  static CMemberStructAtom<uint32_t> __GridSize;
  static CMemberStructAtom<uint32_t> __UnitSubdivision;
  static CMemberStructAtom<float> __JointRenderSize;
  static CMemberStructAtom<float> __JointRenderSizeHighDensity;
  static CMemberStructAtom<float> __PivotRenderSize;
  static CMemberStructAtom<float> __UnselectedPivotRenderSize;
  static CMemberStructAtom<float> __TargetRenderSize;
  static CMemberStructAtom<float> __BankAngleMax;
  static CMemberStructAtom<float> __TwistAngleMax;
  static CMemberStructAtom<float> __RollAngleBackMax;
  static CMemberStructAtom<float> __RollAnglePreMax;
  static CMemberStructAtom<float> __RollAngleToesMax;
  static CMemberStructAtom<float> __RollAngleFullMax;
  static CMemberStructAtom<float> __SnapAngleThreshold;
  static CMemberStructAtom<int32_t> __LayoutIndex;
  static CMemberStructAtom<int32_t> __ToggledLayoutIndex;
  static CMemberStructAtom<int32_t> __ToggledLocalViewIndex;
  static CMemberRefArrayStructAtom<CCameraBase> __CameraList;
  // Camera index of every view of every layout, nine entries.
  static CMemberArrayStructAtom<int32_t> __ViewCamIndices;
  // Folders ending with "/", empty by default: the last folders of the document's save, FBX and
  // animation-exchange dialogs. Remembering a folder is no modification of the document and is not
  // undone (flags 0x11).
  static CMemberStructAtom<QString> __SavePath;
  static CMemberStructAtom<QString> __FBXPath;
  static CMemberStructAtom<QString> __POANPath;
  // Current frame and time-bar range while the timeline is unified.
  static CMemberStructAtom<int32_t> __Time;
  static CMemberStructAtom<CTimeBarInfo> __TimeBarInfo;

  // The frame rates that "FrameRateIndex" of older documents stands for.
  static constexpr uint32_t FrameRateTable[] = {24, 25, 30, 50, 60, 100};
  // The default "ViewCamIndices".
  static constexpr int32_t DefaultViewCamIndices[] = {0, 0, 0, 1, 0, 1, 0, 4, 5};
  // Side of the square picking buffer, in pixels, and half of it.
  static constexpr int s_manipPickingDataWidth = 10;
  static constexpr int s_manipPickingDataHalfWidth = s_manipPickingDataWidth / 2;
  // Pixels of the last tolerance block computed (at most 100).
  static int s_manipPickingDataSize;

  // The names of the folders of shared materials and textures: "__Materials" and "__Textures".
  static CAtom MaterialDummyName();
  static CAtom TextureDummyName();

  // The defaults, each written through its accessor; "FrameRate" is the main preferences'
  // "DefaultFramerate".
  CScene();
  ~CScene() override;

  // Resets "ViewCamIndices" to its nine defaults, "ToggledLayoutIndex" to 3 and
  // "ToggledLocalViewIndex" to -1.
  void SetDefaultViewCamIndices();

  // Given a document root as parent, the scene becomes that document's scene.
  void OnParentChanged(CDataObject* oldParent) override;
  // Gives the scene a fresh blendshape point of view (never stored).
  void OnAfterConstruction() override;
  void OnRefDeleted(CReferenceBase* reference, CDataObject* target) override;
  void UpdateMemberValue(const CMemberAtomBase& member) override;
  void OnMemberModified(const CAtom& name) override;
  // Upgrades documents written by older versions.
  void OnFileLoaded() override;

  // ---- Cameras and view layouts ----
  // The view layouts ("LayoutIndex"): 0 one view, 1 one view and a small view, 2 two views and the
  // curve editor's area, 3 four views.
  enum ELayout : int32_t { LayoutSingle = 0, LayoutTwoViews = 1, LayoutCurveboard = 2, LayoutFourViews = 3 };

  // Creates the eight default cameras as children, in "CameraList" order: "Perspective", the six
  // orthographic "Front", "Back", "Right", "Left", "Top", "Bottom", and "Photo".
  void CreateDefaultCameras();
  // Builds the views of the four layouts and the photo view (the default cameras first when the
  // camera list is empty); the first view of the current layout gets the focus. Once per scene.
  void CreateLayouts();
  // Makes `layout` current; when both `view` and `cameraIndex` differ from -1, that view of the
  // layout shows that camera and its "ViewCamIndices" entry records it. A layout without a
  // focused view gives the focus to its first view.
  void ChangeLayout(ELayout layout, int view, int cameraIndex);
  // The first view of the current layout that has the focus; null when none has.
  CPomeliaView* GetFocusedView();
  // The camera of that view; null when no view has the focus.
  CCameraBase* GetFocusedCam();
  // The "ViewCamIndices" entry of the focused view of the current layout; -1 without one.
  int GetFocusedViewCamIndex();
  // Stores `cameraIndex` as the entry of view `view` of `layout` (-1: the current layout); nothing
  // for a layout outside 0 to 3 or a view it does not have.
  void AdaptViewCamIndices(int view, int cameraIndex, int layout);
  // The "ViewCamIndices" entry of that view; 0 for a layout or view that does not exist.
  int GetViewCamIndexFromLayoutAndView(int layout, int view) const;
  // Recomputes the rectangles of the current layout's views from the main window's size (nothing
  // without the GL host); OnSize(width, height) does the work. Allocates nothing.
  void OnSize();
  void OnSize(int width, int height);
  // The curve editor: shown in the view area of layout 2 in the animation context (forced), never
  // in layout 3 in that context (forbidden), else as "CurveboardForeground" says.
  bool CurveboardForced() const;
  bool CurveboardForbidden() const;
  bool CurveboardToDisplay() const;
  // The current layout is not 2: the curve editor covers the views.
  bool IsCurveboardFullscreen() const;
  // In layout 2 only: `rect` := the curve editor's area (its bottom 10000 lower with `extend`).
  bool RetrieveCurveboardViewRectOrNot(QRectangle& rect, bool extend) const;
  // In layout 1 only: `rect` := the small view's rectangle.
  bool RetrieveSmallViewRectOrNot(QRectangle& rect) const;
  // The rectangle of the first view of the current layout that shows `camera`; false when none.
  bool GetViewRectOfCamera(const CCameraBase* camera, QRectangle& rect) const;
  // The view of the photo camera (camera 7); null before CreateLayouts.
  CPomeliaView* GetPhotoView() const { return _photoView.get(); }
  // Writes the photo camera's "_matrix" and "_targetDistance" through accessors.
  void SetPhotoCameraPosition(const Mat4f& matrix, float distance);
  // The meshes seen by the photo camera placed at `matrix` with the target distance `distance`, as a
  // 1024 x 1024 RGBA image (see CPomeliaView::GetImgFromView); `save` also writes it to a file.
  void GetPhotoCameraImg(CImg& image, const Mat4f& matrix, float distance, bool save);
  // The camera last set up for rendering (CCameraBase::Setup); null at first and once it is deleted.
  CCameraBase* GetRenderCamera() const { return _renderCamera; }
  void SetRenderCamera(CCameraBase* camera) { _renderCamera = camera; }
  // The camera upgrades of a loaded document, one of its upgrade steps, by `document`'s version:
  // default cameras when the list is empty; before 19.2.1.0 a ninth camera; before 20.1.3.8
  // cameras beyond 7 erased and cameras 0 to 6 given their default names; before 20.2.2.0 the
  // orthographic cameras' matrices.
  void UpgradeCameras(const CFileObject& document);
  // The "__Materials" / "__Textures" folder among the scene's children, or null.
  CDummy* GetMaterialDummy() const;
  CDummy* GetTextureDummy() const;
  // Erases the materials of "__Materials" that no mesh of the scene uses.
  void DeleteMaterialCopy();
  // Erases the textures of "__Textures" that no material uses; a used texture whose name ends with
  // "_" and digits loses that "_" when the resulting name is free among its siblings.
  void DeleteTextureCopy();

  // The source and target characters of the match table marked as last used (the last marked one
  // in depth-first order); both outputs are left untouched when no table is marked.
  void GetLastPOANCharactersUsed(CCharacter*& source, CCharacter*& target) const;
  // Marks exactly the tables under `source` whose target is `target` as last used.
  void SetLastPOANCharactersUsed(CCharacter* source, CCharacter* target);

  CCharacter* GetCurrentCharacter() const;
  // Writes "CurrentCharacter" through an accessor (null clears it).
  void SetCurrentCharacter(CCharacter* character);
  CMesh* GetCurrentBlendshapeMesh() const;
  uint8_t GetInterfaceContextIndex() const { return _interfaceContextIndex; }
  bool GetCurveboardForeground() const { return _curveboardForeground; }
  uint32_t GetCurveboardChannelDisplay() const { return _curveboardChannelDisplay; }
  float GetJointRenderSize() const { return _jointRenderSize; }
  float GetPivotRenderSize() const { return _pivotRenderSize; }
  uint32_t GetFrameRate() const { return _frameRate; }
  // Made even first.
  uint32_t GetGridSize();
  int32_t GetLayoutIndex() const { return _layoutIndex; }
  const CReferenceArray<CCameraBase>& GetCameraList() const { return _cameraList; }
  const std::vector<int32_t>& GetViewCamIndices() const { return _viewCamIndices; }
  const QString& GetSavePath() const { return _savePath; }
  const QString& GetFBXPath() const { return _fbxPath; }
  const QString& GetPOANPath() const { return _poanPath; }
  int32_t GetTime() const { return _time; }
  int32_t GetSizeUnit() const { return _sizeUnit; }
  // A length in centimetres as the text of "SizeUnit" ("m 1.250" for 125 cm in metres).
  QString FormatUnitText(float centimetres) const;
  // Parses a length typed in "SizeUnit" into centimetres; a text of another form leaves
  // `centimetres` unchanged and returns false.
  bool ScanUnitText(const QString& text, float& centimetres) const;
  const CTimeBarInfo& GetTimeBarInfo() const { return _timeBarInfo; }

  // ---- Views of the layouts ----
  // The views of layout `layout` (0 to 3) in view order, null for another value.
  std::vector<CPomeliaView>* GetLayoutViews(int layout);
  const std::vector<CPomeliaView>* GetLayoutViews(int layout) const;

  // ---- Drawing, hit tests and picking through the views (GUI thread, context current) ----
  // Every view of the current layout: its background, then the view itself, except the curve
  // editor's area (layout 2, view 2). `focused` and `other` are the host's background textures.
  void RenderViews(CTextureContext* focused, CTextureContext* other);
  // The background of one view: the focused or the other texture, through the view's rectangle.
  void DrawViewGradient(CPomeliaView* view, CTextureContext* focused, CTextureContext* other);
  // The frame of the focused view.
  void DrawViewFrames();
  // Has the current interactive action draw its tool in the view under the cursor; false when
  // `hide`, a context menu is open, or there is nothing to draw.
  bool DrawTool(bool hide, int viewManipMode, bool, bool, bool);
  // Hands the audio manager what the audio objects play at the current frame.
  void RenderAudio();
  // Makes the scene's move-rotate-scale gizmo when it has none (views/MRSManipulator.cpp); the GL
  // host's frame preparation calls it, so the gizmo exists from the first frame on.
  void MakeManipulator();
  // Whether `point` lies in a view of the current layout (the curve editor's area of layout 2
  // excluded) and which: the last view holding it wins. `viewIndex` is untouched when false.
  bool IsInViews(QPoint point, int& viewIndex) const;
  // The last view of the current layout holding the point (the curve editor's area included), or
  // null.
  CPomeliaView* GetViewUnderPos(const QPoint& point);
  // Moves the focus to the view under the point; true when it changed. In the animation context a
  // press with Shift, Control or Alt (flags 0x800C) keeps the focus.
  bool UpdateFocusedViewStatus(unsigned flags, QPoint point);
  // The tolerance block around `point` in `rect`, rows counted from the bottom: from 4 pixels left
  // to 5 right and 5 below to 4 above, clipped to the rectangle. Sets s_manipPickingDataSize.
  void ComputePickRectSizeAndPos(const QPoint& point, const QRectangle& rect, int& x, int& y, int& width,
                                 int& height) const;
  // Picks the object and element under `point` (window pixels) through the views of the current
  // layout: `candidates` receives the (object, end identifier) pairs drawn, `picked` the object and
  // its element. With `tolerance`, a miss looks for the first identifier in the block around the
  // point. Predicates may be null. `flagClassOnly` picks only the classes flagged pickable (the
  // gizmo among them), as CPomeliaView::ViewPick does. False when nothing is picked or there is no
  // GL host.
  bool ViewPick(std::vector<std::pair<CObject3D*, unsigned>>& candidates, const QPoint& point,
                std::pair<CObject3D*, unsigned>& picked, bool tolerance, const CObjectPredicate* objects,
                const CElementPredicate* elements, bool flagClassOnly = false);

  // Vertex picking of the shown skinned meshes of the selected characters and of the characters of
  // the selected joints, through the focused view of the current layout (mesh/SceneVertexPick.cpp):
  // by edge ring at `second` with `ring`, otherwise by the rectangle from `first` to `second` or
  // by the `lasso` polygon. `mode` is the pointer flag word (0x8000 deselects). The skin workshop
  // preference "FrontBackSelect" lets hidden sides be picked. `object` is not used.
  void HierarchyVertexPick(CDataObject* object, unsigned mode, const QPoint& first, const QPoint& second,
                           bool ring, const std::vector<QPoint>& lasso);
  // The candidate meshes of HierarchyVertexPick, each once, characters in selection order.
  std::vector<CMesh*> VertexPickMeshes();

  // The frame the time bar shows: 0 in the rigging context; the scene's "Time" with a unified
  // timeline; otherwise the "CurrentTime" of the current animation of the character the dialog
  // manager follows, 0 without one.
  int GetCurrentTimeOnTimeLine() const;
  // Writes the frame (whatever the context) to "Time" with a unified timeline, otherwise to that
  // animation's "CurrentTime"; dropped without one.
  void SetCurrentTimeOnTimeLine(int frame);
  // The time-bar range of the scene with a unified timeline, otherwise of the animation the dialog
  // manager follows; four unset values without one.
  void GetTimeBarInfo(CTimeBarInfo& info) const;
  // Stores the range in the same place; dropped without one.
  void SetTimeBarInfo(const CTimeBarInfo& info);
  // The number of stacks of the animation whose time bar the dialog manager follows, -1 when it
  // follows none: the rows of the timeline, which the views' bottom margin makes room for.
  int GetFollowedAnimationStackCount() const;

 private:
  CDummy* FindFolder(const CAtom& name) const;
  // The camera rule of OnRefDeleted: `camera` leaves "CameraList", the views that showed it show
  // the first remaining camera, and the entries of "ViewCamIndices" follow the new positions.
  void OnCameraDeleted(CDataObject* camera);

  CReference<CCharacter> _currentCharacter;
  CReference<CMesh> _currentBlendshapeMesh;
  bool _curveboardForeground = false;
  uint32_t _curveboardChannelDisplay = 0xFFFFFFFF;
  uint8_t _interfaceContextIndex = 0;
  int32_t _frameRateIndex = 0;
  uint32_t _frameRate = 30;
  int32_t _sizeUnit = 3;
  uint32_t _gridSize = 4;
  uint32_t _unitSubdivision = 5;
  float _jointRenderSize = 2.f;
  float _jointRenderSizeHighDensity = 1.f;
  float _pivotRenderSize = 3.f;
  float _unselectedPivotRenderSize = 0.4f;
  float _targetRenderSize = 8.f;
  float _bankAngleMax = 60.f;
  float _twistAngleMax = 60.f;
  float _rollAngleBackMax = 60.f;
  float _rollAnglePreMax = 60.f;
  float _rollAngleToesMax = 75.f;
  float _rollAngleFullMax = 85.f;
  float _snapAngleThreshold = 5.f;
  int32_t _layoutIndex = 0;
  int32_t _toggledLayoutIndex = 3;
  int32_t _toggledLocalViewIndex = -1;
  CReferenceArray<CCameraBase> _cameraList;
  std::vector<int32_t> _viewCamIndices;
  QString _savePath;
  QString _fbxPath;
  QString _poanPath;
  int32_t _time = 0;
  CTimeBarInfo _timeBarInfo;

  // The view of the photo camera, and the camera last set up for rendering.
  std::unique_ptr<CPomeliaView> _photoView;
  CCameraBase* _renderCamera = nullptr;

  // The picking buffer: 4 x W x W bytes.
  std::unique_ptr<uint8_t[]> _pickingData;
  // The four layouts, each its views by value in view order.
  std::vector<std::vector<CPomeliaView>> _layouts;
};
