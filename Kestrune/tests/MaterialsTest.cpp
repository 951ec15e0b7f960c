// Materials as MaterialPhongInfo: the Lambert and Phong property tables, the defaults, and where
// texture files are looked for (and which files are refused).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QStringList>

#include <unistd.h>

#include "RecordingCallback.h"

using namespace kestrunetest;

namespace {

// Global because a Qt message handler is a plain function and has no object to store its messages
// in.
QStringList g_warnings;
void Capture(QtMsgType type, const QMessageLogContext&, const QString& message) {
  // Messages of other types are dropped while this handler is installed, as it does not pass them
  // on to the previous one.
  if (type == QtWarningMsg) g_warnings << message;
}

void WriteImage(const std::string& path) {
  QImage image(2, 2, QImage::Format_RGB32);
  image.fill(Qt::red);
  // A failed assertion leaves only this function; the caller carries on, but the test is already
  // marked as failed.
  ASSERT_TRUE(image.save(QString::fromStdString(path), "PNG")) << path;
}

class Materials : public testing::Test {
 protected:
  // Everything must be in place before the import, because texture paths are resolved, and
  // warnings given, while it runs. The scene is copied here so that the files beside it are the
  // ones this fixture writes.
  void SetUp() override {
    folder = ScratchFolder("materials");
    ASSERT_TRUE(QFile::copy(QString::fromStdString(GeneratedFolder() + "materials.fbx"),
                            QString::fromStdString(folder + "materials.fbx")));
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder + "tex")));
    WriteImage(folder + "tex/skin.png");
    WriteImage(folder + "bump.png");
    WriteImage(folder + "second.png");
    // The name says image and the content does not, so a lookup that trusted the extension would
    // accept it.
    QFile text(QString::fromStdString(folder + "notimage.png"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not an image at all");
    text.close();
    // A link with a harmless name inside the scene's own folder, leading to a device whose data
    // never ends.
    ASSERT_EQ(0, symlink("/dev/zero", (folder + "zero").c_str()));
    // Emptied right before the import, so that the list holds nothing from the preparation above.
    g_warnings.clear();
    QtMessageHandler previous = qInstallMessageHandler(Capture);
    ASSERT_NE(nullptr, ImportAndWalk(folder + "materials.fbx", callback));
    qInstallMessageHandler(previous);
  }
  // Googletest runs this even when SetUp stops at a failed assertion; deleting without an importer
  // does nothing.
  void TearDown() override { DeleteImporter(); }

  const MaterialPhongInfo& Info(const char* name) {
    const Reported* m = callback.FindMaterial(name);
    // EXPECT, because the ASSERT macros return without a value and cannot be used in a function
    // that returns one. A missing material yields the zeroed entry, so the reference stays valid.
    EXPECT_NE(nullptr, m) << name;
    static MaterialPhongInfo none{};
    return m ? m->info : none;
  }

  std::string folder;
  RecordingCallback callback;
};

// The tolerance allows for rounding in stored values, and the label tells which property failed,
// since the line number is the same for all of them.
void ExpectColor(const ColorProperty& p, float r, float g, float b, float a, const char* what) {
  EXPECT_NEAR(r, p.color.x, 1e-6) << what;
  EXPECT_NEAR(g, p.color.y, 1e-6) << what;
  EXPECT_NEAR(b, p.color.z, 1e-6) << what;
  EXPECT_NEAR(a, p.color.w, 1e-6) << what;
}

TEST_F(Materials, LambertHasNoSpecularWhateverItsFileHolds) {
  const MaterialPhongInfo& lambert = Info("Plain Lambert");
  EXPECT_FALSE(callback.FindMaterial("Plain Lambert")->unknownType);
  // Differs from the 1 that a material of another class gets when the property is missing.
  EXPECT_FLOAT_EQ(-1.0f, lambert.specularFactor.value);
  ExpectColor(lambert.specular, 0, 0, 0, 0, "specular");
  ExpectColor(lambert.reflection, 0, 0, 0, 0, "reflection");
  EXPECT_FLOAT_EQ(0.0f, lambert.shininess.value);
  // Read from the file: alpha 0.
  ExpectColor(lambert.diffuse, 0.25f, 0.5f, 0.75f, 0, "diffuse");
  EXPECT_FLOAT_EQ(0.5f, lambert.transparencyFactor.value);
  EXPECT_STREQ("Plain Lambert", lambert.name);
  EXPECT_EQ(nullptr, lambert.diffuse.texture);
}

