// Blendshape set-up files in the running program: in a character document with a face and two face
// controllers, the Picker's face controller button selects them, the save command asks for a file
// and writes it; in another document whose face has shapes of the same names the file brings the
// controllers back, connected to that face, as one undo step.
#include "shell/tests/program/UserSession.h"

#include "app/workspace/WorkspaceManager.h"
#include "blendshapes/Blendshape.h"
#include "blendshapes/BlendshapeChannel.h"
#include "blendshapes/BlendshapeFaceController.h"
#include "blendshapes/BlendshapeFn.h"
#include "blendshapes/BlendshapeInfoBlendshape.h"
#include "mesh/Mesh.h"
#include "objectmodel/AccessorBase.h"
#include "rig/PickerDialog.h"
#include "scene/Character.h"
#include "scene/Object3DHiddenInTree.h"
#include "tests/support/FileDialogAnswers.h"
#include "ui/buttons/RenderButtonStampBox.h"
#include "ui/dialogs/DialogManager.h"

#include <gtest/gtest.h>

#include <QFileInfo>

namespace {

const std::vector<Vec4f> kCorners = {Vec4f(-30, -30, -2, 1), Vec4f(30, -30, -2, 1), Vec4f(30, 30, -2, 1),
                                     Vec4f(-30, 30, -2, 1)};

QPoint Centre(const QRectangle& rect) {
  return QPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
}

class BlendshapeSetUpSession : public UserSession {
 protected:
  // The walker of the current document with a face "Face" holding the shapes Raise and Side.
  CMesh* AddFace() {
    auto* walker = CCharacter::FindCharacter(Find(JointNames.at(0)));
    EXPECT_NE(walker, nullptr);
    CMesh* face = nullptr;
    Edit([&] {
      face = AddMesh(walker, QStringLiteral("Face"), kCorners, {{0, 1, 2}, {0, 2, 3}});
      AddShape(face, QStringLiteral("Raise"), Vec4f(0, 6, 0, 0), 6.f);
      AddShape(face, QStringLiteral("Side"), Vec4f(6, 0, 0, 0), 6.f);
    });
    return face;
  }
  static CBlendshape* ShapeOf(const CMesh* face, const char* name) {
    for (CDataObject* child : face->GetBlendshapesDummy()->GetChildren())
      if (child->GetName().GetName() == QLatin1String(name)) return static_cast<CBlendshape*>(child);
    return nullptr;
  }
  static std::vector<CBlendshapeController*> ControllersOf(const CCharacter* character) {
    std::vector<CBlendshapeController*> controllers;
    for (CDataObject* child : character->GetBlendshapeControllersDummy()->GetChildren())
      if (child->IsKindOf(CBlendshapeController::ClassReg()))
        controllers.push_back(static_cast<CBlendshapeController*>(child));
    return controllers;
  }
};

TEST_F(BlendshapeSetUpSession, SavedFaceControllersComeBackInAnotherDocument) {
  ASSERT_NE(Open(WriteCharacterDocument("face.pom", 0)), nullptr);
  CMesh* face = AddFace();
  ASSERT_NE(face, nullptr);
  auto* walker = CCharacter::FindCharacter(face);
  Edit([&] {
    CBlendshapeFaceController* brow =
        CBlendshapeFn::AddBlendshapeFaceController(walker, QStringLiteral("Brow"), face, true, 1);
    SetMemberValue(brow->GetBlendshapeChannelArray()[0]->GetBlendshapeInfoArray()[0],
                   CBlendshapeInfoBlendshape::__Blendshape, ShapeOf(face, "Raise"));
    SetMemberValue(brow->GetBlendshapeChannelArray()[0], CBlendshapeChannel::__Attenuation, 0.5f);
    CBlendshapeFaceController* cheek =
        CBlendshapeFn::AddBlendshapeFaceController(walker, QStringLiteral("Cheek"), face, true, 0);
    SetMemberValue(cheek->GetBlendshapeChannelArray()[2]->GetBlendshapeInfoArray()[0],
                   CBlendshapeInfoBlendshape::__Blendshape, ShapeOf(face, "Side"));
  });
  Frame();
  EXPECT_FALSE(Run("SaveBlendshapeSetUp")) << "offered without a selected controller";

  // The Picker's face controller button selects both controllers.
  auto* picker = dynamic_cast<CPickerDialog*>(CDialogManager::Get()->FindDialog(&CPickerDialog::DialogReg));
  ASSERT_NE(picker, nullptr) << "the Picker opens with the rigging windows";
  Click(Centre(picker->GetButton(6)->GetWindowRect()));
  Frame();
  ASSERT_EQ(Selected(), "Brow, Cheek");

  // Saved: the file dialog proposes the character's name; the chosen name gets its extension.
  pomtest::FileDialogAnswers files;
  files.files = {_folder + "Walker face"};
  ASSERT_TRUE(Run("SaveBlendshapeSetUp"));
  ASSERT_EQ(files.captions, QStringList{"Export Blendshape Set Up"});
  EXPECT_TRUE(files.starts[0].endsWith("/Walker")) << files.starts[0].toStdString();
  const QString saved = _folder + "Walker face.bsu";
  ASSERT_TRUE(QFileInfo::exists(saved));

  // Another document, whose face has the same shapes and no controller.
  ASSERT_NE(Open(WriteCharacterDocument("other.pom", 0)), nullptr);
  CMesh* other = AddFace();
  ASSERT_NE(other, nullptr);
  auto* otherWalker = CCharacter::FindCharacter(other);
  ASSERT_TRUE(ControllersOf(otherWalker).empty());
  files.files = {saved};
  CWorkspaceManager::Get()->ImportBlendshapeSetUpFile();
  Wait(10);
  EXPECT_EQ(files.captions.last(), "Import Blendshape Set Up");

  const std::vector<CBlendshapeController*> loaded = ControllersOf(otherWalker);
  ASSERT_EQ(loaded.size(), 2u);
  EXPECT_EQ(loaded[0]->GetName().GetName(), "Brow");
  EXPECT_EQ(loaded[1]->GetName().GetName(), "Cheek");
  for (const CBlendshapeController* controller : loaded) EXPECT_EQ(controller->GetMesh().Get(), other);
  // Each channel of one shape: Brow's up channel with Raise at half strength, Cheek's right one with Side.
  const CBlendshapeChannel* up = loaded[0]->GetBlendshapeChannelArray()[0];
  EXPECT_EQ(up->GetAttenuation(), 0.5f);
  EXPECT_EQ(up->GetBlendshapeInfoArray()[0]->GetBlendshape().Get(), ShapeOf(other, "Raise"));
  EXPECT_EQ(loaded[1]->GetBlendshapeChannelArray()[2]->GetBlendshapeInfoArray()[0]->GetBlendshape().Get(),
            ShapeOf(other, "Side"));

  // One undo takes the load back.
  ASSERT_TRUE(Run("Undo"));
  EXPECT_TRUE(ControllersOf(otherWalker).empty());
}

}  // namespace
