// Weight copy, paste and transfer: the clipboard copy of one vertex, the marking of a source, the
// transfer by islands, nearest vertices and triangle projection, its clamping and fallbacks, the
// repair of few unprojected vertices, the joint map (names, matching dialog, summed joints, the
// logged form and its check on replay).
#include "app/actions/ParamList.h"
#include "app/actions/ParamListText.h"
#include "app/actions/Parameter.h"
#include "app/actions/UserActionManager.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "scene/Character.h"
#include "scene/Clipboard.h"
#include "scene/Joint.h"
#include "skinning/WeightTransfer.h"
#include "skinning/tests/WeightTestSupport.h"
#include "tests/support/BlenderRun.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>
#include <numeric>
#include <sstream>

namespace {

using weighttest::SameWeights;
using weighttest::Weights;

// Drives the transfer through the same copy and paste actions the program runs: MarkAndSelect
// prepares a source and a target, then Paste writes the weights. A finished transfer clears the
// marks, so MarkAndSelect has to be called again before every further paste. Tests of the
// arithmetic call the static functions of the paste action directly instead.
class WeightTransferTest : public weighttest::FigureFixture {
 protected:
  static std::vector<uint32_t> All(const CMesh* mesh) {
    std::vector<uint32_t> all(mesh->GetVertexArray().size());
    std::iota(all.begin(), all.end(), 0u);
    return all;
  }
  // Marks every vertex of `source` as the source of the next paste and selects `targets` of
  // `target`.
  void MarkAndSelect(CMesh* source, CMesh* target, const std::vector<uint32_t>& targets) {
    // A selection left on some mesh by an earlier call would still be there when the copy runs, so
    // the geometry selections are dropped first.
    CSelectionManager::Get(_scene)->DeselectAllGeometry();
    Finalize("Deselect");
    // The source needs at least two vertices, because copying a single one fills the clipboard
    // instead of marking a source. Its selection stays in place when the target is selected, since
    // SelectVertices changes just the mesh it is given.
    SelectVertices(source, All(source));
    Run(CActionCopyWeights::ActionInfo, CParamList());
    SelectVertices(target, targets);
  }
  // The returned step name tells which way the paste went: "PasteWeightsClipboard" for a copied
  // vertex, "PasteWeightsPostDialog" for a transfer from a marked source.
  QString Paste() { return Run(CActionPasteWeights::ActionInfo, CParamList()); }
  // A mesh of isolated vertices (no polygon) under the character, held by the hips.
  CMesh* Points(const char* name, const std::vector<Vec4f>& positions) {
    // Without polygons the points have no neighbours, so a result comes from the source alone. The
    // starting weight on the hips makes a point that was not written recognisable where another
    // joint is expected.
    return SkinnedMesh(name, positions, {}, std::vector<Weights>(positions.size(), Weights{{"Hips", 1.f}}));
  }
};

// One copy action has two outcomes, decided by the number of selected vertices, and
// AtLeastOneSelectionCopySkin tells them apart.
TEST_F(WeightTransferTest, CopyingOneVertexFillsTheClipboardAndSeveralMarkTheSource) {
  CMesh* mesh =
      SkinnedMesh("Quad", GridPositions(1, 1, 0.f, 0.f), GridQuads(1, 1),
                  {{{"Hips", 0.25f}, {"Spine", 0.75f}}, {{"Hips", 1.f}}, {{"Hips", 1.f}}, {{"Hips", 1.f}}});
  SelectVertices(mesh, {0});
  Run(CActionCopyWeights::ActionInfo, CParamList());
  // Vertex 0 has two influences, Hips and Spine, hence two clipboard entries.
  ASSERT_EQ(CClipboard::Get()->GetWeights().size(), 2u);
  EXPECT_FALSE(CActionPasteWeights::AtLeastOneSelectionCopySkin());

  // The selection moves to other vertices before pasting, which shows that the copied weights do
  // not depend on the selection they came from. Vertex 3 was held fully by the hips, so the paste
  // visibly changes it.
  SelectVertices(mesh, {2, 3});
  EXPECT_EQ(Paste(), QStringLiteral("PasteWeightsClipboard"));
  EXPECT_TRUE(SameWeights(SmoothOf(mesh, 3), {{"Hips", 0.25f}, {"Spine", 0.75f}}));

  // Two vertices are enough to mark a source, and the same query now answers true.
  SelectVertices(mesh, {1, 2});
  Run(CActionCopyWeights::ActionInfo, CParamList());
  EXPECT_TRUE(CActionPasteWeights::AtLeastOneSelectionCopySkin());
}

TEST_F(WeightTransferTest, AMeshTransferredOntoItsOwnCopyKeepsItsWeights) {
  const uint32_t cols = 6, rows = 4;
  std::vector<Weights> weights;
  for (uint32_t r = 0; r <= rows; ++r)
    for (uint32_t c = 0; c <= cols; ++c) {
      // Scaling b by 1 - a keeps the sum of both at or below 1, and the hips take the rest. At c =
      // 3, r = 2 this gives Arm_L 0.5, Spine 0.5 * 0.5 = 0.25 and Hips 0.25.
      const float a = float(c) / cols, b = float(r) / rows * (1.f - a);
      Weights w;
      if (a > 0.f) w["Arm_L"] = a;
      if (b > 0.f) w["Spine"] = b;
      // Along the top row and the last column the rest is zero apart from rounding; the threshold
      // keeps such a remainder from becoming an influence.
      if (1.f - a - b > 1e-6f) w["Hips"] = 1.f - a - b;
      weights.push_back(w);
    }
  CMesh* source = SkinnedMesh("Source", GridPositions(cols, rows, 0.f, 0.f), GridQuads(cols, rows), weights);
  // The copy starts without weights, so whatever it holds afterwards came from the transfer.
  CMesh* copy = SkinnedMesh("Copy", GridPositions(cols, rows, 0.f, 0.f), GridQuads(cols, rows), {});
  MarkAndSelect(source, copy, All(copy));
  EXPECT_EQ(Paste(), QStringLiteral("PasteWeightsPostDialog"));
  for (uint32_t v = 0; v < weights.size(); ++v) {
    SCOPED_TRACE(v);
    EXPECT_TRUE(SameWeights(SmoothOf(copy, v), SmoothOf(source, v), 1e-4f));
  }
  EXPECT_FALSE(CActionPasteWeights::AtLeastOneSelectionCopySkin()) << "the source marks are cleared";

  // The same transfer again gives the very same weights.
  const std::vector<CVertexWeightArray> first = copy->GetSkinWeightArray();
  MarkAndSelect(source, copy, All(copy));
  Paste();
  for (uint32_t v = 0; v < first.size(); ++v)
    EXPECT_EQ(first[v].WeightArray.size(), copy->GetSkinWeightArray()[v].WeightArray.size());
  for (uint32_t v = 0; v < first.size(); ++v)
    for (size_t k = 0; k < first[v].WeightArray.size(); ++k) {
      // Index and weight are compared without tolerance and in stored order, so a result that
      // varied from run to run, even in the order of the influences, would fail.
      EXPECT_EQ(first[v].WeightArray[k].BoneIndex, copy->GetSkinWeightArray()[v].WeightArray[k].BoneIndex);
      EXPECT_EQ(first[v].WeightArray[k].Weight, copy->GetSkinWeightArray()[v].WeightArray[k].Weight);
    }
}

TEST_F(WeightTransferTest, AQuadIsSplitAlongItsFirstDiagonal) {
  // Corner 2 alone carries the spine: only the split (0, 1, 2), (0, 2, 3) gives these points any.
  CMesh* quad = SkinnedMesh("Quad", GridPositions(1, 1, 0.f, 0.f), {{0, 1, 3, 2}},
                            {{{"Hips", 1.f}}, {{"Hips", 1.f}}, {{"Hips", 1.f}}, {{"Spine", 1.f}}});
  // On the triangle (0, 0), (1, 0), (1, 1) the point (0.7, 0.2) has the shares 0.3, 0.5 and 0.2,
  // the last being the spine's; (0.2, 0.7) mirrors it in the other triangle. Split along the other
  // diagonal, both points would lie in the triangle without corner (1, 1), as 0.7 + 0.2 is below
  // 1, and get no spine.
  CMesh* points = Points("Points", {{0.7f, 0.2f, 0.f, 1.f}, {0.2f, 0.7f, 0.f, 1.f}});
  MarkAndSelect(quad, points, {0, 1});
  Paste();
  EXPECT_TRUE(SameWeights(SmoothOf(points, 0), {{"Hips", 0.8f}, {"Spine", 0.2f}}));
  EXPECT_TRUE(SameWeights(SmoothOf(points, 1), {{"Hips", 0.8f}, {"Spine", 0.2f}}));
}

TEST_F(WeightTransferTest, APointALittleOutsideClampsAndFarOutsideTakesTheNearestVertex) {
  CMesh* triangle = SkinnedMesh("Triangle", {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}}, {{0, 1, 2}},
                                {{{"Hips", 1.f}}, {{"Spine", 1.f}}, {{"Arm_L", 1.f}}});
  // The first point is 0.05 below the edge and is moved onto it at (0.5, 0), halfway between Hips
  // and Spine. The second is 0.2 below; clamping would give Hips 0.4 and Spine 0.6, but the
  // nearest vertex is (1, 0), at about 0.45 against 0.63 for the origin, so the spine takes it
  // whole.
  CMesh* points = Points("Points", {{0.5f, -0.05f, 0.f, 1.f}, {0.6f, -0.2f, 0.f, 1.f}});
  MarkAndSelect(triangle, points, {0, 1});
  Paste();
  EXPECT_TRUE(SameWeights(SmoothOf(points, 0), {{"Hips", 0.5f}, {"Spine", 0.5f}}));
  EXPECT_TRUE(SameWeights(SmoothOf(points, 1), {{"Spine", 1.f}}));
}

