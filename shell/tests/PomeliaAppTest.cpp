// The decisions of the application object that need no running application: which command-line
// entry is opened, which hand-overs are accepted, the splash pictures per scale level and the
// modifier test. Start-up, hand-over and shutdown themselves run in the program tests.
#include "shell/PomeliaApp.h"

#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>

namespace {

// The index counts the program path as 0, and -1 means no match. With a.txt, scene.pom and
// model.fbx after the path the answer is 2: a.txt is passed over, and scene.pom comes before
// model.fbx.
TEST(PomeliaApp, TheFirstPomOrFbxArgumentIsOpened) {
  struct Case {
    QStringList arguments;
    int index;
  };
  const Case cases[] = {
      {{"/bin/pomelia"}, -1},
      {{"/bin/pomelia", "a.txt", "scene.pom", "model.fbx"}, 2},
      {{"/bin/pomelia", "model.fbx", "scene.pom"}, 1},
      {{"/bin/pomelia", "model.FBX"}, 1},  // suffixes compare in any case
      {{"/bin/pomelia", "Scene.Pom"}, 1},
      {{"/bin/pomelia", "model.obj", "notes"}, -1},
      {{"/bin/pomelia", "archive.pom.zip"}, -1},
      {{"/bin/pomelia", "/folder.pom/file"}, -1},
      {{"/tools/scene.pom"}, -1},  // the program path is not a document
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.join(" ").toStdString());
    EXPECT_EQ(PomeliaApp::FindCommandLineFile(c.arguments), c.index);
  }
}

TEST(PomeliaApp, OnlyExistingModelFilesAreTakenFromAHandOver) {
  const QString folder = pomtest::MakeTempFolder("handover");
  // The files stay empty: acceptance rests on the suffix and on the file being there, not on its
  // content.
  for (const char* name : {"scene.pom", "Model.OBJ", "notes.txt"}) {
    QFile file(folder + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  struct Case {
    QString path;
    bool openable;
  };
  // Neither condition is enough alone: notes.txt exists but has the wrong suffix, while
  // missing.pom has a right suffix but no file.
  const Case cases[] = {
      {folder + "scene.pom", true},
      {folder + "Model.OBJ", true},
      {folder + "notes.txt", false},
      {folder + "missing.pom", false},
      {folder, false},
      {"", false},
      {"--help", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    EXPECT_EQ(PomeliaApp::IsOpenableHandOver(c.path), c.openable);
  }
}

TEST(PomeliaApp, SplashPicturesFollowTheResourceScaleLevel) {
  struct Case {
    int level;
    const char* base;
    const char* lighted;
  };
  // Levels on both sides of the range 0 to 2 have no pictures and give empty names.
  const Case cases[] = {{0, "SplashScreen.png", "SplashScreenLighted.png"},
                        {1, "SplashScreen_Scale15.png", "SplashScreenLighted_Scale15.png"},
                        {2, "SplashScreen_Scale2.png", "SplashScreenLighted_Scale2.png"},
                        {3, "", ""},
                        {-1, "", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    // Filled beforehand so that levels 3 and -1 prove both names are cleared; with empty strings,
    // a call that left them untouched would pass too.
    QString base = "x", lighted = "y";
    PomeliaApp::SplashPictures(c.level, base, lighted);
    EXPECT_EQ(base, c.base);
    EXPECT_EQ(lighted, c.lighted);
  }
}

TEST(PomeliaApp, KeyStateIsMinusOneWhenEveryModifierOfTheMaskIsHeld) {
  const int shift = Qt::ShiftModifier, control = Qt::ControlModifier, alt = Qt::AltModifier;
  struct Case {
    int mask, held;
    int16_t state;
  };
  // An empty mask asks that no modifier be held, so shift alone turns its answer to 1. A mask of
  // several needs them all: shift and control with only shift held gives 1, and adding control and
  // alt gives -1.
  const Case cases[] = {
      {0, 0, -1},
      {0, shift, 1},
      {0, int(Qt::KeypadModifier), -1},  // not a held key
      {shift, shift, -1},
      {shift, shift | control, -1},  // other modifiers are allowed
      {shift, control, 1},
      {shift | control, shift, 1},
      {shift | control, shift | control | alt, -1},
      {alt, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mask << " " << c.held);
    const int16_t state = KeyStateFor(c.mask, c.held);
    EXPECT_EQ(state, c.state);
    // As a 16-bit value -1 has every bit set, so the mask 0x8000 finds bit 15; 1 has only bit 0
    // set and gives zero.
    EXPECT_EQ((state & 0x8000) != 0, c.state == -1) << "callers test bit 15";
  }
}

}  // namespace
