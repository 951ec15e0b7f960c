// The Skin Atelier in the running program: a document with the walker and an unbound body opens in
// the rigging context, where the window opens with the other rigging windows. The user selects the
// joints and the body, clicks the window's bind button, picks a joint and a few vertices, and locks
// two rows of the weight list with clicks on their lock switches; one undo frees the second row
// again. The window after binding, with its rows and locks, is the golden.
#include "shell/tests/program/UserSession.h"

#include "app/selection/Selection.h"
#include "app/services/LogProgressManager.h"
#include "mesh/Mesh.h"
#include "mesh/Polygon.h"
#include "mesh/SkinWorkshopInfo.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "skinning/SkinWorkshopControls.h"
#include "skinning/SkinWorkshopDialog.h"
#include "skinning/SkinningWeightList.h"
#include "tests/support/ScreenshotCompare.h"
#include "ui/buttons/RenderButtonStampBox.h"
#include "ui/dialogs/DialogManager.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <cmath>

namespace {

// Joint places of the written character, root first.
const Vec3f kPlaces[] = {Vec3f(0.f, -14.f, 0.f), Vec3f(8.f, -4.f, 0.f), Vec3f(0.f, 6.f, 0.f),
                         Vec3f(5.f, 13.f, 0.f)};
constexpr int kAround = 8;
constexpr float kRadius = 1.5f;

class SkinWorkshopSession : public UserSession {
 protected:
  static CSkinWorkshopDialog* Atelier() {
    return dynamic_cast<CSkinWorkshopDialog*>(
        CDialogManager::Get()->FindDialog(&CSkinWorkshopDialog::DialogReg));
  }
  // An unbound body under the scene: one closed square tube along the chain of joints, rings a
  // unit apart.
  CMesh* AddBody() {
    CMesh* body = nullptr;
    Edit([&] {
      body = CMesh::Create_();
      body->SetName(CAtom(QStringLiteral("Body")));
      body->SetParent(Scene());
      std::vector<Vec4f> vertices;
      std::vector<uint32_t> corners;
      std::vector<CPolygon> polygons;
      for (int bone = 0; bone < 3; ++bone) {
        const Vec3f a = kPlaces[bone], b = kPlaces[bone + 1];
        const Vec3f side = glm::normalize(glm::cross(glm::normalize(b - a), Vec3f(0.f, 0.f, 1.f)));
        const int rings = static_cast<int>(std::ceil(glm::length(b - a))) + 1;
        const uint32_t first = static_cast<uint32_t>(vertices.size());
        for (int r = 0; r < rings; ++r) {
          const Vec3f centre = a + (b - a) * (static_cast<float>(r) / static_cast<float>(rings - 1));
          for (int s = 0; s < kAround; ++s) {
            const float angle = 6.2831853f * static_cast<float>(s) / kAround;
            vertices.emplace_back(
                centre + kRadius * (std::cos(angle) * side + Vec3f(0.f, 0.f, std::sin(angle))), 1.f);
          }
        }
        for (int r = 0; r + 1 < rings; ++r)
          for (int s = 0; s < kAround; ++s) {
            const uint32_t v = first + static_cast<uint32_t>(r * kAround);
            const uint32_t n = static_cast<uint32_t>((s + 1) % kAround);
            CPolygon polygon;
            for (uint32_t corner : {v + static_cast<uint32_t>(s), v + n, v + kAround + n,
                                    v + kAround + static_cast<uint32_t>(s)}) {
              polygon.IndexArray.push_back(static_cast<uint32_t>(corners.size()));
              corners.push_back(corner);
            }
            polygons.push_back(polygon);
          }
      }
      SetMemberValue(body, CMesh::__VertexArray, vertices);
      SetMemberValue(body, CMesh::__VertexIArray, corners);
      SetMemberValue(body, CMesh::__PolygonArray, polygons);
    });
    return body;
  }
};

TEST_F(SkinWorkshopSession, BindingFromTheWindowThenLockingRowsWithClicksAndUndoingOne) {
  ASSERT_NE(Open(WriteCharacterDocument("walker.pom", 0)), nullptr);
  CMesh* body = AddBody();
  ASSERT_NE(body, nullptr);
  Frame();
  CSkinWorkshopDialog* atelier = Atelier();
  ASSERT_NE(atelier, nullptr) << "the Skin Atelier opens with the rigging windows";
  ASSERT_TRUE(atelier->IsVisible());

  // The joints, then the body, through the tree's selection commands a click would run.
  Edit([&] {
    for (const QString& name : JointNames) CSelection::SelectObject(Find(name));
    CSelection::SelectObject(body);
  });
  Frame();
  CRenderButtonStampBox* bind = atelier->GetButton(CSkinWorkshopDialog::BindButton);
  ASSERT_FALSE(bind->IsDisabled());
  const QPoint onBind = PointOn(atelier, bind);
  ASSERT_GE(onBind.x(), 0);
  Click(onBind);
  Wait(50);
  CLogProgressManager::Get()->DeliverThreadRequests();
  ASSERT_TRUE(body->IsSkinned());
  CCharacter* walker = CCharacter::FindCharacter(body);
  ASSERT_NE(walker, nullptr);

  // The user clicks the chest and picks the vertices of the body but its two ends.
  Frame();
  Click(ScreenOf(JointNames[1]));
  ASSERT_EQ(Selected(), JointNames[1].toStdString());
  Edit([&] {
    CSelection* vertices = CSelection::Create_();
    vertices->SetParent(body);
    vertices->SetTargetMember(body->GetMemberData(CMesh::__VertexArray));
    std::vector<bool> bits(body->GetVertexArray().size(), false);
    for (size_t v = 0; v < bits.size(); ++v) {
      const Vec4f& p = body->GetVertexArray()[v];
      bits[v] = p.y > -12.f && p.y < 11.f;
    }
    vertices->SelectElements(bits);
  });
  Frame();
  CSkinningWeightList* list = atelier->GetWeightList();
  ASSERT_GE(list->GetCount(), 2u);
  CSkinWorkshopInfo* info = list->GetInfo();
  ASSERT_NE(info, nullptr);

  // Two clicks on lock switches of rows that are not the chest's.
  std::vector<unsigned> rows;
  for (unsigned r = 0; r < list->GetCount() && rows.size() < 2; ++r)
    if (static_cast<CObject3D*>(list->GetController(r)) != Find(JointNames[1])) rows.push_back(r);
  ASSERT_EQ(rows.size(), 2u);
  for (unsigned r : rows) {
    const QPoint onLock = PointOn(list, list->GetLockButtons()[r]);
    ASSERT_GE(onLock.x(), 0) << r;
    Click(onLock);
    Frame();
  }
  EXPECT_TRUE(info->IsLocked(list->GetController(rows[0])));
  EXPECT_TRUE(info->IsLocked(list->GetController(rows[1])));
  EXPECT_EQ(CUndoRedoManager::Get()->GetUndoCmdName(Document(), 0).GetName(),
            QStringLiteral("SetWeightLocks"));
  const QImage locked = Frame();
  const QRectangle rect = atelier->GetWindowRect();

  // One undo frees the second row; the first stays locked.
  Key(Qt::Key_Z, Qt::ControlModifier);
  Frame();
  EXPECT_TRUE(info->IsLocked(list->GetController(rows[0])));
  EXPECT_FALSE(info->IsLocked(list->GetController(rows[1])));
  EXPECT_FALSE(list->GetLockButtons()[rows[1]]->IsPushed());

  EXPECT_TRUE(pomtest::MatchesGolden(
      locked.copy(rect.left, rect.top, rect.Width(), rect.Height()),
      QStringLiteral(POM_SOURCE_DIR "/shell/tests/program/data/SkinAtelierLocks.png")));
}

}  // namespace
