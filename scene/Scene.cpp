/*
 * Holds a document's scene-wide settings and view state as registered members, and keeps them
 * consistent as objects are attached, deleted or loaded. The constructor writes the defaults,
 * OnFileLoaded then adapts values from older files, and OnParentChanged keeps the file object's
 * scene pointer in step with the tree. The grid size is corrected lazily when it is read. Other
 * methods work on the objects below the scene: they tidy the texture folder and find or flag the
 * retargeting table used last.
 */
#include "scene/Scene.h"

#include "app/preferences/MainPreferences.h"
#include "app/preferences/Preferences.h"
#include "app/preferences/TimelinePreferences.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "render/Texture.h"
#include "scene/BlendShapesSight.h"
#include "scene/CameraBase.h"
#include "scene/Character.h"
#include "scene/Material.h"
#include "scene/RetargetingMatching.h"
#include "scene/Units.h"
#include "ui/dialogs/DialogManager.h"

#include <iterator>
#include <set>
#include <vector>

namespace {
constexpr uint32_t NotModification = CMemberAtomBase::FlagNotModification;
// Differs from NoUndoView by FlagNotStored alone.
constexpr uint32_t ViewState =
    CMemberAtomBase::FlagNotModification | CMemberAtomBase::FlagNotStored | CMemberAtomBase::FlagNoUndo;
constexpr uint32_t NoUndoView = CMemberAtomBase::FlagNotModification | CMemberAtomBase::FlagNoUndo;
}  // namespace

// The reference to the mesh whose blendshapes are edited is a member of the scene, registered here in
// its place among the scene's members; reading it back checks the class of the object it names,
// which only the mesh folder knows. That folder instantiates the member's binding
// (mesh/SceneMeshes.cpp).
extern template class CMemberRefStructAtom<CReference<CMesh>>;

POM_DATA_OBJECT_CLASS(CScene, CDataObject, "Scene", 0, "");
POM_MEMBER(CScene, CurrentCharacter, _currentCharacter, NotModification);
POM_MEMBER(CScene, CurrentBlendshapeMesh, _currentBlendshapeMesh, NotModification);
POM_MEMBER(CScene, CurveboardForeground, _curveboardForeground, ViewState);
POM_MEMBER(CScene, CurveboardChannelDisplay, _curveboardChannelDisplay, ViewState);
POM_MEMBER(CScene, InterfaceContextIndex, _interfaceContextIndex, NotModification);
POM_MEMBER(CScene, FrameRateIndex, _frameRateIndex, 0);
POM_MEMBER(CScene, FrameRate, _frameRate, 0);
POM_MEMBER(CScene, SizeUnit, _sizeUnit, 0);
POM_MEMBER(CScene, GridSize, _gridSize, CMemberAtomBase::FlagComputed);
POM_MEMBER(CScene, UnitSubdivision, _unitSubdivision, 0);
POM_MEMBER(CScene, JointRenderSize, _jointRenderSize, 0);
POM_MEMBER(CScene, JointRenderSizeHighDensity, _jointRenderSizeHighDensity, 0);
POM_MEMBER(CScene, PivotRenderSize, _pivotRenderSize, 0);
POM_MEMBER(CScene, UnselectedPivotRenderSize, _unselectedPivotRenderSize, 0);
POM_MEMBER(CScene, TargetRenderSize, _targetRenderSize, 0);
POM_MEMBER(CScene, BankAngleMax, _bankAngleMax, 0);
POM_MEMBER(CScene, TwistAngleMax, _twistAngleMax, 0);
POM_MEMBER(CScene, RollAngleBackMax, _rollAngleBackMax, 0);
POM_MEMBER(CScene, RollAnglePreMax, _rollAnglePreMax, 0);
POM_MEMBER(CScene, RollAngleToesMax, _rollAngleToesMax, 0);
POM_MEMBER(CScene, RollAngleFullMax, _rollAngleFullMax, 0);
POM_MEMBER(CScene, SnapAngleThreshold, _snapAngleThreshold, 0);
POM_MEMBER(CScene, LayoutIndex, _layoutIndex, NoUndoView);
POM_MEMBER(CScene, ToggledLayoutIndex, _toggledLayoutIndex, NoUndoView);
POM_MEMBER(CScene, ToggledLocalViewIndex, _toggledLocalViewIndex, NoUndoView);
POM_MEMBER(CScene, CameraList, _cameraList, NoUndoView);
POM_MEMBER(CScene, ViewCamIndices, _viewCamIndices, NoUndoView);
POM_MEMBER(CScene, SavePath, _savePath, NoUndoView);
POM_MEMBER(CScene, FBXPath, _fbxPath, NoUndoView);
POM_MEMBER(CScene, POANPath, _poanPath, NoUndoView);
POM_MEMBER(CScene, Time, _time, NotModification);
POM_MEMBER(CScene, TimeBarInfo, _timeBarInfo, ViewState);

