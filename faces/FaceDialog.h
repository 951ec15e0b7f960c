#pragma once
// The Face window: where blendshape controllers are built and edited. A row of command buttons
// (face shape from a mesh, mirror, add face controller, add simple controller, delete, the zone
// brush), a combo choosing which mesh's controllers are listed, a picture beside it, and the face
// list (CFaceListCtrl) above a size bar. Every edit runs a command; the window changes no data
// itself. Created and placed by the dialog manager from its registration. GUI thread only.

#include "objectmodel/AccessorSubscriptor.h"
#include "objectmodel/RefOwner.h"
#include "objectmodel/RefProxy.h"
#include "objectmodel/Reference.h"
#include "ui/controls/RenderComboText.h"
#include "ui/controls/RenderStaticImage.h"
#include "ui/dialogs/DialogReg.h"
#include "ui/dialogs/GenericDialog.h"
#include "views/ActionPaint.h"

#include <QStringList>

#include <atomic>
#include <memory>
#include <vector>

class CCharacter;
class CFaceListCtrl;
class CMesh;
class CRenderButtonStampBox;

namespace facewindow {
// Every mesh below `character`, depth first in child order, that has blendshape targets.
std::vector<CMesh*> BlendshapeMeshes(const CCharacter* character);
}  // namespace facewindow

// The mesh combo: the meshes of the current character that carry shapes, plus "All" when there
// are two or more; with none it shows "Blendshape mesh". The selected index is one class-wide value
// kept for the whole run, so a reopened window shows the last choice; it goes back to 0 when the
// current character changes, when a followed mesh is deleted and when any mesh's targets change.
class CRenderComboBlendshapeMesh : public CRenderComboText, public CRefOwner, public CAccessorSubscriptor {
 public:
  enum : unsigned { NameText = 256 };
  // The texts of the entry past the meshes and of an empty list.
  static const char* const AllEntryText;
  static const char* const NoMeshEntryText;
  // The class-wide selected index.
  static std::atomic<int> _sSelection;

  explicit CRenderComboBlendshapeMesh(CRenderControl* parent);
  ~CRenderComboBlendshapeMesh() override;

  // Rebuilds the mesh list from the followed character and reads the selection.
  void RefreshValue() override;
  // Stores the selection and repaints the face list.
  void WriteValue() override;
  // The meshes, plus one "All" entry with two or more.
  int GetCount() override;
  void GetString(unsigned index, QString& text) const override;
  // With no mesh listed, entry 0 ("Blendshape mesh") is shown.
  void Paint() override;
  // The list refreshed; the mesh at the selected index, or null ("All", or nothing listed).
  CMesh* GetSelectedMesh();
  const std::vector<CMesh*>& GetMeshes() const { return _meshes; }

  void OnProxyTargetChanged(const CRefProxyBase* proxy) override;
  void OnRefDeleted(CReferenceBase* reference, CDataObject* target) override;
  void OnValueChanged(const CDataObject* object, const CAtom& name) override;
  void OnValueAccessed(const CDataObject*, const CAtom&) override {}

 private:
  std::unique_ptr<CRefProxy<CReference<CDataObject>>> _characterProxy;
  std::vector<CMesh*> _meshes;
  // Their names as last listed.
  QStringList _meshNames;
  // The listed meshes, followed so that their deletion resets the selection.
  std::vector<std::unique_ptr<CReference<CDataObject>>> _meshRefs;
};

// The picture beside the combo: tinted one way while the combo lists meshes, another when it lists
// none.
class CRenderComboBlendshapeMeshImage : public CRenderStaticImage {
 public:
  enum : unsigned { NameText = 257 };
  // The Face window's combo, set while the window exists.
  static CRenderComboBlendshapeMesh* _comboBlendshapeMesh;

  explicit CRenderComboBlendshapeMeshImage(CRenderControl* parent);
  void Paint() override;
  // The tint for a combo that lists meshes or none.
  static RGBAi TintOf(bool hasMeshes);
};

// The zone brush's button: the painter button's behaviour with the zone brush as its tool.
class CInteractiveButtonBehaviorPaintBlendshapesZones : public CInteractiveButtonBehaviorPaint {
 public:
  explicit CInteractiveButtonBehaviorPaintBlendshapesZones(CRenderControl* button);
  bool CanActivate() override;
};

class CFaceDialog : public CGenericDialog {
 public:
  static CDialogReg<CFaceDialog> DialogReg;
  enum : unsigned { TitleText = 255, SizeBarText = 471 };
  // The command buttons, in creation order.
  enum EButton {
    ShapeFromMeshButton,
    MirrorButton,
    AddFaceControllerButton,
    AddSimpleControllerButton,
    DeleteButton,
    ZonePainterButton,
    LoadSetUpButton,
    SaveSetUpButton,
    ButtonCount
  };

  explicit CFaceDialog(CRenderControl* parent);
  ~CFaceDialog() override;

  QString GetManualEntryURL() const override;

  // The registered name of the command (the tool, for the zone brush) a button runs.
  static QString CommandOf(int button);
  CRenderButtonStampBox* GetButton(int button) const { return _buttons[button]; }
  CRenderComboBlendshapeMesh* GetCombo() const { return _combo; }
  CRenderComboBlendshapeMeshImage* GetImage() const { return _image; }
  CFaceListCtrl* GetList() const { return _list; }

 private:
  CRenderButtonStampBox* _buttons[ButtonCount] = {};
  CRenderComboBlendshapeMesh* _combo = nullptr;
  CRenderComboBlendshapeMeshImage* _image = nullptr;
  CFaceListCtrl* _list = nullptr;
};
