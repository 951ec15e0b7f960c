// The Blender script's character (data/make_test_files.py, exported Z up in metres) read through
// the library, against the values the script printed (data/character.json).
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

#include "RecordingCallback.h"

using namespace kestrunetest;

namespace {

QJsonObject Expected() {
  QFile file(QString::fromStdString(DataFolder() + "character.json"));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  return QJsonDocument::fromJson(file.readAll()).object();
}

// Translation of a created object's global transform, composed from the reported local ones.
void GlobalTranslation(const Created* c, double out[3]) {
  // Row-vector products of translation * Rz * Ry * Rx * scaling, innermost first.
  double p[3] = {0, 0, 0};
  for (; c; c = c->parent) {
    const double k = 3.14159265358979323846 / 180.0;
    double v[3] = {p[0] * c->s.x, p[1] * c->s.y, p[2] * c->s.z};
    const double ax = c->r.x * k, ay = c->r.y * k, az = c->r.z * k;
    double w[3] = {v[0], v[1] * std::cos(ax) - v[2] * std::sin(ax),
                   v[1] * std::sin(ax) + v[2] * std::cos(ax)};
    v[0] = w[0] * std::cos(ay) + w[2] * std::sin(ay), v[1] = w[1],
    v[2] = -w[0] * std::sin(ay) + w[2] * std::cos(ay);
    w[0] = v[0] * std::cos(az) - v[1] * std::sin(az), w[1] = v[0] * std::sin(az) + v[1] * std::cos(az),
    w[2] = v[2];
    p[0] = w[0] + c->t.x, p[1] = w[1] + c->t.y, p[2] = w[2] + c->t.z;
  }
  for (int i = 0; i < 3; ++i) out[i] = p[i];
}

void CheckCharacter(const std::string& path, const QJsonObject& expected) {
  RecordingCallback callback;
  const SceneInfoInterface table = SceneTable(24);
  EXPECT_TRUE(FBXCheckFrameRate(QString::fromStdString(path), table, &callback));
  FBXImporter* importer = CreateImporter(QString::fromStdString(path), &callback);
  ASSERT_NE(nullptr, importer);
  importer->EnumContents();

  for (const QJsonValue& bone : expected["bones"].toArray()) {
    const Created* joint = callback.Find(bone.toString());
    ASSERT_NE(nullptr, joint) << bone.toString().toStdString();
    EXPECT_EQ("bone", joint->kind);
  }
  const Created* body = callback.Find(expected["mesh"].toString());
  ASSERT_NE(nullptr, body);
  ASSERT_EQ("mesh", body->kind);
  EXPECT_EQ(expected["vertices"].toInt(), FBXMeshImport.GetVertexSize(body->mesh));
  EXPECT_EQ(expected["polygons"].toInt(), FBXMeshImport.GetPolygonCount(body->mesh));
  EXPECT_EQ(1, GetSkinDeformerCount(body->mesh));
  EXPECT_EQ(static_cast<int>(expected["bones"].toArray().size()), GetClusterCount(body->mesh, 0));

  QStringList channels;
  QString name;
  for (int b = 0; b < GetBlendshapeCount(body->mesh); ++b) {
    void* blendshape = GetBlendshape(body->mesh, b, name);
    for (int c = 0; c < GetBlendShapeChannelCount(blendshape); ++c) {
      GetBlendShapeChannel(blendshape, c, name);
      channels << name;
    }
  }
  QStringList shapeKeys;
  for (const QJsonValue& key : expected["shapeKeys"].toArray()) shapeKeys << key.toString();
  EXPECT_EQ(shapeKeys, channels);

  const Reported* material = callback.FindMaterial(expected["material"].toString().toStdString());
  ASSERT_NE(nullptr, material);
  ASSERT_NE(nullptr, material->info.diffuse.texture);
  // Where the script wrote the image, or else beside the FBX file.
  const QFileInfo texture(material->info.diffuse.texture);
  EXPECT_EQ(expected["texture"].toString().toStdString(), texture.fileName().toStdString());
  EXPECT_TRUE(texture.isFile()) << texture.filePath().toStdString();

  const Created* camera = callback.Find(expected["camera"].toString());
  ASSERT_NE(nullptr, camera);
  EXPECT_EQ("camera", camera->kind);

  // Z up in metres becomes Y up in centimetres.
  const QJsonArray head = expected["headMetresZUp"].toArray();
  double global[3];
  GlobalTranslation(callback.Find("Head"), global);
  EXPECT_NEAR(head[0].toDouble() * 100.0, global[0], 0.01);
  EXPECT_NEAR(head[2].toDouble() * 100.0, global[1], 0.01);
  EXPECT_NEAR(-head[1].toDouble() * 100.0, global[2], 0.01);
  DeleteImporter();
}

TEST(BlenderFiles, CommittedCharacterGivesTheScriptsValues) {
  CheckCharacter(DataFolder() + "character.fbx", Expected());
}

// Blender itself: the script run again prints the committed values, and its fresh file reads the
// same. Blender is a declared test dependency; its absence is a failure, never a skip.
TEST(BlenderFiles, ScriptRunInBlenderReproducesTheCommittedValues) {
  const std::string folder = ScratchFolder("blender");
  const QJsonObject printed = RunBlenderScript("make_test_files.py", folder);
  ASSERT_FALSE(printed.isEmpty());
  EXPECT_EQ(Expected(), printed);
  CheckCharacter(folder + "character.fbx", printed);
}

}  // namespace
