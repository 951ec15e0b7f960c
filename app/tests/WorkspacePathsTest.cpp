#include "app/workspace/WorkspacePaths.h"

#include <gtest/gtest.h>

#include <set>

using namespace workspacepaths;

TEST(WorkspacePaths, ExtensionsAreForcedUnlessPresentInAnyCase) {
  const struct {
    const char* chosen;
    const char* extension;
    const char* expected;
  } cases[] = {
      {"/a/Scene", "pom", "/a/Scene.pom"},         {"/a/Scene.pom", "pom", "/a/Scene.pom"},
      {"/a/Scene.POM", "pom", "/a/Scene.POM"},     {"/a/Scene.pom.bak", "pom", "/a/Scene.pom.bak.pom"},
      {"/a.pom/Scene", "pom", "/a.pom/Scene.pom"}, {"/a/Hero.FBX", "fbx", "/a/Hero.FBX"},
      {"/a/Hero.obj", "fbx", "/a/Hero.obj.fbx"},   {"/a/Walk&Run", "poan", "/a/Walk&Run.poan"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chosen);
    EXPECT_EQ(ForceExtension(c.chosen, c.extension), QString(c.expected));
  }
  EXPECT_TRUE(HasSuffix("C:\\x\\Scene.PoM", "pom"));
  EXPECT_FALSE(HasSuffix("/x/Scenepom", "pom"));
  EXPECT_FALSE(HasSuffix("/x.pom/Scene", "pom"));
}

TEST(WorkspacePaths, FoldersAndNames) {
  EXPECT_EQ(ParentFolder("/a/b/Scene.pom"), QString("/a/b/"));
  EXPECT_EQ(ParentFolder("C:\\a\\b\\Scene.pom"), QString("C:/a/b/"));
  EXPECT_EQ(ParentFolder("/Scene.pom"), QString("/"));
  EXPECT_EQ(FileStem("/a/Hero.pom"), QString("Hero"));
  EXPECT_EQ(FileStem("New_2"), QString("New_2"));
  EXPECT_EQ(FileStem("/a.b/Hero.v2.pom"), QString("Hero.v2"));
  QString file;
  QString folder;
  SplitFileName("/a/b\\c.pom", file, folder);
  EXPECT_EQ(file, QString("c.pom"));
  EXPECT_EQ(folder, QString("/a/b"));
}

// Every open document writes its own pair of slots: documents of one file name in two folders and
// untitled documents never share a base name, and the names stay those of the documents (not of
// their list positions), so closing a document does not move another one into its slots.
TEST(WorkspacePaths, AutoSaveBaseNamesAreUniquePerDocument) {
  const std::vector<AutoSaveDocument> documents = {
      {"/a/Hero.pom", false},  {"New_3", true},        {"/b/Hero.pom", false},
      {"/c/New_3.pom", false}, {"/d/Hero.POM", false}, {"/e/Villain.pom", false},
  };
  const std::vector<QString> names = AutoSaveBaseNames(documents);
  ASSERT_EQ(names.size(), documents.size());
  EXPECT_EQ(names[0], QString("Hero"));
  EXPECT_EQ(names[1], QString("New_3"));
  EXPECT_TRUE(names[2].startsWith("Hero_"));
  EXPECT_TRUE(names[3].startsWith("New_3_"));
  EXPECT_TRUE(names[4].startsWith("Hero_"));
  EXPECT_EQ(names[5], QString("Villain"));
  EXPECT_EQ(std::set<QString>(names.begin(), names.end()).size(), names.size());

  // Stable from pass to pass, and independent of the position of the other documents.
  EXPECT_EQ(AutoSaveBaseNames(documents), names);
  const std::vector<QString> without = AutoSaveBaseNames({documents[0], documents[2]});
  EXPECT_EQ(without[1], names[2]);
}
