// Damaged files through every exported call: truncations and seeded mutations of real files give
// a null importer with the reader's located message on qWarning, or a scene whose every query
// answers without a crash (the suite runs under AddressSanitizer and UBSan).
#include <gtest/gtest.h>

#include <QStringList>

#include <memory>
#include <random>
#include <vector>

#include "RecordingCallback.h"

using namespace kestrunetest;

namespace {

// Feeds intact, cut, mutated and wholly foreign input to the library and then asks for everything
// it offers. The tests only prepare a file and pass its path to Exercise, which accepts two
// outcomes: a null importer with a warning, or a scene that QueryEverything can read through.
// Warnings reach this list through Capture, which is installed only while the frame rate is
// checked and the importer is created. Returned values are mostly ignored, since the sanitizers do
// the judging.
QStringList g_warnings;
void Capture(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtWarningMsg) g_warnings << message;
}

// Reads everything the library offers about every mesh of the walked scene.
void QueryEverything(FBXImporter* importer, RecordingCallback& callback) {
  const FBXMeshImportTable& m = FBXMeshImport;
  for (const Created& c : callback.created) {
    if (c.kind != "mesh") continue;
    void* mesh = c.mesh;
    for (int v = 0; v < m.GetVertexSize(mesh); ++v) m.GetVertex(mesh, v);
    for (int p = 0; p < m.GetPolygonCount(mesh); ++p) {
      m.GetPolygonMaterial(mesh, p);
      // The <= asks for one corner past the end on purpose: a triangle is asked for corners 0 to
      // 3. The material loop below does the same.
      for (int k = 0; k <= m.GetPolygonSize(mesh, p); ++k) m.GetVertexIndex(mesh, p, k);
    }
    for (int i = 0; i <= m.GetMaterialCount(mesh); ++i) m.GetMaterial(mesh, i);
    unsigned int layers = 0;
    unsigned long count = 0;
    Vector4* vectors = nullptr;
    unsigned int* indices = nullptr;
    m.ImportNormals(mesh, layers, vectors, count, indices);
    // The arrays come from the library but are the caller's to free, with delete[].
    delete[] vectors;
    delete[] indices;
    m.ImportColors(mesh, layers, vectors, count, indices);
    delete[] vectors;
    delete[] indices;
    const char** names = nullptr;
    Vector2* uvs = nullptr;
    m.ImportUVs(mesh, layers, names, uvs, count, indices);
    // Frees the array of pointers only, not the strings they point to.
    delete[] names;
    delete[] uvs;
    delete[] indices;
    int* smoothing = nullptr;
    m.ImportSmoothings(mesh, layers, smoothing, count);
    delete[] smoothing;

    for (int s = 0; s < GetSkinDeformerCount(mesh); ++s)
      for (int k = 0; k < GetClusterCount(mesh, s); ++k) {
        ClusterInfo info{};
        Vector4 rows[4];
        GetClusterInfoAndLinkedJointBindGTM(mesh, s, k, info, rows);
        for (int i = 0; i < info.count; ++i) {
          // The volatile reads cannot be optimised away, so a count larger than the arrays behind
          // it becomes a read that AddressSanitizer reports.
          volatile int index = info.indices[i];
          volatile double weight = info.weights[i];
          (void)index;
          (void)weight;
        }
        GetMeshBindGTM(mesh, s, k, rows);
      }
    QString name;
    float weight = 0;
    for (int b = 0; b < GetBlendshapeCount(mesh); ++b) {
      void* blendshape = GetBlendshape(mesh, b, name);
      for (int ch = 0; ch < GetBlendShapeChannelCount(blendshape); ++ch) {
        void* channel = GetBlendShapeChannel(blendshape, ch, name);
        for (int t = 0; t < GetTargetShapeCount(channel); ++t) {
          void* shape = GetTargetShape(channel, t, name, weight);
          // The buffers are exactly as large as the reported counts, so writing more points or
          // normals than announced runs off a heap block and is caught.
          std::vector<Vector4> points(GetShapeVertexCount(shape)), normals(GetShapeNormalCount(shape));
          GetShapeVertexIndexCount(shape);
          Vector4* p = points.data();
          Vector4* n = normals.data();
          GetShapeVerticesAndNormals(shape, p, n);
        }
      }
    }
    if (void* pose = importer->GetBindPose(mesh)) {
      Vector4 t, r, s;
      // Asks the pose about every created object, not just the ones that this mesh is bound to.
      for (const Created& other : callback.created)
        importer->GetBindPoseLocation(pose, other.fbxNode, t, r, s);
    }
  }
}