// With corners at the origin, (1, 0) and (0, 1), the unclamped beta is simply x and gamma is y, so
// the expected values can be read off the point. For (0.6, 0.6) the sum 1.2 exceeds 1 by 0.2,
// which is reported as outside, and the coefficients come back to 0.5 each. For (-0.2, 0.5) beta
// is raised to 0 and the missing 0.2 is reported.
TEST_F(WeightTransferTest, CoefficientsAreClampedOntoTheTriangle) {
  struct Case {
    Vec4f p;
    float beta, gamma, outside;
  } const cases[] = {
      {{0.25f, 0.25f, 0.f, 1.f}, 0.25f, 0.25f, 0.f},
      {{0.5f, -0.05f, 0.f, 1.f}, 0.5f, 0.f, 0.05f},
      {{0.6f, 0.6f, 0.f, 1.f}, 0.5f, 0.5f, 0.2f},
      {{-0.2f, 0.5f, 0.f, 1.f}, 0.f, 0.5f, 0.2f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.p.x << ", " << c.p.y);
    float gamma = 0.f, beta = 0.f, outside = 0.f;
    // The function returns gamma before beta, the reverse of the order in Case.
    CActionPasteWeightsPostDialog::GetRelativePositionToTriangle(c.p, {0, 0, 0, 1}, {1, 0, 0, 1},
                                                                 {0, 1, 0, 1}, gamma, beta, outside);
    EXPECT_NEAR(beta, c.beta, 1e-6f);
    EXPECT_NEAR(gamma, c.gamma, 1e-6f);
    EXPECT_NEAR(outside, c.outside, 1e-6f);
  }
}

