#include "scene/Scene.h"

#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/RefTarget.h"
#include "scene/Character.h"

#include <vector>

POM_DATA_OBJECT_CLASS(CScene, CDataObject, "Scene", 0, "");
POM_MEMBER(CScene, CurrentCharacter, _currentCharacter, 0);
POM_MEMBER(CScene, InterfaceContextIndex, _interfaceContextIndex, 0);
POM_MEMBER(CScene, LayoutIndex, _layoutIndex, 0);
POM_MEMBER(CScene, SavePath, _savePath, CMemberAtomBase::FlagNotModification | CMemberAtomBase::FlagNoUndo);
POM_MEMBER(CScene, FBXPath, _fbxPath, CMemberAtomBase::FlagNotModification | CMemberAtomBase::FlagNoUndo);
POM_MEMBER(CScene, POANPath, _poanPath, CMemberAtomBase::FlagNotModification | CMemberAtomBase::FlagNoUndo);

CAtom CScene::MaterialDummyName() {
  static const CAtom name(QStringLiteral("__Materials"));
  return name;
}

CAtom CScene::TextureDummyName() {
  static const CAtom name(QStringLiteral("__Textures"));
  return name;
}

CScene::CScene() {
  SetName(CAtom(QStringLiteral("Scene")));
}

CScene::~CScene() = default;

void CScene::OnParentChanged(CDataObject* oldParent) {
  CDataObject::OnParentChanged(oldParent);
  if (oldParent && oldParent->IsKindOf(CFileObject::ClassReg())) {
    auto* document = static_cast<CFileObject*>(oldParent);
    if (document->GetScene() == this) document->SetScene(nullptr);
  }
  CDataObject* parent = GetParent();
  if (parent && parent->IsKindOf(CFileObject::ClassReg())) static_cast<CFileObject*>(parent)->SetScene(this);
}

void CScene::CreateLayouts() {}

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

void CScene::DeleteUnreferencedChildren(CDummy* folder) {
  if (!folder) return;
  std::vector<CDataObject*> unused;
  for (CDataObject* child : folder->GetChildren()) {
    const CRefTarget* target = child->GetRefTarget();
    if (!target || target->GetRefs().empty()) unused.push_back(child);
  }
  for (CDataObject* child : unused) child->Erase();
}

void CScene::DeleteMaterialCopy() {
  DeleteUnreferencedChildren(GetMaterialDummy());
}

void CScene::DeleteTextureCopy() {
  DeleteUnreferencedChildren(GetTextureDummy());
}

CCharacter* CScene::GetCurrentCharacter() const {
  return _currentCharacter.Get();
}

void CScene::SetCurrentCharacter(CCharacter* character) {
  CAccessor accessor(this, __CurrentCharacter);
  accessor.Value() = character;
}
