#pragma once

#include "objectmodel/AccessorSubscriptor.h"
#include "objectmodel/RefOwner.h"
#include "objectmodel/Reference.h"
#include "ui/lists/RenderTreeCtrl.h"

#include <vector>

class CAnimation;
class CCharacter;
class CDataObject;
struct InterfaceTexture;

// The animation bank's list: the animations and folders of the dialog manager's current
// character, from its animation folder "__Anims" down, folders first and then by case-sensitive
// name. Selection is the animation selections of the scene, a folder's open state its "Opened";
// every change (selection, open state, rename, activation, drag and drop into folders) runs one of
// the bank's commands. The row of the current animation, or of a closed folder holding it, shows
// an eye mark. Rows are rebuilt after every command and when names or open states change; the rows
// of removed objects go at once. GUI thread only.
class CAnimListCtrl : public CRenderTreeCtrl,
                      public CRefOwner,
                      public CAccessorSubscriptor,
                      public CHierarchySubscriptor {
 public:
  enum : unsigned { NameText = 68 };
  // While set, folders are neither opened nor closed from the list (animation switches that must
  // not change the bank's layout set it).
  static bool _sAnimationFolderAreLocked;

  explicit CAnimListCtrl(CRenderControl* parent);
  ~CAnimListCtrl() override;

  // The bank list among the children of `dialog`, or null.
  static CAnimListCtrl* FindIn(CRenderControl* dialog);

  CCharacter* GetCharacter() const;
  // The character's animation folder, the invisible root of the rows; null without one.
  CDataObject* GetRootFolder() const;
  // The folder a drop on `target` goes to: the root folder for no row, an animation's folder, or
  // the folder itself.
  CDataObject* DropDestination(void* target) const;
  // Whether `item` (an animation or folder) holds the current animation at any depth below it.
  bool HoldsCurrentAnimation(void* item) const;

  bool GetOpenedState(void* item) const override;
  void SetOpenedState(void* item, bool open) const override;
  bool HasSelectionUnder(void* item) const override;
  void GetString(void* item, QString& text) const override;
  void EnumChildren(void* item, std::vector<void*>& rows) const override;
  bool HasChildren(void* item) const override;
  void* GetParent(void* item) const override;
  bool CanRename(void*) const override { return true; }
  void Rename(void* item, QString const& text) const override;
  bool IsSelected(void* item) override;
  void UnselectAllDescendants(void* item) override;
  void ActivateData(void* item) override;
  void SelectDataArray(std::vector<void*>& items) override;
  void UnselectDataArray(std::vector<void*>& items) override;
  bool DrawIcon(void* item, int& x, int y, RGBAi const& colour, bool open) override;
  QRectangle GetIconRect() override;
  void DrawItem(QRectangle& rect, void* item, RGBAi const& colour) override;
  void GetTextColor(void* item, RGBAi& colour, bool open) override;
  bool CanDrag(void*) const override { return true; }
  bool CanDrop(void*& target) const override;
  void Drop(void* target) const override;
  // The "Rename Tool" entry also records this list as the one the rename window works on.
  void OnContextMenuClicked(unsigned context, unsigned index, unsigned id, void* userData) override;

  // Follows the current character and animation; then the tree's own refresh.
  void OnRefresh() override;
  void Paint() override;

  void OnValueChanged(const CDataObject* object, const CAtom& name) override;
  void OnValueAccessed(const CDataObject*, const CAtom&) override {}
  void OnHierarchyModified(CDataObject* object, CDataObject* oldParent) override;
  void OnObjectRemoved(CDataObject* object) override;
  // Every change of parent below the followed character, undo and redo included: a row whose
  // object left the tree goes at once, before the object can be destroyed.
  void OnHierarchyChanged(CDataObject* target, CDataObject* object) override;
  void OnRefDeleted(CReferenceBase* reference, CDataObject* target) override;

 private:
  void LoadTextures();
  CAnimation* CurrentAnimation() const;
  // Follows `character`: a new one empties the rows.
  void FollowCharacter(CCharacter* character);
  // Per row, the marks drawn from the animations' state rather than from the rows themselves: the
  // current animation's eye and highlight, the eye of a closed folder holding it, the selection.
  std::vector<unsigned> RowMarks();

  const CCharacter* _followedCharacter = nullptr;
  CReference<CDataObject> _characterRef{this};
  const CAnimation* _followedAnimation = nullptr;
  // The marks of the rows as last drawn.
  std::vector<unsigned> _drawnMarks;
  InterfaceTexture* _folderIcon = nullptr;
  InterfaceTexture* _animationIcon = nullptr;
  InterfaceTexture* _closedMark = nullptr;
  InterfaceTexture* _openMark = nullptr;
  InterfaceTexture* _eye = nullptr;
  bool _texturesLoaded = false;
};