// One damaged file through the frame-rate check, the import, the walk and every query.
void Exercise(const std::string& path) {
  g_warnings.clear();
  QtMessageHandler previous = qInstallMessageHandler(Capture);
  RecordingCallback callback;
  const SceneInfoInterface table = SceneTable(24);
  FBXCheckFrameRate(QString::fromStdString(path), table, &callback);
  FBXImporter* importer = CreateImporter(QString::fromStdString(path), &callback);
  // The old handler goes back before the first assertion, so no return below can leave Capture
  // installed.
  qInstallMessageHandler(previous);
  if (!importer) {
    // A failed ASSERT leaves only this function; the calling test goes on with its next file.
    ASSERT_FALSE(g_warnings.isEmpty()) << "a refused file is explained";
    EXPECT_TRUE(g_warnings.last().startsWith("Kestrune: cannot ")) << g_warnings.last().toStdString();
    return;
  }
  importer->EnumContents();
  QueryEverything(importer, callback);
  DeleteImporter();
}

std::vector<std::string> Sources() {
  return {GeneratedFolder() + "skins.fbx", GeneratedFolder() + "hierarchy.fbx",
          "/usr/share/assimp/models/FBX/spider.fbx", "/usr/share/assimp/models/FBX/huesitos.fbx"};
}

// A failure here lies with the sources or the queries, not with any damage.
TEST(BadInput, IntactSourcesAnswerEveryQuery) {
  for (const std::string& source : Sources()) {
    SCOPED_TRACE(source);
    Exercise(source);
  }
}

TEST(BadInput, TruncatedFiles) {
  const std::string folder = ScratchFolder("truncated");
  for (const std::string& source : Sources()) {
    const QByteArray bytes = ReadFileBytes(source);
    // Cuts across the whole file, with the header's first bytes among them.
    for (int cut : {0, 1, 20, 27}) {
      SCOPED_TRACE(source + " cut at " + std::to_string(cut));
      WriteFileBytes(folder + "cut.fbx", bytes.left(cut));
      Exercise(folder + "cut.fbx");
    }
    for (int step = 1; step < 24; ++step) {
      // The product is formed in long long, because an int would overflow for files above about 93
      // MB. A file of 48000 bytes is cut at 2000, 4000 and so on up to 46000.
      const int cut = static_cast<int>(static_cast<long long>(bytes.size()) * step / 24);
      SCOPED_TRACE(source + " cut at " + std::to_string(cut));
      WriteFileBytes(folder + "cut.fbx", bytes.left(cut));
      Exercise(folder + "cut.fbx");
    }
  }
}

TEST(BadInput, SeededMutations) {
  const std::string folder = ScratchFolder("mutated");
  // The fixed seed repeats the same random sequence in each run. One generator serves all the
  // sources, so changing their order or the number of mutants changes the later mutants too.
  std::mt19937 random(20261214);
  for (const std::string& source : Sources()) {
    const QByteArray bytes = ReadFileBytes(source);
    ASSERT_GT(bytes.size(), 100);
    for (int mutant = 0; mutant < 30; ++mutant) {
      SCOPED_TRACE(source + " mutant " + std::to_string(mutant));
      WriteFileBytes(folder + "mutant.fbx", Mutate(bytes, random));
      Exercise(folder + "mutant.fbx");
    }
  }
}

TEST(BadInput, NotAnFbxFileAtAll) {
  const std::string folder = ScratchFolder("other");
  WriteFileBytes(folder + "text.fbx", "this is not an FBX file\n");
  Exercise(folder + "text.fbx");
  // This device never reaches an end, so a reader that first loads the whole file would not come
  // back. The next call passes a folder in place of a file.
  Exercise("/dev/zero");
  Exercise(folder);
}

}  // namespace
