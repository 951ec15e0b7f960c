// Blender's shape keys through FBX and back: Blender writes a mesh with three shape keys, one of
// them unmoved, the import
// turns each key into a shape whose offsets are exactly the key minus the basis in single precision,
// and the file the export writes gives Blender back the same keys, once each.
#include "exchange/ExchangeActions.h"
#include "exchange/ExportFBXAction.h"
#include "exchange/tests/FBXImportFixture.h"

#include "app/actions/ParamList.h"
#include "blendshapes/Blendshape.h"
#include "mesh/Mesh.h"
#include "objectmodel/AccessorBase.h"
#include "tests/support/BlenderRun.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <vector>

namespace {

// The test mesh: a 4 x 3 grid of quads whose points lie about the origin and move by larger amounts,
// often across it, so that a key minus its basis is rounded in single precision.
constexpr int kColumns = 5, kRows = 4;

float Coordinate(int vertex, int axis) {
  return static_cast<float>(0.37 * std::sin(1.3 * vertex + 2.1 * axis) + 0.01 * axis);
}
float Move(int vertex, int axis, int key) {
  return static_cast<float>(1.23 * (key + 1) * std::cos(0.7 * vertex * (axis + 1) + key) * (vertex % 3));
}

QString PythonFloat(float value) {
  return QString::number(static_cast<double>(value), 'g', 17);
}

// The "KEY <name> <coordinates>" lines of Blender's output, coordinates in hexadecimal.
::testing::AssertionResult ReadKeys(const QString& output, std::map<QString, std::vector<float>>& keys) {
  keys.clear();
  for (const QString& line : output.split(QLatin1Char('\n'))) {
    if (!line.startsWith(QLatin1String("KEY "))) continue;
    const QStringList words = line.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    std::vector<float>& coordinates = keys[words.value(1)];
    for (int i = 2; i < words.size(); ++i)
      coordinates.push_back(static_cast<float>(std::strtod(words[i].toLatin1().constData(), nullptr)));
  }
  if (keys.empty())
    return ::testing::AssertionFailure() << "Blender listed no key:\n" << output.toStdString();
  return ::testing::AssertionSuccess();
}

// Blender builds the mesh with keys "Smile", "Frown" and "Rest" (which moves nothing) and exports it
// to `path`; `keys` receives the
// coordinates Blender holds, per key name ("Basis" too), three per vertex, exactly.
::testing::AssertionResult WriteBlenderFile(const QString& path,
                                            std::map<QString, std::vector<float>>& keys) {
  QString points, faces, moves[2];
  for (int v = 0; v < kColumns * kRows; ++v) {
    points +=
        QStringLiteral("(%1, %2, %3),")
            .arg(PythonFloat(Coordinate(v, 0)), PythonFloat(Coordinate(v, 1)), PythonFloat(Coordinate(v, 2)));
    for (int k = 0; k < 2; ++k)
      moves[k] += QStringLiteral("(%1, %2, %3),")
                      .arg(PythonFloat(Coordinate(v, 0) + Move(v, 0, k)),
                           PythonFloat(Coordinate(v, 1) + Move(v, 1, k)),
                           PythonFloat(Coordinate(v, 2) + Move(v, 2, k)));
  }
  for (int r = 0; r + 1 < kRows; ++r)
    for (int c = 0; c + 1 < kColumns; ++c) {
      const int v = r * kColumns + c;
      faces += QStringLiteral("(%1, %2, %3, %4),").arg(v).arg(v + 1).arg(v + kColumns + 1).arg(v + kColumns);
    }
  const QString script =
      QStringLiteral(
          "import bpy\n"
          "bpy.ops.wm.read_factory_settings(use_empty=True)\n"
          "me = bpy.data.meshes.new('Face')\n"
          "me.from_pydata([%1], [], [%2])\n"
          "me.update()\n"
          "ob = bpy.data.objects.new('Face', me)\n"
          "bpy.context.scene.collection.objects.link(ob)\n"
          "ob.shape_key_add(name='Basis', from_mix=False)\n"
          "for name, moved in (('Smile', [%3]), ('Frown', [%4]), ('Rest', [])):\n"
          "    kb = ob.shape_key_add(name=name, from_mix=False)\n"
          "    for i, co in enumerate(moved):\n"
          "        kb.data[i].co = co\n"
          "bpy.ops.export_scene.fbx(filepath=r'%5', add_leaf_bones=False)\n"
          "for kb in me.shape_keys.key_blocks:\n"
          "    print('KEY', kb.name, ' '.join(float(c).hex() for d in kb.data for c in d.co))\n")
          .arg(points, faces, moves[0], moves[1], path);
  QString output;
  if (::testing::AssertionResult ran = pomtest::RunBlender(script, output, 180000, true); !ran) return ran;
  return ReadKeys(output, keys);
}

// Blender imports `path`; `keys` receives the shape keys of its one mesh as above.
::testing::AssertionResult ReadBlenderFile(const QString& path, std::map<QString, std::vector<float>>& keys) {
  const QString script =
      QStringLiteral(
          "import bpy\n"
          "bpy.ops.wm.read_factory_settings(use_empty=True)\n"
          "bpy.ops.import_scene.fbx(filepath=r'%1')\n"
          "me = [o for o in bpy.data.objects if o.type == 'MESH'][0].data\n"
          "for kb in me.shape_keys.key_blocks:\n"
          "    print('KEY', kb.name, ' '.join(float(c).hex() for d in kb.data for c in d.co))\n")
          .arg(path);
  QString output;
  if (::testing::AssertionResult ran = pomtest::RunBlender(script, output, 180000, true); !ran) return ran;
  return ReadKeys(output, keys);
}

class ShapeKeysBlenderTest : public FBXImportFixture {
 protected:
  void Export(const QString& path) {
    Run(CActionExportFBX::ActionInfo,
        CParamList(3, new CParameterDirect<CScene*>(_scene), new CParameterDirect<unsigned long>(0),
                   new CParameterDirect<QString>(path)));
    CLogProgressManager::Get()->Flush();
  }
};

TEST_F(ShapeKeysBlenderTest, KeysReadAsExactDifferencesAndWrittenBackAsTheSameKeys) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString written = folder.filePath(QStringLiteral("blender.fbx"));
  std::map<QString, std::vector<float>> keys;
  ASSERT_TRUE(WriteBlenderFile(written, keys));
  const std::vector<float>& basis = keys[QStringLiteral("Basis")];
  ASSERT_EQ(basis.size(), size_t(3 * kColumns * kRows));