TEST_F(WeightTransferTest, FewUnprojectedVerticesOfAnIslandAreRepairedFromTheirNeighbours) {
  // A source strip to x = 16 held by the hips, its last column by the spine; target strips of 40
  // vertices reaching x = 19.5, whose vertices beyond x = 16 cannot be projected.
  std::vector<Weights> sourceWeights;
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c <= 16; ++c)
      sourceWeights.push_back(c == 16 ? Weights{{"Spine", 1.f}} : Weights{{"Hips", 1.f}});
  CMesh* source = SkinnedMesh("Source", GridPositions(16, 1, 0.f, 0.f), GridQuads(16, 1), sourceWeights);
  auto strip = [&](const char* name, float shift0, float shift1) {
    // Two rows of 20 vertices: 0 to 19 lie at y = 0 and 20 to 39 at y = 1, so the shifts move each
    // row on its own.
    std::vector<Vec4f> positions = GridPositions(19, 1, 0.f, 0.f);
    for (size_t v = 0; v < positions.size(); ++v) positions[v].x += v < 20 ? shift0 : shift1;
    return SkinnedMesh(name, positions, GridQuads(19, 1), {});
  };
  // The unshifted row has x = 17, 18 and 19 past the source's end, the shifted one 16.5, 17.5,
  // 18.5 and 19.5.
  CMesh* seven = strip("Seven", 0.f, 0.5f);  // 3 + 4 unprojected
  MarkAndSelect(source, seven, All(seven));
  Paste();
  // Vertex 36 is the one at x = 16.5. The expected value is the mean of its two projected edge
  // neighbours: vertex 35 at x = 15.5 has Hips 0.5 and Spine 0.5, vertex 16 at x = 16 has Spine 1,
  // which makes Spine 0.75.
  EXPECT_TRUE(SameWeights(SmoothOf(seven, 36), {{"Hips", 0.25f}, {"Spine", 0.75f}})) << "x = 16.5 repaired";

  // Shifting the first row too adds one unprojected vertex among the same 40, and that is enough
  // to leave the repair out.
  CMesh* eight = strip("Eight", 0.5f, 0.5f);  // 4 + 4 unprojected
  MarkAndSelect(source, eight, All(eight));
  Paste();
  // The source vertex nearest to x = 16.5 is in its last column, which the spine holds.
  EXPECT_TRUE(SameWeights(SmoothOf(eight, 36), {{"Spine", 1.f}})) << "the nearest vertex's weights stay";
}

