// Pairing of source and target objects by name: the keys names reduce to, the common prefix of a
// side, the user's own pairings with their families, the hierarchy check that takes a target from
// the most conflicted row, and the exact pairing of the animation exchange import.
#include "exchange/SloughToTarget.h"

#include "objectmodel/Dummy.h"
#include "scene/Scene.h"
#include "scene/tests/SceneTestSupport.h"
#include "tests/support/ActionTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using scenetest::SceneFixture;

// Drives CSloughToTargetMatching without showing it: names are parsed into a key, a number and a
// side, and lists of objects are paired through Initialize. Targets() runs parallel to the
// sources, with null for a source left without a partner, and Stock() holds the targets nobody
// took. A user pairing is set first and takes effect with the next MatchTargetWithSlough. The
// exact pairing is a static function that works on the caller's lists instead.
class NameMatchingTest : public SceneFixture {
 protected:
  // Without a parent the object hangs directly from the scene. The parent matters because pairs
  // are also checked against the hierarchy.
  CDataObject* Obj(const char* name, CDataObject* parent = nullptr) {
    return Make<CDummy>(name, parent ? parent : static_cast<CDataObject*>(_scene));
  }
};

TEST(NameKeysTest, NamesReduceToKeys) {
  // Only the last number leaves the key: Finger_2_3 gives finger2 and 3. A side word is found even
  // inside another word, so Bright becomes b on the right side, while the dot in Hand.L separates
  // nothing.
  const struct {
    const char* name;
    const char* key;
    // A number of -1 means none was found, while digits too many for an int give 0. Side 1 is left
    // and 2 is right; 0 means no side, which is also the answer when both occur.
    int number, side;
  } cases[] = {
      {"Arm_L", "arm", -1, 1},
      {"L_Arm", "arm", -1, 1},
      {"LeftArm", "arm", -1, 1},
      {"arm left", "arm", -1, 1},
      {"LEFT ARM", "arm", -1, 1},
      {"l_arm", "arm", -1, 1},
      {"Spine01", "spine", 1, 0},
      {"Spine1", "spine", 1, 0},
      {"Finger_2_3", "finger2", 3, 0},
      {"Hand.L", "hand.l", -1, 0},
      {"l2", "l", 2, 0},
      {"Left_Right_Arm", "arm", -1, 0},
      {"Bright", "b", -1, 2},
      {"Index_1_2_3", "index12", 3, 0},
      {"Arm_R_02", "arm", 2, 2},
      {"Spine007", "spine", 7, 0},
      {"Joint99999999999", "joint", 0, 0},
      {"", "", -1, 0},
      {"__--  ", "", -1, 0},
  };
  // Not initialized with objects, so no common prefix or user pairing changes the keys.
  CSloughToTargetMatching dialog;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ParsedNameInfo info = dialog.ParseNameSrc(QString::fromUtf8(c.name));
    EXPECT_EQ(info.name, QString::fromUtf8(c.key));
    EXPECT_EQ(info.number, c.number);
    EXPECT_EQ(info.side, c.side);
  }
}

TEST(NameKeysTest, ListHelpers) {
  QStringList list{QStringLiteral("upperleftarm"), QStringLiteral("arm"), QStringLiteral("left")};
  MapFindSubString(QStringLiteral("left"), list);
  // An entry holding the word is replaced by the word, then what stood before it and what stood
  // after it. An entry equal to the word stays single, with no empty pieces around it.
  EXPECT_EQ(list, (QStringList{"left", "upper", "arm", "arm", "left"}));
  QStringList split{QStringLiteral("__a__b_"), QStringLiteral("___")};
  MapSplit(QLatin1Char('_'), split);
  // Leading, trailing and doubled separators leave no empty pieces, and an entry made only of
  // separators vanishes.
  EXPECT_EQ(split, (QStringList{"a", "b"}));
  QString text = QStringLiteral("mixamorig:Hips");
  StringExtract(QStringLiteral("mixamorig:"), text);
  EXPECT_EQ(text, QStringLiteral("Hips"));
  StringExtract(QString(), text);
  EXPECT_EQ(text, QStringLiteral("Hips"));
  StringExtract(QStringLiteral("Hips"), text);
  EXPECT_TRUE(text.isEmpty());
}

TEST_F(NameMatchingTest, PrefixesOfEachSideAreIgnored) {
  CDataObject* a = Obj("mixamorig:Hips");
  CDataObject* b = Obj("mixamorig:Spine", a);
  CDataObject* t1 = Obj("Hips");
  CDataObject* t2 = Obj("Spine", t1);
  CSloughToTargetMatching dialog;
  // The targets are handed over child first, so the expected order below can only come from the
  // pairing.
  dialog.Initialize({a, b}, {t2, t1});
  EXPECT_EQ(dialog.SloughSubstring(), QStringLiteral("mixamorig:"));
  EXPECT_EQ(dialog.Targets(), (std::vector<CDataObject*>{t1, t2}));
  EXPECT_TRUE(dialog.Stock().empty());
  EXPECT_TRUE(dialog.Conflicts().empty());
}