// The atom is made on the first call and shared afterwards. FindFolder compares child names with
// it, so a folder must carry exactly this name to be found.
CAtom CScene::MaterialDummyName() {
  static const CAtom name(QStringLiteral("__Materials"));
  return name;
}

CAtom CScene::TextureDummyName() {
  static const CAtom name(QStringLiteral("__Textures"));
  return name;
}

// Defaults go through SetMemberValue, the same path later changes take. Values that depend on a
// file's version are corrected afterwards in OnFileLoaded.
CScene::CScene() {
  SetName(CAtom(QStringLiteral("Scene")));
  SetMemberValue(this, __CurveboardForeground, false);
  SetMemberValue(this, __CurveboardChannelDisplay, 0xFFFFFFFFu);
  SetMemberValue(this, __InterfaceContextIndex, uint8_t{0});
  if (CMainPreferences* preferences = CPreferences::Get()->GetPreferences()) {
    // The preference is brought up to date before its getter reads it. Without preferences the
    // frame rate keeps its initial member value.
    preferences->DoUpdateMemberValue(CMainPreferences::__DefaultFramerate);
    SetMemberValue(this, __FrameRate, static_cast<uint32_t>(preferences->GetDefaultFramerate()));
  }
  SetMemberValue(this, __SizeUnit, 3);
  SetMemberValue(this, __GridSize, 4u);
  SetMemberValue(this, __UnitSubdivision, 5u);
  SetMemberValue(this, __JointRenderSize, 2.f);
  SetMemberValue(this, __JointRenderSizeHighDensity, 1.f);
  SetMemberValue(this, __PivotRenderSize, 3.f);
  SetMemberValue(this, __UnselectedPivotRenderSize, 0.4f);
  SetMemberValue(this, __TargetRenderSize, 8.f);
  SetMemberValue(this, __BankAngleMax, 60.f);
  SetMemberValue(this, __TwistAngleMax, 60.f);
  SetMemberValue(this, __RollAngleBackMax, 60.f);
  SetMemberValue(this, __RollAnglePreMax, 60.f);
  SetMemberValue(this, __RollAngleToesMax, 75.f);
  SetMemberValue(this, __RollAngleFullMax, 85.f);
  SetMemberValue(this, __SnapAngleThreshold, 5.f);
  SetMemberValue(this, __LayoutIndex, 0);
  SetDefaultViewCamIndices();
  SetMemberValue(this, __POANPath, QString());
  SetMemberValue(this, __FBXPath, QString());
  SetMemberValue(this, __SavePath, QString());
  // Four bytes for each cell of a square, s_manipPickingDataWidth cells on a side; the scene owns
  // the buffer.
  _pickingData = std::make_unique<uint8_t[]>(4 * s_manipPickingDataWidth * s_manipPickingDataWidth);
  SetMemberValue(this, __Time, 0);
}

CScene::~CScene() = default;

// Old entries are removed first, so a repeated call leaves exactly the default table and does not
// append to it. Insert makes room for all entries, then each is written through its own accessor.
// The toggled layout and local view go back to their defaults as well.
void CScene::SetDefaultViewCamIndices() {
  if (!_viewCamIndices.empty()) {
    CArrayAccessor<int32_t> accessor(this, __ViewCamIndices);
    accessor.Remove(0, static_cast<uint32_t>(_viewCamIndices.size()));
  }
  const auto count = static_cast<uint32_t>(std::size(DefaultViewCamIndices));
  {
    CArrayAccessor<int32_t> accessor(this, __ViewCamIndices);
    accessor.Insert(0, count);
  }
  for (uint32_t i = 0; i < count; ++i) {
    CArrayAccessor<int32_t> accessor(this, __ViewCamIndices);
    *accessor.GetElement(i) = DefaultViewCamIndices[i];
  }
  SetMemberValue(this, __ToggledLayoutIndex, 3);
  SetMemberValue(this, __ToggledLocalViewIndex, -1);
}