TEST_F(Materials, PhongReadsBothTablesAndFindsTexturesBesideTheFile) {
  const MaterialPhongInfo& phong = Info("Shiny Phong");
  EXPECT_FALSE(callback.FindMaterial("Shiny Phong")->unknownType);
  EXPECT_FLOAT_EQ(0.75f, phong.specularFactor.value);
  EXPECT_FLOAT_EQ(20.0f, phong.shininess.value);
  ExpectColor(phong.specular, 0.5f, 0.5f, 0.5f, 0, "specular");
  // Stored with another machine's absolute path: found under its relative path, then under its
  // bare name; of two textures on one property, the first whose file exists.
  ASSERT_NE(nullptr, phong.diffuse.texture);
  // Found under its relative path, so the tex subfolder is kept; bump.png below is found by bare
  // name, directly beside the scene.
  EXPECT_EQ(folder + "tex/skin.png", phong.diffuse.texture);
  ASSERT_NE(nullptr, phong.bump.texture);
  EXPECT_EQ(folder + "bump.png", phong.bump.texture);
  ASSERT_NE(nullptr, phong.ambient.texture);
  EXPECT_EQ(folder + "second.png", phong.ambient.texture);
}

// Alpha tells the sources apart: the diffuse colour read from the file has 0, while the defaults
// for ambient and transparent colour have 1. The default for emissive is 0 throughout, so there
// alpha says nothing.
TEST_F(Materials, OtherClassesReadBothTablesWithDefaults) {
  const MaterialPhongInfo& other = Info("Other Class");
  EXPECT_TRUE(callback.FindMaterial("Other Class")->unknownType);
  ExpectColor(other.diffuse, 1, 0, 0, 0, "diffuse from the file");
  ExpectColor(other.ambient, 0.5f, 0.5f, 0.5f, 1, "missing ambient");
  ExpectColor(other.transparentColor, 0, 0, 0, 1, "missing transparent colour");
  ExpectColor(other.emissive, 0, 0, 0, 0, "missing emissive");
  EXPECT_FLOAT_EQ(1.0f, other.transparencyFactor.value);
  // The type has to match as well as the name: the integer stored in the file is passed over and
  // the default 1 is used.
  EXPECT_FLOAT_EQ(1.0f, other.ambientFactor.value) << "an integer property counts as absent";
  EXPECT_FLOAT_EQ(1.0f, other.specularFactor.value);
  EXPECT_FLOAT_EQ(1.0f, other.shininess.value);
  EXPECT_FLOAT_EQ(1.0f, other.reflectionFactor.value);
}

// A refused path leaves the texture null and the import goes on, so all four properties can be
// checked on one material.
TEST_F(Materials, TexturePathsToNonImagesDevicesAndFoldersAreRefusedWithAWarning) {
  const MaterialPhongInfo& hostile = Info("Hostile Paths");
  EXPECT_EQ(nullptr, hostile.diffuse.texture);   // /etc/passwd
  EXPECT_EQ(nullptr, hostile.ambient.texture);   // /dev/zero and a link to it
  EXPECT_EQ(nullptr, hostile.emissive.texture);  // folders
  EXPECT_EQ(nullptr, hostile.specular.texture);  // a text file named .png
  // The filter keeps the warnings that contain the text, so each path needs at least one warning
  // naming it; on failure the whole list is printed.
  for (const char* refused : {"/etc/passwd", "/dev/zero", "/tmp", "notimage.png"})
    EXPECT_FALSE(g_warnings.filter(refused).isEmpty())
        << refused << " in " << g_warnings.join('\n').toStdString();
}

}  // namespace
