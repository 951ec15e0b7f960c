#pragma once
// The hosting service's upload window ("SKETCHFAB EXPORT"): the signed-in account, title,
// description and tags (48 characters each), the category and the draft box, and "Upload", which
// exports the current scene and uploads it with those texts, then closes the window whatever the
// outcome. "Change Sketchfab account" goes back to the sign-in window. GUI thread only.

#include "ui/dialogs/DialogReg.h"
#include "ui/dialogs/GenericDialog.h"

class CRenderComboCategories;
class CRenderPublishableCheckBox;
class CRenderStringEdit;

class CSketchfabExportDialog : public CGenericDialog {
 public:
  static CDialogReg<CSketchfabExportDialog> DialogReg;
  enum : unsigned {
    TitleText = 538,
    AccountText = 512,
    ChangeAccountLink = 541,
    TitleEdit = 549,
    DescriptionEdit = 536,
    TagsEdit = 547,
    CategoryCombo = 514,
    DraftBox = 545,
    UploadButton = 537,
  };
  static constexpr unsigned FieldLength = 48;

  explicit CSketchfabExportDialog(CRenderControl* parent);

  void Init() override;
  void OnMenuButtonClicked(unsigned id) override;

  // "pomelia", followed by a space and the typed tags when there are any.
  static QString TagsFor(const QString& typed);

  CRenderStringEdit* GetTitleEdit() const { return _title; }
  CRenderStringEdit* GetDescriptionEdit() const { return _description; }
  CRenderStringEdit* GetTagsEdit() const { return _tags; }
  CRenderComboCategories* GetCategoryCombo() const { return _category; }
  CRenderPublishableCheckBox* GetDraftBox() const { return _draft; }

 private:
  CRenderStringEdit* _title;
  CRenderStringEdit* _description;
  CRenderStringEdit* _tags;
  CRenderComboCategories* _category;
  CRenderPublishableCheckBox* _draft;
};

// Opens the dialog of `reg` on the main interface root, centred in the GL host's client rectangle,
// with the keyboard focus; null without a root.
CGenericDialog* OpenHostingDialog(CDialogRegBase& reg);
// What the upload command does: the upload window when the remembered credentials sign in and the
// account answers, else the sign-in window. Returns the window opened.
CGenericDialog* OpenHostingDialogForUpload();
