// Edits of scene objects: lengths in the scene's unit (the text in the unit of the scene, a typed
// text read back in that unit, another form leaving the value, the text following a change of the
// unit), and a name edit locked by the object's flags.

#include "objectmodel/AccessorBase.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/RenderFloatEditDataUnit.h"
#include "scene/Scene.h"
#include "scene/tests/SceneTestSupport.h"
#include "ui/core/ControlHost.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/edits/RenderStringEditData.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using scenetest::SceneFixture;

// Builds a scene measured in metres whose joint size is 2 centimetres and checks two edits of that
// length, one created with a null object and one with the scene itself. The stored value stays in
// centimetres, so the unit alters only the painted text and the reading of typed text. SetUp makes
// the scene current before a test creates its edits, and changes of members are followed by
// Finalize before the next Paint. The last test puts a name edit on the same host and disables it
// through a flag bit.
class UnitEditTest : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    _scene = NewScene();
    SetMemberValue(_scene, CScene::__SizeUnit, int32_t{3});  // metres
    SetMemberValue(_scene, CScene::__JointRenderSize, 2.f);  // centimetres
    Finalize("Build");
    MakeCurrent(_scene);
    CDialogManager::Get()->Init();
  }
  void TearDown() override {
    host.reset();
    CDialogManager::Release();
    SceneFixture::TearDown();
  }
  // ScanText writes only when it accepts the text, so a refused text returns start. A start that
  // differs from the typed number makes this visible: "1,5" from 7 gives 7.
  static float Scan(CRenderFloatEditData* edit, const QString& text, float start) {
    edit->SetText(text);
    float value = start;
    edit->ScanText(&value);
    return value;
  }
  CScene* _scene = nullptr;
  std::unique_ptr<CControlHost> host = std::make_unique<CControlHost>();
};

TEST_F(UnitEditTest, LengthsShowAndReadInTheSceneUnitAndFollowItsChanges) {
  auto* onScene = new CRenderFloatEditDataUnitOnScene(host->GetRoot(), 600, nullptr,
                                                      CScene::__JointRenderSize, nullptr, 0);
  auto* bound =
      new CRenderFloatEditDataUnit(host->GetRoot(), 601, _scene, CScene::__JointRenderSize, nullptr, 0);
  for (CRenderFloatEditData* edit :
       {static_cast<CRenderFloatEditData*>(onScene), static_cast<CRenderFloatEditData*>(bound)}) {
    SCOPED_TRACE(edit == onScene ? "on scene" : "bound");
    edit->Paint();
    // 2 cm is 0.02 m, shown with three decimals.
    EXPECT_EQ(edit->GetText(), "m 0.020");
    EXPECT_FLOAT_EQ(Scan(edit, QStringLiteral("m 1.25"), 0.f), 125.f);
    // A number without a prefix is also read in the scene's unit: 0.5 m is 50 cm.
    EXPECT_FLOAT_EQ(Scan(edit, QStringLiteral("0.5"), 0.f), 50.f);
    EXPECT_FLOAT_EQ(Scan(edit, QStringLiteral("1,5"), 7.f), 7.f);  // another form: unchanged
    EXPECT_FLOAT_EQ(Scan(edit, QStringLiteral("12 m"), 7.f), 7.f);
  }
  SetMemberValue(_scene, CScene::__SizeUnit, int32_t{1});  // centimetres
  Finalize();
  for (CRenderFloatEditData* edit :
       {static_cast<CRenderFloatEditData*>(onScene), static_cast<CRenderFloatEditData*>(bound)}) {
    SCOPED_TRACE(edit == onScene ? "on scene" : "bound");
    edit->OnRefresh();
    edit->Paint();
    // The stored 2 cm is unchanged; only the prefix and the factor differ from "m 0.020".
    EXPECT_EQ(edit->GetText(), "cm 2.000");
    EXPECT_FLOAT_EQ(Scan(edit, QStringLiteral("cm 5"), 0.f), 5.f);
  }
  // A change of the length itself (an undo, another window) shows too.
  SetMemberValue(_scene, CScene::__JointRenderSize, 3.f);
  Finalize();
  for (CRenderFloatEditData* edit :
       {static_cast<CRenderFloatEditData*>(onScene), static_cast<CRenderFloatEditData*>(bound)}) {
    SCOPED_TRACE(edit == onScene ? "on scene" : "bound");
    // There is no OnRefresh here, unlike after the change of the unit: Paint alone has to pick up
    // the new value.
    edit->Paint();
    EXPECT_EQ(edit->GetText(), "cm 3.000");
  }
}

TEST_F(UnitEditTest, ANameLockedByFlagBit0x10IsShownButCannotBeEdited) {
  CJoint* joint = Make<CJoint>("Hip", NewCharacter("Héros", _scene));
  Finalize();
  auto* name = new CRenderStringEditData(host->GetRoot(), 602, joint, CDataObject::__Name);
  name->Paint();
  EXPECT_FALSE(name->IsDisabled());
  // The bit is added to the present flags so that the joint's other flags stay as they are.
  SetMemberValue(joint, CObject3D::__Flags, joint->GetFlags() | 0x10u);
  Finalize();
  name->SetRefresh();
  name->Paint();
  EXPECT_TRUE(name->IsDisabled());
  EXPECT_EQ(name->GetText(), "Hip");
  name->SetText(QStringLiteral("Spine"));
  name->ValidateValue(true);
  EXPECT_EQ(joint->GetName(), CAtom("Hip"));
}

}  // namespace