TEST_F(NameMatchingTest, AUserPairingAcrossSidesFoldsTheSidesIntoTheKeys) {
  CDataObject* lArm = Obj("L_Arm");
  CDataObject* rArm = Obj("R_Arm");
  CDataObject* leftArm = Obj("LeftArm");
  CDataObject* rightArm = Obj("RightArm");
  CSloughToTargetMatching dialog;
  dialog.Initialize({lArm, rArm}, {leftArm, rightArm});
  // Before the user steps in, the sides decide: left goes to left and right to right.
  ASSERT_EQ(dialog.Targets(), (std::vector<CDataObject*>{leftArm, rightArm}));

  dialog.SetUserDefinedMapping(0, rightArm);
  dialog.MatchTargetWithSlough();
  // The user's choice takes RightArm away from the second row. That row is not given LeftArm in
  // exchange; it stays empty and LeftArm goes back to the stock.
  EXPECT_EQ(dialog.Targets(), (std::vector<CDataObject*>{rightArm, nullptr}));
  EXPECT_EQ(dialog.Stock(), (std::vector<CDataObject*>{leftArm}));
  // The side has become a digit at the end of the key, 1 for left and 2 for right, and is no
  // longer reported apart. The alias below then ties arm1 to arm2.
  const struct {
    const char* name;
    const char* key;
  } keys[] = {{"L_Arm", "arm1"}, {"LeftArm", "arm1"}, {"R_Arm", "arm2"}, {"RightArm", "arm2"}};
  for (const auto& k : keys) {
    SCOPED_TRACE(k.name);
    const ParsedNameInfo info = dialog.ParseNameTgt(QString::fromUtf8(k.name));
    EXPECT_EQ(info.name, QString::fromUtf8(k.key));
    EXPECT_EQ(info.side, 0);
  }
  EXPECT_EQ(dialog.Aliases().at(QStringLiteral("arm1")), QStringLiteral("arm2"));
  // The pairing holds in every later pass, and the target is chosen for that source only.
  dialog.MatchTargetWithSlough();
  EXPECT_EQ(dialog.Targets()[0], rightArm);
}

TEST_F(NameMatchingTest, TheMostConflictedRowLosesItsTarget) {
  // Sources hip > spine > chest > neck; the target neck sits above the target hip.
  CDataObject* hip = Obj("hip");
  CDataObject* spine = Obj("spine", hip);
  CDataObject* chest = Obj("chest", spine);
  CDataObject* neck = Obj("neck", chest);
  CDataObject* tNeck = Obj("Neck");
  CDataObject* tHip = Obj("Hip", tNeck);
  CDataObject* tSpine = Obj("Spine", tHip);
  CDataObject* tChest = Obj("Chest", tSpine);
  CSloughToTargetMatching dialog;
  dialog.Initialize({hip, spine, chest, neck}, {tHip, tSpine, tChest, tNeck});
  // The neck pair contradicts three rows, while hip, spine and chest each contradict only the
  // neck. Taking the neck's target therefore settles all the conflicts at once and keeps three
  // pairs.
  EXPECT_EQ(dialog.Targets(), (std::vector<CDataObject*>{tHip, tSpine, tChest, nullptr}));
  EXPECT_EQ(dialog.Stock(), (std::vector<CDataObject*>{tNeck}));
  EXPECT_TRUE(dialog.Conflicts().empty());
  for (unsigned row = 0; row < 4; ++row) EXPECT_TRUE(dialog.IsMatchAccepted(row)) << row;
}

TEST_F(NameMatchingTest, ExactPairingTakesTheFirstOfTheSameNameAndClass) {
  CDataObject* hips = Obj("Hips");
  CDataObject* spine = Obj("Spine");
  // Listed before the other targets but spelled in lower case, so it shows that this pairing,
  // unlike the one by keys, minds the case.
  CDataObject* lower = Obj("hips");
  CDataObject* parentA = Obj("A");
  CDataObject* parentB = Obj("B");
  CDataObject* first = Obj("Hips", parentA);
  CDataObject* second = Obj("Hips", parentB);
  CDataObject* otherClass = Make<CActionTestNode>("Spine", _scene);
  std::vector<CDataObject*> sources{hips, spine};
  std::vector<CDataObject*> targets{lower, first, second, otherClass};
  std::vector<CDataObject*> matches;
  // Fills matches in the order of the sources and removes each target it uses from the caller's
  // list. Spine stays without a partner, as its only namesake is of another class.
  CSloughToTargetMatching::POAN_MatchTargetWithSlough(sources, matches, targets);
  EXPECT_EQ(matches, (std::vector<CDataObject*>{first, nullptr}));
  EXPECT_EQ(targets, (std::vector<CDataObject*>{lower, second, otherClass}));
}

}  // namespace
