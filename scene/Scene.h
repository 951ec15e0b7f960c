#pragma once

#include "objectmodel/DataObject.h"
#include "objectmodel/Reference.h"
#include "objectmodel/ReferenceArray.h"
#include "scene/TimeBarInfo.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class CCameraBase;
class CCharacter;
class CDummy;
class CMesh;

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
  // Side of the square picking buffer, in pixels.
  static constexpr int s_manipPickingDataWidth = 10;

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

  // Builds the view objects of every view layout. Views do not exist yet: nothing to build.
  void CreateLayouts();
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
  float GetJointRenderSize() const { return _jointRenderSize; }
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

 private:
  CDummy* FindFolder(const CAtom& name) const;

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

  // The picking buffer: 4 x W x W bytes.
  std::unique_ptr<uint8_t[]> _pickingData;
};
