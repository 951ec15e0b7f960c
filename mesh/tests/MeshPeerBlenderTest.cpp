// Blender builds the same polygons and lists its edges: they must equal the mesh's "EdgeArray".
// Runs Debian's /usr/bin/blender headless and fails, naming the package, when it is missing.
#include "mesh/Mesh.h"

#include "mesh/tests/MeshTestSupport.h"
#include "tests/support/BlenderRun.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

namespace {

using meshtest::MeshFixture;

// One case for both sides: the polygons are written into the Blender script and also given to
// NewMesh, so the vertex numbers mean the same in each.
struct Shape {
  const char* name;
  uint32_t vertices;
  std::vector<std::vector<uint32_t>> polygons;
};

std::vector<std::vector<uint32_t>> GridWithHole() {
  // 4 x 4 vertices, 3 x 3 quads without the middle one.
  std::vector<std::vector<uint32_t>> quads;
  // Vertex numbers run along the rows, four to a row: the quad at x = 0, y = 0 is 0, 1, 5, 4.
  // Every side of the left-out quad also belongs to a neighbour, so the hole removes a face but no
  // edge.
  for (uint32_t y = 0; y < 3; ++y)
    for (uint32_t x = 0; x < 3; ++x)
      if (x != 1 || y != 1) quads.push_back({y * 4 + x, y * 4 + x + 1, (y + 1) * 4 + x + 1, (y + 1) * 4 + x});
  return quads;
}

// Blender's sorted edges of `shape`, as "a b" lines, or the failure.
::testing::AssertionResult BlenderEdges(const Shape& shape, std::vector<CEdge>& edges) {
  // The folder and the script in it last until this function returns, which covers the Blender
  // run, and are removed on the failure paths too.
  QTemporaryDir dir;
  const QString script = dir.filePath(QStringLiteral("edges.py"));
  QFile file(script);
  if (!file.open(QIODevice::WriteOnly)) return ::testing::AssertionFailure() << "cannot write the script";
  QTextStream out(&file);
  out << "import bpy\nverts = [";
  // The x coordinate is the vertex number, so no two vertices coincide; vertex 2 lands at (2, 3,
  // 0), as 14 % 11 is 3.
  for (uint32_t v = 0; v < shape.vertices; ++v) out << "(" << v << ", " << (v * 7 % 11) << ", 0),";
  out << "]\nfaces = [";
  for (const auto& polygon : shape.polygons) {
    out << "(";
    for (uint32_t v : polygon) out << v << ",";
    out << "),";
  }
  // Each pair is put lower vertex first and the pairs are then sorted, because the test compares
  // the whole lists in order.
  out << "]\nme = bpy.data.meshes.new('shape')\nme.from_pydata(verts, [], "
         "faces)\nme.update(calc_edges=True)\n"
         "pairs = sorted(tuple(sorted(e.vertices)) for e in me.edges)\n"
         "print('EDGES', len(pairs), ' '.join('%d %d' % p for p in pairs))\n";
  // Closed before the run, so Blender finds the complete script on disk.
  file.close();
  std::vector<std::vector<double>> printed;
  if (const ::testing::AssertionResult ran =
          pomtest::RunBlenderNumbers(script, QStringLiteral("EDGES"), printed);
      !ran)
    return ran;
  // The count, then the pairs.
  const std::vector<double>& words = printed.front();
  const size_t count = words.empty() ? 0 : size_t(words[0]);
  // Six edges, for example, need 1 + 12 = 13 numbers; the check keeps the indexing below inside
  // the line.
  if (words.size() != 1 + 2 * count)
    return ::testing::AssertionFailure()
           << "Blender printed " << words.size() << " numbers for " << count << " edges";
  edges.clear();
  for (size_t i = 0; i < count; ++i)
    edges.emplace_back(uint32_t(words[1 + 2 * i]), uint32_t(words[2 + 2 * i]));
  return ::testing::AssertionSuccess();
}

class MeshPeerBlenderTest : public MeshFixture {};

TEST_F(MeshPeerBlenderTest, BlenderFindsTheSameEdges) {
  const Shape shapes[] = {
      {"quad and triangle", 5, {{0, 1, 2, 3}, {2, 1, 4}}},
      {"grid with a hole", 16, GridWithHole()},
      {"octagon", 8, {{0, 1, 2, 3, 4, 5, 6, 7}}},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    std::vector<CEdge> expected;
    ASSERT_TRUE(BlenderEdges(shape, expected));
    CMesh* mesh = NewMesh("Shape", shape.vertices, shape.polygons);
    EXPECT_EQ(mesh->GetEdgeArray(), expected);
    // Two empty lists would compare equal, so an empty answer from Blender is ruled out
    // separately.
    EXPECT_FALSE(expected.empty());
  }
}

}  // namespace