TEST_F(WeightTransferTest, SourceJointsSharingATargetJointAddUp) {
  CVertexWeightArray corner;
  // The three corners are alike, so any blend returns the corner itself: for the hips 0.3 * 0.6 +
  // 0.3 * 0.6 + 0.4 * 0.6 = 0.6. What changes the result is the map alone.
  corner.WeightArray = {{0, 0.6f}, {1, 0.2f}, {2, 0.2f}};
  // The position is the source joint and the value the target joint, so joints 1 and 2 both land
  // on 2 and give 0.2 + 0.2 = 0.4.
  const std::vector<uint32_t> map = {0, 2, 2};
  CVertexWeightArray out;
  ASSERT_TRUE(CActionPasteWeightsPostDialog::InterpolateWeight(corner, corner, corner, 0.3f, 0.3f, map, out));
  EXPECT_TRUE(SameWeights(WeightsOf(out), {{"Hips", 0.6f}, {"Arm_L", 0.4f}}));
  // The same output list is passed again; had the copy added to its old content, the hips would
  // read 1.2.
  CActionPasteWeightsPostDialog::CopySkinWeightArray(corner, map, out);
  EXPECT_TRUE(SameWeights(WeightsOf(out), {{"Hips", 0.6f}, {"Arm_L", 0.4f}}));
}

TEST_F(WeightTransferTest, UnmatchedJointNamesLeaveThePasteToTheMatchingDialogWhoseMapIsChecked) {
  // This character has just two joints, Root at index 0 and Arm at index 1, and neither name
  // occurs in the figure that carries the source mesh.
  CCharacter* other = NewCharacter("Other");
  CJoint* root = Joint("Root", other, Vec3f(0.f));
  Joint("Arm", root, Vec3f(1.f, 0.f, 0.f));
  Finalize("Other");
  CMesh* source = SkinnedMesh("Source", GridPositions(1, 1, 0.f, 0.f), GridQuads(1, 1),
                              std::vector<Weights>(4, Weights{{"Arm_L", 1.f}}));
  // Built by hand because SkinnedMesh places its meshes under the figure and looks up joint names
  // there.
  CMesh* target = NewMesh("Target", 4, {{0, 1, 3, 2}}, other);
  target->SetVertexArray(GridPositions(1, 1, 0.f, 0.f));
  target->SetSkinned(true);
  Finalize("Target");
  const auto influences = [&] {
    size_t count = 0;
    for (const CVertexWeightArray& vertex : target->GetSkinWeightArray()) count += vertex.WeightArray.size();
    return count;
  };
  // The target was given no weights here, so its count is recorded rather than assumed.
  const size_t before = influences();

  // The names do not pair: the paste itself writes nothing, the matching dialog (a layer above)
  // takes over.
  MarkAndSelect(source, target, {0, 1, 2, 3});
  Paste();
  EXPECT_EQ(influences(), before);

  // What the dialog's button runs: every source joint to the other character's "Arm" (index 1).
  MarkAndSelect(source, target, {0, 1, 2, 3});
  // The map has one entry for each of the figure's four joints, as the length is checked too.
  Run(CActionPasteWeightsPostDialog::ActionInfo,
      CParamList(1, new CParameterDirect<CJointIndexMap>(CJointIndexMap{{1, 1, 1, 1}})));
  // These two checks stop the test before the indexing below could run past the end.
  ASSERT_EQ(target->GetSkinWeightArray().size(), 4u);
  ASSERT_EQ(target->GetSkinWeightArray()[2].WeightArray.size(), 1u);
  EXPECT_EQ(target->GetSkinWeightArray()[2].WeightArray[0].BoneIndex, 1u);

  // A map naming a joint the target does not have, or of the wrong length, changes nothing.
  for (const CJointIndexMap& bad : {CJointIndexMap{{0, 0, 0, 7}}, CJointIndexMap{{0, 0}}}) {
    // The target has two joints, so 7 is out of range, and two entries do not cover four source
    // joints. The first map would send Arm_L, source index 2, to joint 0 if its valid entries were
    // applied, so finding index 1 still in place shows that a bad map is refused as a whole.
    MarkAndSelect(source, target, {0, 1, 2, 3});
    Run(CActionPasteWeightsPostDialog::ActionInfo, CParamList(1, new CParameterDirect<CJointIndexMap>(bad)));
    EXPECT_EQ(target->GetSkinWeightArray()[2].WeightArray[0].BoneIndex, 1u);
  }

  CJointIndexMap read;
  // The logged form has to survive the way back, because a replayed action gets its map from this
  // text. Joint indices are unsigned, so a negative entry is refused, as is text that is not a
  // braced list.
  EXPECT_EQ(CParamText<CJointIndexMap>::ToString(CJointIndexMap{{0, 3, 3}}), QStringLiteral("{0, 3, 3}"));
  EXPECT_TRUE(CParamText<CJointIndexMap>::FromString(QStringLiteral("{0, 3, 3}"), read, nullptr));
  EXPECT_EQ(read.targets, (std::vector<uint32_t>{0, 3, 3}));
  EXPECT_FALSE(CParamText<CJointIndexMap>::FromString(QStringLiteral("{0, -1}"), read, nullptr));
  EXPECT_FALSE(CParamText<CJointIndexMap>::FromString(QStringLiteral("0x1234"), read, nullptr));
}

