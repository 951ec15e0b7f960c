#pragma once

// A character with a face mesh carrying two shapes, followed by the dialog manager in the rigging
// context, and an open Face window in a control host without OpenGL: shared by the tests of the
// blendshape editing commands and of the Face window. Commands run as the window and a replayed
// log run them.

#include "app/actions/ParamList.h"
#include "app/actions/Parameter.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/Preferences.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "blendshapes/Blendshape.h"
#include "blendshapes/BlendshapeChannel.h"
#include "blendshapes/BlendshapeFaceController.h"
#include "blendshapes/BlendshapeFn.h"
#include "blendshapes/BlendshapeInfoBlendshape.h"
#include "blendshapes/BlendshapeSimpleController.h"
#include "faces/BlendshapeEditActions.h"
#include "faces/FaceDialog.h"
#include "faces/FaceListCtrl.h"
#include "mesh/Mesh.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "scene/Character.h"
#include "scene/Object3DHiddenInTree.h"
#include "scene/Scene.h"
#include "scene/tests/SceneTestSupport.h"
#include "ui/core/ControlHost.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/pages/InterfaceInformation.h"
#include "ui/tests/TestFonts.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace facetest {

class FaceFixture : public scenetest::SceneKeysFixture {
 protected:
  static void SetUpTestSuite() {
    SceneKeysFixture::SetUpTestSuite();
    CDataObjectContentRegManager::FinalizeAll();
    CInterfaceInformation::InitInterfaceInformation();
  }
  void SetUp() override {
    SceneKeysFixture::SetUp();
    CRenderComboBlendshapeMesh::_sSelection = 0;
    _character = NewCharacter("Hero");
    _head = AddMesh(_character, "Head");
    _smile = AddShape(_head, "Smile");
    _frown = AddShape(_head, "Frown");
    _scene->SetCurrentCharacter(_character);
    SetMemberValue(_scene, CScene::__InterfaceContextIndex, uint8_t(0));
    Finalize("Rig");
    MakeCurrent();
    CDialogManager::Get()->OnFileChanged();
    CDialogManager::Get()->OnAfterCommand();
    _fonts = std::make_unique<TestFonts>();
    _host = std::make_unique<CControlHost>();
    _window = static_cast<CFaceDialog*>(CFaceDialog::DialogReg.CreateDialog(_host->GetRoot()));
    ASSERT_NE(_window, nullptr);
    _list = _window->GetList();
    _list->SetLocalRect(QRectangle(0, 80, 169, 479));
    Refresh();
  }
  void TearDown() override {
    _host.reset();
    _fonts.reset();
    CUserActionManager::Release();
    CDialogManager::Release();
    CPreferences::Release();
    SceneKeysFixture::TearDown();
  }

