#pragma once
// The character bank: the characters of the current scene, each with its poses (the reference
// pose, read "Build Pose" before the character has a bind pose and "Ref Pose" after, its bind
// poses, and "Paint & Check", working without a current pose), from which the user picks the
// current character and its current pose, renames characters, creates a character and creates or
// deletes the custom reference pose. GUI thread only.

#include "objectmodel/AccessorSubscriptor.h"
#include "objectmodel/RefOwner.h"
#include "objectmodel/RefProxy.h"
#include "objectmodel/Reference.h"
#include "ui/dialogs/DialogReg.h"
#include "ui/dialogs/GenericDialog.h"
#include "ui/lists/RenderTreeCtrl.h"

#include <memory>
#include <vector>

class CCharacter;
class CDataObject;
class CRenderButtonStampBox;
struct InterfaceTexture;

class CCharacterListCtrl : public CRenderTreeCtrl, public CRefOwner, public CAccessorSubscriptor {
 public:
  enum : unsigned { NameText = 161 };
  // The bit of a character's object flags (transient) in which the bank keeps its row opened.
  static constexpr uint32_t OpenedBit = 0x8;

  explicit CCharacterListCtrl(CRenderControl* parent);
  ~CCharacterListCtrl() override;

  CDataObject* GetScene() const;
  CCharacter* GetCurrentCharacter() const;
  // The character of a row (the row's object for a character row).
  static CCharacter* CharacterOf(void* item);
  // The object whose name edit opens at the next refresh.
  void SetPendingRename(CDataObject* object) { _pendingRename = object; }

  QString GetToolTipText(unsigned part) override;
  void OnRefresh() override;
  void OnSelectionChanged() override;
  void OnContextMenuClicked(unsigned context, unsigned index, unsigned id, void* userData) override;
  unsigned GetFlags() override { return 2; }
  bool GetOpenedState(void* item) const override;
  void SetOpenedState(void* item, bool open) const override;
  void GetString(void* item, QString& text) const override;
  void EnumChildren(void* item, std::vector<void*>& rows) const override;
  bool HasChildren(void* item) const override;
  void* GetParent(void* item) const override;
  bool CanRename(void* item) const override;
  void Rename(void* item, QString const& text) const override;
  bool IsFocus(void* item) override;
  bool IsSelected(void*) override { return false; }
  void ActivateData(void* item) override;
  bool DrawIcon(void* item, int& x, int y, RGBAi const& colour, bool open) override;
  QRectangle GetIconRect() override;
  void DrawItem(QRectangle& rect, void* item, RGBAi const& colour) override;
  void GetTextColor(void* item, RGBAi& colour, bool open) override;
  void OnRightClickMenu(QPoint point, unsigned part) override;
  void Paint() override;

  void OnValueChanged(const CDataObject* object, const CAtom& name) override;
  void OnValueAccessed(const CDataObject*, const CAtom&) override {}
  void OnHierarchyChanged(CDataObject* target, CDataObject* object) override;
  void OnProxyTargetChanged(const CRefProxyBase* proxy) override;

 private:
  void LoadTextures();
  // The row of the character's current pose: "CurrentPose", or "Paint & Check" without one.
  static bool IsCurrentPoseRow(void* item);
  // Per row, the marks drawn from the characters' state rather than from the rows themselves: the
  // eye, the icon, the bind-pose-as-reference mark and the highlight.
  std::vector<unsigned> RowMarks();

  std::unique_ptr<CRefProxy<CReference<CDataObject>>> _sceneProxy;
  CDataObject* _pendingRename = nullptr;
  // The marks of the rows as last drawn.
  std::vector<unsigned> _drawnMarks;
  bool _texturesLoaded = false;
  InterfaceTexture* _plus = nullptr;
  InterfaceTexture* _minus = nullptr;
  InterfaceTexture* _eye = nullptr;
  InterfaceTexture* _buildPose = nullptr;
  InterfaceTexture* _testPose = nullptr;
  InterfaceTexture* _bindPose = nullptr;
  InterfaceTexture* _refPose = nullptr;
  InterfaceTexture* _bindRefPose = nullptr;
};

class CCharacterBankDialog : public CGenericDialog {
 public:
  enum : unsigned {
    TitleText = 157,
    CreateText = 151,
    AddRefText = 150,
    DeleteRefText = 152,
    SizeBarText = 471
  };
  static CDialogReg<CCharacterBankDialog> DialogReg;

  explicit CCharacterBankDialog(CRenderControl* parent);

  QString GetManualEntryURL() const override;
  bool OnKeyDown(int key, int repeatCount, unsigned flags) override;

  CCharacterListCtrl* GetList() const { return _list; }
  CRenderButtonStampBox* GetCreateButton() const { return _create; }
  CRenderButtonStampBox* GetAddRefButton() const { return _addRef; }
  CRenderButtonStampBox* GetDeleteRefButton() const { return _deleteRef; }
  static CCharacterBankDialog* FindOpen();

 private:
  CCharacterListCtrl* _list = nullptr;
  CRenderButtonStampBox* _create = nullptr;
  CRenderButtonStampBox* _addRef = nullptr;
  CRenderButtonStampBox* _deleteRef = nullptr;
};