  Import(written);
  CMesh* face = Named<CMesh>(QStringLiteral("Face"));
  ASSERT_NE(face, nullptr);
  for (const char* name : {"Smile", "Frown", "Rest"}) {
    SCOPED_TRACE(name);
    const std::vector<float>& key = keys[QString::fromLatin1(name)];
    ASSERT_EQ(key.size(), basis.size());
    CBlendshape* shape = Named<CBlendshape>(QString::fromLatin1(name));
    ASSERT_NE(shape, nullptr);
    ASSERT_EQ(shape->GetVertexArray().size(), basis.size() / 3);
    int rounded = 0;
    for (size_t v = 0; v < basis.size() / 3; ++v)
      for (int a = 0; a < 3; ++a) {
        const float expected = key[3 * v + a] - basis[3 * v + a];
        EXPECT_EQ(shape->GetVertexArray()[v][a], expected) << "vertex " << v << " axis " << a;
        // The case that makes exactness matter: the difference of the two is itself rounded.
        if (static_cast<double>(expected) != static_cast<double>(key[3 * v + a]) - basis[3 * v + a])
          ++rounded;
      }
    if (std::string(name) != "Rest") {
      EXPECT_GT(rounded, 0) << "the fixture rounds some differences";
    }
  }

  const QString exported = folder.filePath(QStringLiteral("ours.fbx"));
  Export(exported);
  std::map<QString, std::vector<float>> back;
  ASSERT_TRUE(ReadBlenderFile(exported, back));
  QStringList names;
  for (const auto& [name, coordinates] : back) names << name;
  EXPECT_EQ(names.join(QLatin1Char(' ')).toStdString(), "Basis Frown Rest Smile") << "each key once";
  for (const auto& [name, coordinates] : keys) {
    SCOPED_TRACE(name.toStdString());
    const std::vector<float>& again = back[name];
    ASSERT_EQ(again.size(), coordinates.size());
    // Mesh points are written to five decimals; a key is written as its own point minus that
    // written basis, so it comes back within one rounding of a coordinate.
    const bool basis = name == QLatin1String("Basis");
    for (size_t i = 0; i < coordinates.size(); ++i)
      EXPECT_LE(std::fabs(again[i] - coordinates[i]), basis ? 5.1e-6f : std::fabs(coordinates[i]) * 1.2e-7f)
          << i;
  }
}

}  // namespace
