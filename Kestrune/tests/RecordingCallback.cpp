/*
 * Records what an importer reports, so that tests can look it up afterwards, and supplies the
 * files and scene settings they run on. Each reported object becomes an entry in a list, and the
 * entry's address goes back to the importer as the handle that it later passes as a parent.
 * Entries must therefore keep their addresses while the list grows. The frame rate table works
 * through globals shared by all tests, so SceneTable has to be called before each check. Importers
 * opened through these helpers stay open until the test deletes them.
 */
#include "RecordingCallback.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include "tests/support/BlenderRun.h"
#include "tests/support/TestHome.h"

namespace kestrunetest {

namespace {
Created* AsCreated(void* handle) {
  // Valid only for handles that this class returned itself, since the cast checks nothing. A null
  // parent stays null and marks an entry without one.
  return static_cast<Created*>(handle);
}
}  // namespace

void* RecordingCallback::AddBone(void* parent, void* node, const QString& name, Vector4 t, Vector4 r,
                                 Vector4 s, int noScale) {
  log.push_back("AddBone");
  Created c;
  c.kind = "bone";
  c.parent = AsCreated(parent);
  c.fbxNode = node;
  c.name = name;
  c.t = t, c.r = r, c.s = s;
  c.noScaleInheritance = noScale;
  created.push_back(c);
  return &created.back();
}

void RecordingCallback::AddCameraAndTargetAndHideJoint(void* parent, void* node, void*& camera,
                                                       const QString& name, Vector4 t, Vector4 r, Vector4 s,
                                                       float nearPlane, float farPlane, int noScale,
                                                       void* targetNode, void*& target,
                                                       const QString& targetName, Vector4 tt, Vector4 tr,
                                                       Vector4 ts, int targetNoScale) {
  log.push_back("AddCameraAndTargetAndHideJoint");
  // Both handles are outputs and should arrive null; a call that brings a value is counted for the
  // test to look at, not rejected.
  if (camera != nullptr || target != nullptr) ++unexpectedCalls;
  Created c;
  c.kind = "camera";
  c.parent = AsCreated(parent);
  c.fbxNode = node;
  c.name = name;
  c.t = t, c.r = r, c.s = s;
  c.noScaleInheritance = noScale;
  c.nearPlane = nearPlane;
  c.farPlane = farPlane;
  created.push_back(c);
  // Kept across the second push_back below, where back() becomes the target.
  Created* cameraEntry = &created.back();
  camera = cameraEntry;
  // The target gets no parent and is reached through the camera's entry. Without a target node,
  // the target handle is left as it came.
  if (targetNode) {
    Created d;
    d.kind = "target";
    d.fbxNode = targetNode;
    d.name = targetName;
    d.t = tt, d.r = tr, d.s = ts;
    d.noScaleInheritance = targetNoScale;
    created.push_back(d);
    target = &created.back();
    cameraEntry->target = &created.back();
  }
}

void RecordingCallback::AddMaterial(void* material, const MaterialPhongInfo& info, bool unknownType) {
  log.push_back("AddMaterial");
  Reported m;
  m.handle = material;
  m.info = info;
  m.unknownType = unknownType;
  // A copy of the text for FindMaterial to compare; a null name becomes an empty string, as
  // std::string cannot be built from null.
  m.name = info.name ? info.name : "";
  materials.push_back(m);
}

void* RecordingCallback::AddMesh(void* parent, const QString& name, void* mesh, Vector4 t, Vector4 r,
                                 Vector4 s, int noScale) {
  log.push_back("AddMesh");
  Created c;
  c.kind = "mesh";
  c.parent = AsCreated(parent);
  // The handle that the mesh accessors and GetSkinDeformerCount take, as opposed to the entry
  // address returned below.
  c.mesh = mesh;
  c.name = name;
  c.t = t, c.r = r, c.s = s;
  c.noScaleInheritance = noScale;
  created.push_back(c);
  return &created.back();
}

void* RecordingCallback::AddDummy(void* parent, const QString& name, Vector4 t, Vector4 r, Vector4 s,
                                  int noScale, bool hasSkeletonBelow, bool fromOtherAttribute) {
  log.push_back("AddDummy");
  Created c;
  c.kind = "dummy";
  c.parent = AsCreated(parent);
  c.name = name;
  c.t = t, c.r = r, c.s = s;
  c.noScaleInheritance = noScale;
  c.hasSkeletonBelow = hasSkeletonBelow;
  c.fromOtherAttribute = fromOtherAttribute;
  created.push_back(c);
  return &created.back();
}

void RecordingCallback::UpdateProgress(float percent, const QString& status) {
  progress.push_back(percent);
  statuses.push_back(status);
  // Called after the report is stored, so the hook already sees it in progress. The hook gets this
  // object and may replace or clear onProgress.
  if (onProgress) onProgress(*this);
}

// With duplicate names the entry created first wins; null means that no such node was reported.
const Created* RecordingCallback::Find(const QString& name) const {
  for (const Created& c : created)
    if (c.name == name) return &c;
  return nullptr;
}

const Reported* RecordingCallback::FindMaterial(const std::string& name) const {
  for (const Reported& m : materials)
    if (m.name == name) return &m;
  return nullptr;
}

std::vector<std::string> RecordingCallback::Names() const {
  std::vector<std::string> names;
  for (const Created& c : created) names.push_back(c.name.toStdString());
  return names;
}

std::string GeneratedFolder() {
  static std::string folder;
  // The generator runs once per process and later calls reuse its folder. Callers append file
  // names directly, so the path has to end in a slash.
  if (folder.empty()) {
    const QString path = pomtest::MakeTempFolder("generated");
    QProcess generator;
    generator.start(KESTRUNE_TESTGEN, {path});
    // Waits without a time limit. If the generator fails, the calling test fails here, but the
    // folder is remembered all the same and the generator is not started again.
    const bool ran = generator.waitForFinished(-1);
    EXPECT_TRUE(ran && generator.exitCode() == 0) << generator.readAllStandardError().toStdString();
    folder = path.toStdString();
  }
  return folder;
}

std::string ScratchFolder(const std::string& stem) {
  return pomtest::MakeTempFolder(QString::fromStdString(stem)).toStdString();
}

std::string DataFolder() {
  // Joined by the preprocessor's literal concatenation, so the macro must expand to a string
  // literal.
  return KESTRUNE_TEST_DATA "/";
}

QJsonObject RunBlenderScript(const std::string& script, const std::string& folder) {
  QString output;
  const testing::AssertionResult ran = pomtest::RunBlenderScript(
      QString::fromStdString(DataFolder() + script), {QString::fromStdString(folder)}, output, 600000);
  if (!ran) {
    // The failure is recorded here and an empty object returned, so a caller sees missing keys
    // rather than an exception.
    ADD_FAILURE() << script << ": " << ran.message();
    return {};
  }
  QJsonObject printed;
  // The script's result must be one line starting with a brace; other output is skipped. If
  // several lines qualify, the last one counts, and one that does not parse gives an empty object.
  for (const QString& line : output.split(QLatin1Char('\n')))
    if (line.startsWith(QLatin1Char('{'))) printed = QJsonDocument::fromJson(line.toUtf8()).object();
  return printed;
}

QByteArray ReadFileBytes(const std::string& path) {
  QFile file(QString::fromStdString(path));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
  return file.readAll();
}

void WriteFileBytes(const std::string& path, const QByteArray& bytes) {
  QFile file(QString::fromStdString(path));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path;
  file.write(bytes);
}

QByteArray Mutate(const QByteArray& bytes, std::mt19937& random) {
  QByteArray damaged = bytes;
  // Without this, the modulo by the size below would divide by zero.
  if (damaged.isEmpty()) return damaged;
  // One to eight changes: a remainder of 0 gives 1 and a remainder of 7 gives 8. The same
  // generator state gives the same damage, so a failing input can be repeated from its seed.
  const int changes = 1 + static_cast<int>(random() % 8);
  for (int c = 0; c < changes; ++c) {
    const int at = static_cast<int>(random() % static_cast<unsigned>(damaged.size()));
    // The first write detaches the copy from the caller's bytes. A position can be drawn twice and
    // a new byte can equal the old one, so fewer bytes may differ than were drawn.
    damaged[at] = static_cast<char>(random() % 256);
  }
  return damaged;
}

std::vector<std::pair<unsigned int, unsigned int>> g_dialogs;

namespace {
// Rate takes no arguments, so the value it reports has to be kept outside the table.
unsigned int g_rate = 0;
unsigned int Rate() {
  return g_rate;
}
void Dialog(unsigned int application, unsigned int file) {
  g_dialogs.emplace_back(application, file);
}
}  // namespace

// All tables share the one rate: a later call changes what earlier tables report and discards the
// dialogs recorded so far. Entries not set here stay zero.
SceneInfoInterface SceneTable(unsigned int rate) {
  g_rate = rate;
  g_dialogs.clear();
  SceneInfoInterface table{};
  table.GetFrameRate = Rate;
  table.OpenImportDialog = Dialog;
  return table;
}

FBXImporter* ImportAndWalk(const std::string& path, RecordingCallback& callback) {
  FBXImporter* importer = CreateImporter(QString::fromStdString(path), &callback);
  // A failed open is passed on as null without a walk. Otherwise the importer is still open on
  // return, which keeps mesh handles usable until DeleteImporter.
  if (importer) importer->EnumContents();
  return importer;
}

}  // namespace kestrunetest