// The old document is released before the new one is told. Its pointer is cleared only while it
// still names this scene, so another scene set there in the meantime is not dropped. Parents that
// are not file objects are ignored.
void CScene::OnParentChanged(CDataObject* oldParent) {
  CDataObject::OnParentChanged(oldParent);
  if (oldParent && oldParent->IsKindOf(CFileObject::ClassReg())) {
    auto* document = static_cast<CFileObject*>(oldParent);
    if (document->GetScene() == this) document->SetScene(nullptr);
  }
  CDataObject* parent = GetParent();
  if (parent && parent->IsKindOf(CFileObject::ClassReg())) static_cast<CFileObject*>(parent)->SetScene(this);
}

// Created only when missing, so a scene that already has this child does not get a second one.
void CScene::OnAfterConstruction() {
  CDataObject::OnAfterConstruction();
  if (!GetChild(CBlendShapesSight::ClassReg())) CBlendShapesSight::Create_()->SetParent(this);
}

// The base class handles the deletion first. Then the current character is reset through its
// accessor, and a camera leaving the list is passed on to OnCameraDeleted.
void CScene::OnRefDeleted(CReferenceBase* reference, CDataObject* target) {
  CDataObject::OnRefDeleted(reference, target);
  if (reference == &_currentCharacter) {
    SetCurrentCharacter(nullptr);
    return;
  }
  if (reference == &_cameraList) OnCameraDeleted(target);
}

// Rounds an odd grid size up to the next even one: 5 becomes 6, 4 stays. The value written is
// even, so a further update changes nothing.
void CScene::UpdateMemberValue(const CMemberAtomBase& member) {
  CDataObject::UpdateMemberValue(member);
  if (&member == &__GridSize && (_gridSize % 2) != 0) SetMemberValue(this, __GridSize, _gridSize + 1);
}

void CScene::OnMemberModified(const CAtom& name) {
  CDataObject::OnMemberModified(name);
  // Marks the new grid size as out of date, so that the next DoUpdateMemberValue runs it through
  // UpdateMemberValue and its rounding.
  if (name == __GridSize) {
    InvalidateMember(__GridSize);
  } else if (name == __FrameRate) {
    // The rate last set in any scene becomes the rate of new scenes.
    if (CMainPreferences* preferences = CPreferences::Get()->GetPreferences())
      SetMemberValue(preferences, CMainPreferences::__DefaultFramerate, static_cast<int32_t>(_frameRate));
  }
}

// Each step applies only to files older than the version it names, so values stored by newer files
// are left alone. A scene without a file root is not adapted.
void CScene::OnFileLoaded() {
  CDataObject::OnFileLoaded();
  const CFileObject* document = GetFileRoot<CFileObject>();
  if (!document) return;
  auto olderThan = [document](short year, short package, short minor, short wip) {
    return document->VersionNumberIsStrictlyPreviousTo(year, package, minor, wip);
  };
  // Must come before the next step, which reads this index to look up the rate.
  if (olderThan(-1, 3, 9, 15)) SetMemberValue(this, __FrameRateIndex, 3);
  // An index outside the table keeps the rate the scene was built with.
  if (olderThan(19, 4, 6, 0) && _frameRateIndex >= 0 &&
      _frameRateIndex < static_cast<int32_t>(std::size(FrameRateTable)))
    SetMemberValue(this, __FrameRate, FrameRateTable[_frameRateIndex]);
  // Derives the high-density size from the loaded joint size: 2 gives 1, the same pair the
  // constructor sets.
  if (olderThan(19, 3, 3, 0)) SetMemberValue(this, __JointRenderSizeHighDensity, _jointRenderSize * 0.5f);
}

// Looks at direct children only and returns the first dummy of that name, or null. A child of
// another class with the same name is passed over.
CDummy* CScene::FindFolder(const CAtom& name) const {
  for (CDataObject* child : GetChildren())
    if (child->IsKindOf(CDummy::ClassReg()) && child->GetName() == name) return static_cast<CDummy*>(child);
  return nullptr;
}

CDummy* CScene::GetMaterialDummy() const {
  return FindFolder(MaterialDummyName());
}

CDummy* CScene::GetTextureDummy() const {
  return FindFolder(TextureDummyName());
}

