// Opening, checking and ending imports through the exported functions.
#include <gtest/gtest.h>

#include "RecordingCallback.h"

using namespace kestrunetest;

namespace {

const std::string kMissing = "/nonexistent/folder/none.fbx";

// The import of skins.fbx between the deletes shows that the failed one left nothing behind: its
// node Hips could not be reported if a stale importer were still in use.
TEST(ImporterLifecycle, MissingFileGivesNullAndLeavesNoImporter) {
  DeleteImporter();  // without an importer: nothing happens
  RecordingCallback callback;
  EXPECT_EQ(nullptr, CreateImporter(QString::fromStdString(kMissing), &callback));
  // No importer was left: a new import opens its own file.
  FBXImporter* importer = ImportAndWalk(GeneratedFolder() + "skins.fbx", callback);
  ASSERT_NE(nullptr, importer);
  EXPECT_NE(nullptr, callback.Find("Hips"));
  DeleteImporter();
  // A second delete in a row finds no importer and has to be as harmless as the one that opens the
  // test.
  DeleteImporter();
}

TEST(ImporterLifecycle, CheckThenCreateReadsOnceAndKeepsTheFirstCallback) {
  RecordingCallback first, second;
  const SceneInfoInterface table = SceneTable(24);
  EXPECT_TRUE(FBXCheckFrameRate(QString::fromStdString(GeneratedFolder() + "skins.fbx"), table, &first));
  EXPECT_FALSE(first.progress.empty()) << "the read reports progress";
  // Taken between the check and the walk, so the last comparison can show that EnumContents adds
  // its own reports to the same callback.
  const size_t readProgress = first.progress.size();
  // The importer that the check left open is handed back here, so neither this path nor this
  // callback is used.
  FBXImporter* importer =
      CreateImporter(QString::fromStdString(GeneratedFolder() + "hierarchy.fbx"), &second);
  ASSERT_NE(nullptr, importer);
  importer->EnumContents();
  // The file of the check is the one imported, and everything goes to the check's callback.
  EXPECT_NE(nullptr, first.Find("Hips"));
  // GroupTop stands for the content of hierarchy.fbx, the file named only in the second call.
  EXPECT_EQ(nullptr, first.Find("GroupTop"));
  EXPECT_TRUE(second.log.empty());
  EXPECT_TRUE(second.progress.empty());
  EXPECT_GT(first.progress.size(), readProgress);
  DeleteImporter();
}

TEST(ImporterLifecycle, FrameRatesAreRoundedToTheNearestWholeRate) {
  struct Case {
    const char* file;
    unsigned int applicationRate;
    bool same;
    // Expected g_dialogs entries, the application's rate first and the file's rounded rate second.
    // A 29.97 file in a 24 application gives {24, 30}; an empty list means no dialog was opened.
    std::vector<std::pair<unsigned int, unsigned int>> dialogs;
  } cases[] = {
      {"rate_29_97.fbx", 30, true, {}},          {"rate_23_976.fbx", 24, true, {}},
      {"rate_29_97.fbx", 24, false, {{24, 30}}}, {"rate_23_976.fbx", 30, false, {{30, 24}}},
      {"rate_29_97_still.fbx", 24, true, {}},  // no animation: any rate passes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " at " + std::to_string(c.applicationRate));
    RecordingCallback callback;
    const SceneInfoInterface table = SceneTable(c.applicationRate);
    EXPECT_EQ(c.same,
              FBXCheckFrameRate(QString::fromStdString(GeneratedFolder() + c.file), table, &callback));
    // SceneTable empties g_dialogs for each case, so the list holds only what this one check
    // opened.
    EXPECT_EQ(c.dialogs, g_dialogs);
    // The importer stays for the import.
    FBXImporter* importer = CreateImporter(QString::fromStdString(GeneratedFolder() + c.file), &callback);
    // Even after a false answer the import can go ahead; a rate mismatch is reported, not treated
    // as a failed read.
    ASSERT_NE(nullptr, importer);
    importer->EnumContents();
    EXPECT_NE(nullptr, callback.Find("Joint"));
    DeleteImporter();
  }
}

// A file that cannot be read has no rate to compare, so the check answers true without a dialog,
// and the failure shows only as the null from CreateImporter.
TEST(ImporterLifecycle, UnreadableFilePassesTheCheckAndFailsTheImport) {
  RecordingCallback callback;
  const SceneInfoInterface table = SceneTable(24);
  EXPECT_TRUE(FBXCheckFrameRate(QString::fromStdString(kMissing), table, &callback));
  EXPECT_TRUE(g_dialogs.empty());
  EXPECT_EQ(nullptr, CreateImporter(QString::fromStdString(kMissing), &callback));
}

TEST(ImporterLifecycle, CheckWithAnImporterStillOpenChecksTheNewFile) {
  RecordingCallback a, b;
  const SceneInfoInterface table = SceneTable(30);
  ASSERT_NE(nullptr, CreateImporter(QString::fromStdString(GeneratedFolder() + "skins.fbx"), &a));
  // The file's 23.976 rounds to 24 against the application's 30. A false answer therefore proves
  // that this file was read, although an importer for skins.fbx was still open.
  EXPECT_FALSE(FBXCheckFrameRate(QString::fromStdString(GeneratedFolder() + "rate_23_976.fbx"), table, &b));
  // The path asks for skins.fbx again, but the importer now waiting is the one from the check, so
  // the walk reports Joint and not Hips.
  FBXImporter* importer = CreateImporter(QString::fromStdString(GeneratedFolder() + "skins.fbx"), &b);
  ASSERT_NE(nullptr, importer);
  importer->EnumContents();
  EXPECT_NE(nullptr, b.Find("Joint"));
  EXPECT_EQ(nullptr, b.Find("Hips"));
  DeleteImporter();
}

// Calls into the library made while it is reading (as from an event processed during the read)
// are refused and change nothing.
TEST(ImporterLifecycle, CallsMadeDuringAReadAreRefused) {
  static int refused = 0;
  // Static storage lets the lambda count without a capture; the reset keeps the count right when
  // the test runs more than once in a process.
  refused = 0;
  RecordingCallback callback;
  callback.onProgress = [](RecordingCallback& self) {
    RecordingCallback other;
    // No file here runs at rate 1, so a check that really read rate_29_97.fbx would compare 30
    // with 1 and answer false. True can only mean that the call was refused.
    const SceneInfoInterface table = SceneTable(1);
    if (!CreateImporter(QString::fromStdString(GeneratedFolder() + "hierarchy.fbx"), &other)) ++refused;
    if (FBXCheckFrameRate(QString::fromStdString(GeneratedFolder() + "rate_29_97.fbx"), table, &other))
      ++refused;
    // These two return nothing to count. That they had no effect shows later, when the import
    // still delivers Hips and Body.
    DeleteImporter();
    KestruneDeinitialize();
    // The hook removes itself after one round, so later progress reports cannot raise the count
    // above 2.
    self.onProgress = nullptr;
    EXPECT_TRUE(other.log.empty() && other.progress.empty());
  };
  FBXImporter* importer = CreateImporter(QString::fromStdString(GeneratedFolder() + "skins.fbx"), &callback);
  ASSERT_NE(nullptr, importer);
  EXPECT_EQ(2, refused);
  // The import goes on as if nothing had been asked.
  importer->EnumContents();
  EXPECT_NE(nullptr, callback.Find("Hips"));
  EXPECT_NE(nullptr, callback.Find("Body"));
  DeleteImporter();
}

TEST(ImporterLifecycle, CallbacksCannotEndTheImporterUnderTheWalk) {
  RecordingCallback callback;
  FBXImporter* importer = CreateImporter(QString::fromStdString(GeneratedFolder() + "skins.fbx"), &callback);
  ASSERT_NE(nullptr, importer);
  // Set only after CreateImporter has returned, so these calls arrive during the walk and not
  // during the read.
  callback.onProgress = [](RecordingCallback&) {
    DeleteImporter();
    KestruneDeinitialize();
  };
  importer->EnumContents();
  callback.onProgress = nullptr;
  EXPECT_NE(nullptr, callback.Find("Body"));
  // The mesh handle is used after the walk, which works only if the scene behind it outlived the
  // calls made in the hook.
  EXPECT_EQ(GetSkinDeformerCount(callback.Find("Body")->mesh), 2);
  DeleteImporter();
}

TEST(ImporterLifecycle, DeinitializeEndsAnOpenImporter) {
  RecordingCallback callback;
  ASSERT_NE(nullptr, ImportAndWalk(GeneratedFolder() + "skins.fbx", callback));
  KestruneDeinitialize();
  KestruneDeinitialize();
  DeleteImporter();
  // A new import after it works from a fresh start.
  RecordingCallback again;
  ASSERT_NE(nullptr, ImportAndWalk(GeneratedFolder() + "skins.fbx", again));
  // The first callback's own records stay readable after the importer has ended; only their count
  // is used, not the handles they hold.
  EXPECT_EQ(callback.created.size(), again.created.size());
  DeleteImporter();
}

}  // namespace
