#pragma once

#include "objectmodel/DataObject.h"
#include "objectmodel/Reference.h"

#include <QString>

#include <cstdint>

class CCharacter;
class CDummy;

// The root data object of a document's 3D content, the single scene child of a document root
// (CFileObject). It holds the current character, the interface context and view layout, and the
// folders in which the file commands of this document last opened their dialogs.
class CScene : public CDataObject {
  POM_DATA_OBJECT(CScene)

 public:
  static CMemberRefStructAtom<CReference<CCharacter>> __CurrentCharacter;
  // 0 rigging, 1 animation.
  static CMemberStructAtom<uint8_t> __InterfaceContextIndex;
  static CMemberStructAtom<int32_t> __LayoutIndex;
  // Folders ending with "/", empty by default: the last folders of the document's save, FBX and
  // animation-exchange dialogs. Remembering a folder is no modification of the document and is not
  // undone (flags 0x11).
  static CMemberStructAtom<QString> __SavePath;
  static CMemberStructAtom<QString> __FBXPath;
  static CMemberStructAtom<QString> __POANPath;

  // The names of the folders of shared materials and textures: "__Materials" and "__Textures".
  static CAtom MaterialDummyName();
  static CAtom TextureDummyName();

  CScene();
  ~CScene() override;

  // Given a document root as parent, the scene becomes that document's scene.
  void OnParentChanged(CDataObject* oldParent) override;

  // Builds the view objects of every view layout. Views do not exist yet: nothing to build.
  void CreateLayouts();
  // The "__Materials" / "__Textures" folder among the scene's children, or null.
  CDummy* GetMaterialDummy() const;
  CDummy* GetTextureDummy() const;
  // Erase the materials / textures of those folders that nothing references.
  void DeleteMaterialCopy();
  void DeleteTextureCopy();

  CCharacter* GetCurrentCharacter() const;
  // Writes "CurrentCharacter" through an accessor (null clears it).
  void SetCurrentCharacter(CCharacter* character);
  uint8_t GetInterfaceContextIndex() const { return _interfaceContextIndex; }
  int32_t GetLayoutIndex() const { return _layoutIndex; }
  const QString& GetSavePath() const { return _savePath; }
  const QString& GetFBXPath() const { return _fbxPath; }
  const QString& GetPOANPath() const { return _poanPath; }

 private:
  CDummy* FindFolder(const CAtom& name) const;
  void DeleteUnreferencedChildren(CDummy* folder);

  CReference<CCharacter> _currentCharacter;
  uint8_t _interfaceContextIndex = 0;
  int32_t _layoutIndex = 0;
  QString _savePath;
  QString _fbxPath;
  QString _poanPath;
};