// Erases the textures no material refers to, then simplifies the names of those kept. Both folders
// must exist: without the materials there would be no telling which textures are in use, so
// nothing is erased.
void CScene::DeleteTextureCopy() {
  CDummy* materials = GetMaterialDummy();
  if (!materials) return;
  CDummy* textures = GetTextureDummy();
  if (!textures) return;
  // Filled from every colour slot of every material in the folder; empty slots add nothing. A
  // texture shared by several materials is held once.
  std::set<const CDataObject*> used;
  for (CDataObject* child : materials->GetChildren()) {
    if (!child->IsKindOf(CMaterial::ClassReg())) continue;
    const auto* material = static_cast<const CMaterial*>(child);
    for (size_t i = 0; i < CMaterial::ColorCount; ++i)
      if (CDataObject* texture = material->GetColor(i).Texture.GetObject()) used.insert(texture);
  }
  // A separate list, because the loop below erases and renames the folder's children while going
  // through them.
  std::vector<CDataObject*> folder;
  for (CDataObject* child : textures->GetChildren())
    if (child->IsKindOf(CTexture::ClassReg())) folder.push_back(child);
  for (CDataObject* texture : folder) {
    if (!used.count(texture)) {
      texture->Erase();
      continue;
    }
    // "tex_2" becomes "tex2". Only when that name is free: otherwise the sibling rule would number
    // it again ("tex2_2") and every load would rename the texture once more.
    const QString name = texture->GetName().GetName();
    // Steps back over the trailing digits. "wood_12" stops at the underscore, index 4, and gives
    // "wood12"; "wood12" stops at the "d" and keeps its name; "12" runs out at -1 and is kept too.
    int last = name.size() - 1;
    while (last >= 0 && name.at(last).unicode() >= '0' && name.at(last).unicode() <= '9') --last;
    if (last < 0 || name.at(last) != QLatin1Char('_')) continue;
    const CAtom renamed(QString(name).remove(last, 1));
    bool taken = false;
    // All children of the folder count here, not only textures, since the name has to be free
    // among all siblings. The texture itself is left out.
    for (CDataObject* sibling : textures->GetChildren())
      taken = taken || (sibling != texture && sibling->GetName() == renamed);
    if (!taken) texture->SetName(renamed);
  }
}

namespace {
// Walks the whole tree below `object` depth first, adding a table before anything below it. The
// callers depend on this order only when several tables are flagged.
void CollectMatchTables(const CDataObject* object, std::vector<CRetargetingMatching*>& tables) {
  for (CDataObject* child : object->GetChildren()) {
    if (child->IsKindOf(CRetargetingMatching::ClassReg()))
      tables.push_back(static_cast<CRetargetingMatching*>(child));
    CollectMatchTables(child, tables);
  }
}
}  // namespace

// Both results stay as the caller set them when no table is flagged, so they need a value
// beforehand. With several flagged tables the last one in tree order wins. The source is the
// table's parent, or null if that is no character.
void CScene::GetLastPOANCharactersUsed(CCharacter*& source, CCharacter*& target) const {
  std::vector<CRetargetingMatching*> tables;
  CollectMatchTables(this, tables);
  for (const CRetargetingMatching* table : tables) {
    if (!table->IsLastUsed()) continue;
    CDataObject* parent = table->GetParent();
    source = parent && parent->IsKindOf(CCharacter::ClassReg()) ? static_cast<CCharacter*>(parent) : nullptr;
    target = table->GetTargetCharacter();
  }
}

// Writes the flag on every table, which also clears the one flagged before. If no table joins
// these two characters, none stays flagged and the pair is not remembered.
void CScene::SetLastPOANCharactersUsed(CCharacter* source, CCharacter* target) {
  std::vector<CRetargetingMatching*> tables;
  CollectMatchTables(this, tables);
  for (CRetargetingMatching* table : tables)
    table->SetLastUsed(table->GetParent() == source && table->GetTargetCharacter() == target);
}

CCharacter* CScene::GetCurrentCharacter() const {
  return _currentCharacter.Get();
}

// Null is accepted and means no current character; OnRefDeleted uses it that way.
void CScene::SetCurrentCharacter(CCharacter* character) {
  CAccessor accessor(this, __CurrentCharacter);
  accessor.Value() = character;
}

// Not const, because bringing the member up to date may write the rounded value. Reading _gridSize
// directly could give an odd number that has not been corrected yet.
uint32_t CScene::GetGridSize() {
  DoUpdateMemberValue(__GridSize);
  return _gridSize;
}

// Only the text depends on the unit. Lengths stay in centimetres, so changing the unit converts no
// stored value.
QString CScene::FormatUnitText(float centimetres) const {
  return units::FormatLength(centimetres, _sizeUnit);
}

// Reads the text with the same unit FormatUnitText writes, so a text formatted before a unit
// change should be refreshed before it is scanned.
bool CScene::ScanUnitText(const QString& text, float& centimetres) const {
  return units::ScanLength(text, _sizeUnit, centimetres);
}