  // A square mesh of four vertices named `name` under `parent`.
  static CMesh* AddMesh(CDataObject* parent, const char* name) {
    CMesh* mesh = Make<CMesh>(name, parent);
    SetMemberValue(
        mesh, CMesh::__VertexArray,
        std::vector<Vec4f>{Vec4f(0, 0, 0, 1), Vec4f(1, 0, 0, 1), Vec4f(1, 1, 0, 1), Vec4f(0, 1, 0, 1)});
    SetMemberValue(mesh, CMesh::__VertexIArray, std::vector<uint32_t>{0, 1, 2, 3});
    CPolygon polygon;
    polygon.IndexArray = {0, 1, 2, 3};
    SetMemberValue(mesh, CMesh::__PolygonArray, std::vector<CPolygon>{polygon});
    return mesh;
  }
  // A shape of `mesh` named `name` raising every vertex by one, at the end of its targets.
  static CBlendshape* AddShape(CMesh* mesh, const char* name) {
    CBlendshape* shape = Make<CBlendshape>(name, mesh->GetBlendshapesDummy());
    SetMemberValue(shape, CBlendshape::__VertexArray, std::vector<Vec4f>(4, Vec4f(0, 1, 0, 0)));
    SetMemberValue(shape, CBlendshape::__MaxLength, 1.f);
    CRefArrayAccessor<CBlendshape> targets(mesh, CMesh::__BlendshapeTargetArray);
    targets.Insert(static_cast<uint32_t>(targets.Array().GetCount()), shape);
    return shape;
  }
  // A face controller of the head with its four default channels (up, down, right, left).
  CBlendshapeFaceController* Face(const char* name, unsigned click = 0) {
    CBlendshapeFaceController* controller =
        CBlendshapeFn::AddBlendshapeFaceController(_character, QString::fromUtf8(name), _head, true, click);
    Finalize("Face controller");
    return controller;
  }
  CBlendshapeSimpleController* Simple(const char* name, CBlendshape* shape = nullptr) {
    CBlendshapeSimpleController* controller =
        CBlendshapeFn::AddBlendshapeSimpleController(_character, QString::fromUtf8(name), _head, true, shape);
    Finalize("Simple controller");
    return controller;
  }
  enum : size_t { Up = 0, Down = 1, Right = 2, Left = 3 };
  static CBlendshapeChannel* Channel(const CBlendshapeController* controller, size_t index) {
    return controller->GetBlendshapeChannelArray()[index];
  }
  static CBlendshapeInfoBlendshape* Placement(const CBlendshapeChannel* channel, size_t index = 0) {
    return channel->GetBlendshapeInfoArray()[index];
  }
  // The positions of a channel's placements, in their order.
  static std::vector<float> Positions(const CBlendshapeChannel* channel) {
    std::vector<float> positions;
    for (size_t i = 0; i < channel->GetBlendshapeInfoArray().GetCount(); ++i)
      positions.push_back(channel->GetBlendshapeInfoArray()[i]->GetPosition());
    return positions;
  }
  void Select(const std::vector<CDataObject*>& objects) {
    CSelectionManager::Get(_scene)->DeselectAllControllers();
    for (CDataObject* object : objects) CSelection::SelectObject(object);
    Finalize("Select");
    _list->OnSelectionChanged();
  }
  // The names of the character's controllers in "Controllers" order.
  std::vector<std::string> ControllerNames() const {
    std::vector<std::string> names;
    const CReferenceArray<CObject3D>& controllers = _character->GetControllers();
    for (size_t i = 0; i < controllers.GetCount(); ++i)
      names.push_back(controllers[i]->GetName().GetName().toStdString());
    return names;
  }

  // Runs the command with `params`, as the window's buttons and a replayed log do, then what the
  // interface does after each message.
  void Run(const CUserActionInfoBase& info, const CParamListBase& params) {
    CUserActionManager* manager = CUserActionManager::Get();
    manager->AfterMessage();
    manager->ExecuteAction(info, params, nullptr);
    Refresh();
  }
  // Runs the command by its registered name as a button or key does; false when it is disabled.
  bool RunSelf(const char* name) {
    CUserActionManager* manager = CUserActionManager::Get();
    manager->AfterMessage();
    const bool ran = manager->ExecuteActionSelf(CAtom(QString::fromLatin1(name)));
    Refresh();
    return ran;
  }
  // What the interface does after each message: the command closed, the windows refreshed.
  void Refresh() {
    CUserActionManager::Get()->AfterMessage();
    CDialogManager::Get()->OnAfterCommand();
    _window->RecCallMessageMethod(&CRenderControl::OnRefresh);
  }
  CFileObject* Document() const { return _scene->GetFileRoot<CFileObject>(); }
  // The name of the last undo step, empty when there is none.
  std::string LastStep() const {
    const CUndoRedoManager* undo = CUndoRedoManager::Get();
    return undo->CanUndo(Document()) ? undo->GetUndoCmdName(Document(), 0).GetName().toStdString()
                                     : std::string();
  }
  void UndoLast() {
    CUndoRedoManager::Get()->Undo(Document());
    Refresh();
  }
  // The texts of the list's rows.
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (const CRenderTreeCtrl::Entry& entry : _list->GetEntries()) {
      QString text;
      _list->GetString(entry.item, text);
      rows.push_back(text.toStdString());
    }
    return rows;
  }

  CCharacter* _character = nullptr;
  CMesh* _head = nullptr;
  CBlendshape* _smile = nullptr;
  CBlendshape* _frown = nullptr;
  std::unique_ptr<TestFonts> _fonts;
  std::unique_ptr<CControlHost> _host;
  CFaceDialog* _window = nullptr;
  CFaceListCtrl* _list = nullptr;
};

}  // namespace facetest