// The transfer against Blender's Data Transfer modifier (vertex groups, nearest face interpolated)
// on the same pair: a curved sheet of 40 x 30 quads whose weights blend four joints smoothly, and a
// remeshed copy of the same surface, 47 x 34 vertices shifted off the source's rows and split into
// triangles along the other diagonal.
TEST_F(WeightTransferTest, ARemeshedCopyGetsTheWeightsBlendersDataTransferGives) {
  // This order also fixes the weight columns in the data file, the names in the script and the
  // four values printed per vertex; changing one means changing them all.
  const char* joints[] = {"Hips", "Spine", "Arm_L", "Hand_L"};
  const Vec3f centres[] = {{5.f, 5.f, 0.f}, {30.f, 6.f, 0.f}, {12.f, 26.f, 0.f}, {34.f, 24.f, 0.f}};
  const auto surface = [](float x, float y) {
    return Vec4f(x, y, 3.f * std::cos(x / 7.f) * std::sin(y / 6.f), 1.f);
  };
  const auto weightsAt = [&](const Vec4f& p) {
    float raw[4], total = 0.f;
    for (int j = 0; j < 4; ++j) {
      const float dx = p.x - centres[j].x, dy = p.y - centres[j].y;
      // A bell curve over the distance in x and y: at distance 10 the value is exp(-100 / 200),
      // about 0.61.
      raw[j] = std::exp(-(dx * dx + dy * dy) / 200.f);
      total += raw[j];
    }
    Weights w;
    // Dividing by the total makes the weights sum to 1. All four joints get an entry, which the
    // lookups with at() further down rely on.
    for (int j = 0; j < 4; ++j) w[joints[j]] = raw[j] / total;
    return w;
  };
  const uint32_t cols = 40, rows = 30;
  std::vector<Vec4f> sourcePositions;
  std::vector<Weights> sourceWeights;
  for (const Vec4f& flat : GridPositions(cols, rows, 0.f, 0.f)) {
    sourcePositions.push_back(surface(flat.x, flat.y));
    sourceWeights.push_back(weightsAt(sourcePositions.back()));
  }
  const std::vector<std::vector<uint32_t>> sourceQuads = GridQuads(cols, rows);
  // These count quads, so there is one vertex more in each direction: 47 * 34 = 1598.
  const uint32_t tc = 46, tr = 33;
  std::vector<Vec4f> targetPositions;
  for (uint32_t r = 0; r <= tr; ++r)
    for (uint32_t c = 0; c <= tc; ++c)
      targetPositions.push_back(surface(0.1f + 39.8f * float(c) / tc, 0.1f + 29.8f * float(r) / tr));
  std::vector<std::vector<uint32_t>> targetTriangles;
  for (uint32_t r = 0; r < tr; ++r)
    for (uint32_t c = 0; c < tc; ++c) {
      const uint32_t v = r * (tc + 1) + c;
      // The shared edge runs from v + 1 to v + tc + 1, while the source quads are split from v to
      // the corner opposite.
      targetTriangles.push_back({v, v + 1, v + tc + 1});
      targetTriangles.push_back({v + 1, v + tc + 2, v + tc + 1});
    }
  CMesh* source = SkinnedMesh("Source", sourcePositions, sourceQuads, sourceWeights);
  CMesh* target = SkinnedMesh("Target", targetPositions, targetTriangles, {});
  MarkAndSelect(source, target, All(target));
  ASSERT_EQ(Paste(), QStringLiteral("PasteWeightsPostDialog"));

  QTemporaryDir folder;
  const QString data = folder.filePath(QStringLiteral("pair.txt"));
  {
    // The scope ends before the script runs: the stream is destroyed first and flushes into the
    // file, which then closes.
    QFile file(data);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QTextStream out(&file);
    // Nine significant digits are enough to bring a float back unchanged.
    out.setRealNumberPrecision(9);
    out << sourcePositions.size() << ' ' << sourceQuads.size() << '\n';
    // Seven numbers per vertex, three coordinates and four weights, matching take(7) in the
    // script.
    for (size_t v = 0; v < sourcePositions.size(); ++v) {
      const Vec4f& p = sourcePositions[v];
      out << p.x << ' ' << p.y << ' ' << p.z;
      for (const char* joint : joints) out << ' ' << sourceWeights[v].at(joint);
      out << '\n';
    }
    for (const auto& quad : sourceQuads)
      out << quad[0] << ' ' << quad[1] << ' ' << quad[2] << ' ' << quad[3] << '\n';
    out << targetPositions.size() << ' ' << targetTriangles.size() << '\n';
    for (const Vec4f& p : targetPositions) out << p.x << ' ' << p.y << ' ' << p.z << '\n';
    for (const auto& triangle : targetTriangles)
      out << triangle[0] << ' ' << triangle[1] << ' ' << triangle[2] << '\n';
  }
  // The script reads the file as one run of words, so its take() calls must follow the order and
  // sizes written above. The target's groups are made beforehand with weight 0 because the
  // modifier matches destination groups by name. The result is read from the evaluated object, as
  // a modifier leaves the original mesh unchanged. %1 is the sole place marker for arg(); '%.7f'
  // has no digit right after the percent sign and stays as it is.
  const QString script = QStringLiteral(
                             "import bpy\n"
                             "names = ['Hips', 'Spine', 'Arm_L', 'Hand_L']\n"
                             "words = open(r'%1').read().split()\n"
                             "at = 0\n"
                             "def take(n):\n"
                             "    global at\n"
                             "    at += n\n"
                             "    return words[at - n:at]\n"
                             "nv, nf = map(int, take(2))\n"
                             "src = [list(map(float, take(7))) for _ in range(nv)]\n"
                             "src_faces = [tuple(map(int, take(4))) for _ in range(nf)]\n"
                             "tv, tf = map(int, take(2))\n"
                             "dst = [tuple(map(float, take(3))) for _ in range(tv)]\n"
                             "dst_faces = [tuple(map(int, take(3))) for _ in range(tf)]\n"
                             "def make(name, verts, faces):\n"
                             "    mesh = bpy.data.meshes.new(name)\n"
                             "    mesh.from_pydata(verts, [], faces)\n"
                             "    obj = bpy.data.objects.new(name, mesh)\n"
                             "    bpy.context.scene.collection.objects.link(obj)\n"
                             "    return obj\n"
                             "s = make('Source', [tuple(v[:3]) for v in src], src_faces)\n"
                             "t = make('Target', dst, dst_faces)\n"
                             "for j, name in enumerate(names):\n"
                             "    g = s.vertex_groups.new(name=name)\n"
                             "    for i, v in enumerate(src):\n"
                             "        g.add([i], v[3 + j], 'REPLACE')\n"
                             "    t.vertex_groups.new(name=name).add(list(range(tv)), 0.0, 'REPLACE')\n"
                             "m = t.modifiers.new('Transfer', 'DATA_TRANSFER')\n"
                             "m.object = s\n"
                             "m.use_vert_data = True\n"
                             "m.data_types_verts = {'VGROUP_WEIGHTS'}\n"
                             "m.vert_mapping = 'POLYINTERP_NEAREST'\n"
                             "m.layers_vgroup_select_src = 'ALL'\n"
                             "m.layers_vgroup_select_dst = 'NAME'\n"
                             "deps = bpy.context.evaluated_depsgraph_get()\n"
                             "me = t.evaluated_get(deps).to_mesh()\n"
                             "index = {g.index: names.index(g.name) for g in t.vertex_groups}\n"
                             "rows = []\n"
                             "for v in me.vertices:\n"
                             "    w = [0.0] * 4\n"
                             "    for g in v.groups:\n"
                             "        w[index[g.group]] = g.weight\n"
                             "    rows.append(' '.join('%.7f' % x for x in w))\n"
                             "print('WEIGHTS ' + ' '.join(rows))\n")
                             .arg(data);
  std::vector<std::vector<double>> printed;
  ASSERT_TRUE(pomtest::RunBlenderNumbers(script, QStringLiteral("WEIGHTS"), printed, 300000, true));
  const std::vector<double>& values = printed.front();
  // Four values for each of the 1598 vertices, 6392 in all; the indexing below depends on it.
  ASSERT_EQ(values.size(), 4 * targetPositions.size());
  size_t agree = 0;
  double difference = 0.0;
  for (uint32_t v = 0; v < targetPositions.size(); ++v) {
    const Weights ours = SmoothOf(target, v);
    // Starting below zero lets a weight of 0 still name a joint, and the strict comparisons give a
    // tie to the earlier joint on both sides alike.
    double oursBest = -1.0, theirsBest = -1.0, l1 = 0.0;
    int oursJoint = -1, theirsJoint = -1;
    for (int j = 0; j < 4; ++j) {
      const auto found = ours.find(joints[j]);
      // A joint missing from our list counts as 0, since the script prints a value for every
      // joint.
      const double mine = found == ours.end() ? 0.0 : double(found->second);
      const double theirs = values[4 * size_t(v) + size_t(j)];
      l1 += std::fabs(mine - theirs);
      if (mine > oursBest) oursBest = mine, oursJoint = j;
      if (theirs > theirsBest) theirsBest = theirs, theirsJoint = j;
    }
    agree += oursJoint == theirsJoint;
    // Weight moved from one joint to another is counted twice in the sum, so it is halved: 0.7 /
    // 0.3 against 0.6 / 0.4 sums to 0.2 and counts as 0.1.
    difference += l1 / 2.0;
  }
  const double agreement = double(agree) / double(targetPositions.size());
  const double meanDifference = difference / double(targetPositions.size());
  std::cout << "Blender Data Transfer: dominant joint agrees on " << 100.0 * agreement
            << " % of vertices, mean absolute difference " << meanDifference << '\n';
  // Of 1598 vertices, at most 31 may have a different dominant joint.
  EXPECT_GE(agreement, 0.98);
  EXPECT_LE(meanDifference, 0.02);
}

// Calling twice with the same count must give the same order, which repeatable transfers need.
// Sorting it back to 0 to 59 proves that no index is lost or doubled, and the comparison with the
// unsorted order proves that it was shuffled at all. As the seed is fixed, that last check cannot
// fail by chance on some runs.
TEST_F(WeightTransferTest, TheSampleOrderIsASeededShuffle) {
  const std::vector<uint32_t> order = CActionPasteWeightsPostDialog::SampleOrder(60);
  EXPECT_EQ(order, CActionPasteWeightsPostDialog::SampleOrder(60));
  std::vector<uint32_t> sorted = order;
  std::sort(sorted.begin(), sorted.end());
  std::vector<uint32_t> identity(60);
  std::iota(identity.begin(), identity.end(), 0u);
  EXPECT_EQ(sorted, identity);
  EXPECT_NE(order, identity);
  // With one sample there is nothing to shuffle, and index 0 must still come back.
  EXPECT_EQ(CActionPasteWeightsPostDialog::SampleOrder(1), std::vector<uint32_t>{0});
}

}  // namespace
