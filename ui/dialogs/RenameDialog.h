#pragma once
// The multi-rename window: search and replace, prefix, suffix and a running number for the objects
// selected in the list the user clicked last (the scene's 3D objects, the animation bank, the
// layers of the current animation or the blendshape controllers). Lists and trees of the toolkit
// open it from their context menu and record which of them was clicked last; the window itself
// renames scene objects, so its members are defined by the animation editors, which know them.
// GUI thread only.

#include "ui/dialogs/DialogReg.h"
#include "ui/dialogs/GenericDialog.h"

#include <vector>

class CControlGroup;
class CCustomControlGL;
class CDataObject;
class CRenderButtonStampBox;
class CRenderStringEdit;

class CRenameDialog : public CGenericDialog {
 public:
  // The list whose selection the window renames.
  enum ELastClickedType : int {
    LastClickedObjects = 0,
    LastClickedAnimations = 1,
    LastClickedStacks = 2,
    LastClickedBlendshapeControllers = 3,
  };
  // Names (texts) of the window and its children.
  enum : unsigned {
    TitleText = 452,
    ReplaceText = 1049,
    ReplaceHint = 1048,
    SearchText = 1051,
    SearchHint = 1050,
    PrefixText = 1054,
    PrefixHint = 1053,
    SuffixText = 1056,
    SuffixHint = 1055,
    NumberLabelText = 1046,
    NumberText = 1045,
    RenameButtonText = 453,
  };
  static CDialogReg<CRenameDialog> DialogReg;

  explicit CRenameDialog(CRenderControl* parent);
  ~CRenameDialog() override;

  // Opens the window on `host` (centred in its client area, focused) when none is open; in every
  // case then sizes it to the interface sizes of the rename window. Nothing without a host.
  static void CreateOrUpdateDialog(CCustomControlGL* host);
  // Records the list clicked last in the open window; nothing while none is open.
  static void UpdateSelection(ELastClickedType const& kind);
  // The open window, or null.
  static CRenameDialog* FindOpen();

  // The close button ends the window; the rename button renames the recorded list's selection.
  void OnMenuButtonClicked(unsigned id) override;
  void OnDestroy() override;

  // The objects the rename button works on for `kind`, in the order they are gathered.
  static std::vector<CDataObject*> CollectObjects(ELastClickedType kind);

  CRenderStringEdit* GetSearchField() const { return _search; }
  CRenderStringEdit* GetReplaceField() const { return _replace; }
  CRenderStringEdit* GetPrefixField() const { return _prefix; }
  CRenderStringEdit* GetSuffixField() const { return _suffix; }
  CRenderStringEdit* GetNumberField() const { return _number; }
  CRenderButtonStampBox* GetRenameButton() const { return _renameButton; }
  const std::vector<CRenderControl*>& GetFocusGroup() const { return _focusGroup; }
  const std::vector<CDataObject*>& GetObjects() const { return _objects; }
  ELastClickedType GetLastClicked() const { return _lastClicked; }

 private:
  CRenderStringEdit* _search = nullptr;
  CRenderStringEdit* _replace = nullptr;
  CRenderStringEdit* _prefix = nullptr;
  CRenderStringEdit* _suffix = nullptr;
  CRenderStringEdit* _number = nullptr;
  CRenderButtonStampBox* _renameButton = nullptr;
  std::vector<CRenderControl*> _focusGroup;
  CControlGroup* _group = nullptr;
  std::vector<CDataObject*> _objects;
  ELastClickedType _lastClicked = LastClickedObjects;
};
