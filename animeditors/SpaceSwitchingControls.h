#pragma once
// The two controls of the space-switching dialog: the combo of the scene's characters and the list
// of the spaces the chosen character offers. GUI thread only.

#include "ui/controls/RenderComboText.h"
#include "ui/lists/RenderListCtrl.h"

#include <vector>

class CCharacter;
class CObject3D;
class CRenderListController;
class CScene;

// Whether some key time of some animation of some character of `scene` cannot be evaluated (a
// hierarchy or space loop): every animation of every character is made current in turn and the
// scene's objects are placed, in check mode, at each time of each of its layers. Every character's
// current animation and the document's evaluation frame are restored afterwards.
bool SceneHasSpaceLoop(CScene& scene);

// The characters below the dialog manager's current scene, depth first; the current item is the
// dialog manager's current character (the first when it is not among them). Picking an item
// rebuilds the linked space list.
class CRenderComboCharacter : public CRenderComboText {
 public:
  CRenderComboCharacter(CRenderControl* parent, const CLocalString& name);

  void SetList(CRenderListController* list) { _list = list; }
  // The character of the current item, or null when the scene has none.
  CCharacter* GetCurrentCharacter() const;
  const std::vector<CCharacter*>& GetCharacters() const { return _characters; }

  // Rebuilds the characters and selects the current character's item.
  void RefreshValue() override;
  // Rebuilds the linked space list.
  void WriteValue() override;
  int GetCount() override { return static_cast<int>(_characters.size()); }
  // The character's "Name".
  void GetString(unsigned index, QString& text) const override;

 private:
  std::vector<CCharacter*> _characters;
  CRenderListController* _list = nullptr;
};

// The candidate spaces of the combo's character: the character itself ("Character"), its
// hierarchy parent ("Parent", no object), then every controller of its "Controllers" that carries
// the spaceable flag and is not one of the selected controllers of the current character. Row 0 is
// current after every rebuild; a click makes the clicked row current.
class CRenderListController : public CRenderListCtrl {
 public:
  enum : unsigned { RowCharacter = 0, RowParent = 1 };

  CRenderListController(CRenderControl* parent, const CLocalString& name, CRenderComboCharacter* combo);

  // Rebuilds the rows from the combo's character, makes row 0 current and repaints.
  void RefreshValue();
  unsigned GetCount() const override { return static_cast<unsigned>(_rows.size()) + 2u; }
  void GetString(unsigned index, QString& text) const override;
  bool IsSelected(unsigned index) override { return index == _current; }
  bool IsDefaultFocus(unsigned index) override { return index == _current; }
  void SelectDataArray(const std::vector<unsigned>& indices) override;
  void ActivateData(unsigned index) override;
  void UnselectAll() override {}

  unsigned GetCurrentRow() const { return _current; }
  void SetCurrentRow(unsigned row);
  // The space of the current row: the character, null for the parent, or a controller.
  CObject3D* GetCurrentSpace() const;
  // The controllers offered after the two fixed rows.
  const std::vector<CObject3D*>& GetControllerRows() const { return _rows; }

 private:
  CRenderComboCharacter* _combo;
  std::vector<CObject3D*> _rows;
  unsigned _current = 0;
};
