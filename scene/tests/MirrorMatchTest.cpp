/*
 * Checks how names are recognised as left, right, up or down and how the mirrored name is formed.
 * Comma-separated lists of "left|right" entries are turned into pairs of expressions and
 * replacement texts, and a match object applies them to names. Its answers are compared with a
 * hand-written table and with a Python script that follows the same rules through re.fullmatch.
 * The remaining tests cover the preferences node that stores the lists: its registration, its
 * defaults, and the reset of the lists when a document of an older version is loaded.
 */
#include "app/preferences/Preferences.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/DataObjectRegBase.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/FileStream.h"
#include "scene/MirrorMatch.h"
#include "scene/MirrorPreferences.h"
#include "tests/support/FileVersion.h"
#include "tests/support/TestHome.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <vector>

// Readable texts in failure messages.
static void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace {

class MirrorMatchTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { CDataObjectContentRegManager::FinalizeAll(); }

  // Builds the match from the default lists in the order suffix, prefix, the two pattern lists,
  // then up/down. All five are texts, so a swapped pair would compile and only change the rules.
  static CMirrorMatch Defaults() {
    return CMirrorPreferences::BuildMirrorMatch(
        CMirrorPreferences::DefaultSuffixList, CMirrorPreferences::DefaultPrefixList,
        CMirrorPreferences::DefaultPatternList, CMirrorPreferences::DefaultPatternList2,
        CMirrorPreferences::DefaultPrefixListUpDown);
  }
};

TEST_F(MirrorMatchTest, NodeRegistrationAndDefaults) {
  const auto& registrations = CPreferences::GetRegistrations();
  // The lookup allows no tolerance, so the node must be registered under exactly the value of
  // 4.3f.
  const auto found = registrations.find(4.3f);
  ASSERT_NE(found, registrations.end());
  EXPECT_EQ(found->second->GetDataObjectReg(), CMirrorPreferences::ClassReg());
  EXPECT_EQ(CMirrorPreferences::ClassReg()->GetDisplayName(), QString("MirrorPreferences"));

  CMirrorPreferences* node = CMirrorPreferences::Create_();
  EXPECT_EQ(node->GetLabel().GetId(), 420u);
  EXPECT_EQ(QString(node->GetLabel()), QString("Mirror preferences"));
  // Pairs each member with the length of its default text, which notices an edited list without
  // repeating it here.
  const struct {
    const CMemberStructAtom<QString>& member;
    int length;
  } members[] = {{CMirrorPreferences::__SuffixList, 27},
                 {CMirrorPreferences::__PrefixList, 27},
                 {CMirrorPreferences::__PatternList, 21},
                 {CMirrorPreferences::__PatternList2, 79},
                 {CMirrorPreferences::__PrefixListUpDown, 11}};
  for (const auto& m : members) {
    SCOPED_TRACE(m.member.GetName().toStdString());
    EXPECT_EQ(m.member.Value(node).size(), m.length);
  }
  // The raw string keeps each backslash as one character: two entries of 5, two of 7 and three
  // commas make the 27 checked above.
  EXPECT_EQ(CMirrorPreferences::__SuffixList.Value(node), QString(R"(_L|_R,_l|_r,\.L|\.R,\.l|\.r)"));
  // This node was given no parent, so the test destroys it itself.
  node->Destroy();
}

TEST_F(MirrorMatchTest, DefaultRules) {
  struct Case {
    const char* name;
    bool left, right, up, down;
    const char* mirrored;
    // 1 when a left rule renamed the name, 2 when a right rule did, and 0 when neither matched and
    // the name stayed as it was.
    unsigned char side;
  };
  // In "LeftArm_Left" the last "Left" is replaced: the first group of ^(.*)Left(.*)$ is greedy and
  // takes "LeftArm_", leaving the second group empty. The rules are case-sensitive, so "_L"
  // becomes "_R" and "_l" becomes "_r", whatever the case of the rest.
  const Case cases[] = {
      {"Arm_L", true, false, false, false, "Arm_R", 1},
      {"R_Hand", false, true, false, false, "L_Hand", 2},
      {"Spine", false, false, false, false, "Spine", 0},
      {"Hand.L", true, false, false, false, "Hand.R", 1},
      {"HandXL", false, false, false, false, "HandXL", 0},  // the dot is literal
      {"LeftArm_Left", true, false, false, false, "LeftArm_Right", 1},
      {"Arm_L_Twist", true, false, false, false, "Arm_R_Twist", 1},
      {"L_Arm_R", true, true, false, false, "R_Arm_R", 1},  // every left rule before any right one
      {"leg_l", true, false, false, false, "leg_r", 1},
      {"arm_L", true, false, false, false, "arm_R", 1},
      {"ARM_l", true, false, false, false, "ARM_r", 1},
      {"Arm_l.001", true, false, false, false, "Arm_r.001", 1},
      {"Foot.r_Toe", false, true, false, false, "Foot.l_Toe", 2},
      {"U_Lip", false, false, true, false, "U_Lip", 0},
      {"D_Lip", false, false, false, true, "D_Lip", 0},
      {"Arm_L\n", false, false, false, false, "Arm_L\n", 0},  // the whole name must match
      {"", false, false, false, false, "", 0},
      // A name's own "%1" or "%2" is kept literally.
      {"%2Hand_L", true, false, false, true, "%2Hand_R", 1},  // "d_" anywhere is a down name
      {"Arm%1_L", true, false, false, false, "Arm%1_R", 1},
      {"L_%1%2", true, false, false, false, "R_%1%2", 1},
      {"Os\xF0\x9F\xA6\xB4.R", false, true, false, false, "Os\xF0\x9F\xA6\xB4.L", 2},
  };
  const CMirrorMatch match = Defaults();
  EXPECT_EQ(match.GetLeftRightPairs().size(), 4u + 4u + 2u + 8u);
  EXPECT_EQ(match.GetUpDownPairs().size(), 2u);
  // The 18 left/right pairs and the 2 up/down pairs each have a replacement. The up/down ones do
  // not rename anything, as the U_Lip and D_Lip rows show.
  EXPECT_EQ(match.GetReplacements().size(), 20u);
  for (const Case& c : cases) {
    const QString name = QString::fromUtf8(c.name);
    SCOPED_TRACE(name.toStdString());
    EXPECT_EQ(match.IsLeft(name), c.left);
    EXPECT_EQ(match.IsRight(name), c.right);
    EXPECT_EQ(match.IsUp(name), c.up);
    EXPECT_EQ(match.IsDown(name), c.down);
    // GetSymmetricalName rewrites its argument in place, so it works on a copy and the original
    // stays available for the second call.
    QString mirrored = name;
    // 99 is not a valid result, so a call that failed to write the side would be noticed even
    // where 0 is expected.
    unsigned char side = 99;
    EXPECT_EQ(match.GetSymmetricalName(mirrored, &side), c.side != 0);
    EXPECT_EQ(mirrored, QString::fromUtf8(c.mirrored));
    EXPECT_EQ(side, c.side);
    QString again = name;
    match.GetSymmetricalName(again, nullptr);  // side may be null
    EXPECT_EQ(again, mirrored);
  }
}

TEST_F(MirrorMatchTest, ListsAreCutAtTheFirstEntryWithoutOneBar) {
  struct Case {
    const char* list;
    std::vector<std::pair<QString, QString>> expressions;
  };
  // An entry counts only if splitting at the bar gives exactly two texts. "_X" and the empty entry
  // give one and "a|b|c" gives three, so the list ends there and the valid "_l|_r" behind it is
  // lost. A lone "|" gives two empty texts and is accepted, producing expressions that match any
  // name on one line.
  const Case cases[] = {
      {"_L|_R,_X,_l|_r", {{"^(.*)_L()$", "^(.*)_R()$"}}},
      {"_L|_R,a|b|c,_l|_r", {{"^(.*)_L()$", "^(.*)_R()$"}}},
      {"_L|_R,,_l|_r", {{"^(.*)_L()$", "^(.*)_R()$"}}},
      {"", {}},
      {"|", {{"^(.*)()$", "^(.*)()$"}}},
      {R"(\.L|\.R)", {{R"(^(.*)\.L()$)", R"(^(.*)\.R()$)"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    CMirrorMatch::Pairs expressions, replacements;
    // The list is split here, and the function passed last builds the expressions for each entry,
    // so the cutting rule does not depend on the kind of list.
    CMirrorPreferences::ModularProcessPattern(QString(c.list), expressions, replacements,
                                              &CMirrorPreferences::ProcessSuffix);
    EXPECT_EQ(expressions, c.expressions);
    EXPECT_EQ(replacements.size(), expressions.size());
  }
  CMirrorMatch::Pairs expressions, replacements;
  // Both calls append to the same two vectors, so the order of calls becomes the order of the
  // rules.
  CMirrorPreferences::ProcessPrefix(R"(L\.)", "R_", expressions, replacements);
  CMirrorPreferences::ProcessPattern("Left", "Right", expressions, replacements);
  EXPECT_EQ(expressions,
            (CMirrorMatch::Pairs{{R"(^()L\.(.*)$)", "^()R_(.*)$"}, {"^(.*)Left(.*)$", "^(.*)Right(.*)$"}}));
  // The backslash in "L\." is needed in the expression, where it makes the dot literal, but is
  // dropped from the replacement, which is plain text. The empty group in prefix and suffix
  // expressions gives them two groups like the pattern ones, so %1 and %2 have a counterpart in
  // all of them.
  EXPECT_EQ(replacements, (CMirrorMatch::Pairs{{"%1L.%2", "%1R_%2"}, {"%1Left%2", "%1Right%2"}}));
}

// The same lists and names through Python's re.fullmatch: the expressions are built from the lists
// by the script itself, as the rules describe them.
const char* const kPythonRules = R"PY(
import json, re, sys
data = json.load(open(sys.argv[1], encoding='utf-8'))
def process(lst, pattern, pairs, repl):
    for entry in lst.split(','):
        texts = entry.split('|')
        if len(texts) != 2:
            return
        pairs.append(tuple(pattern.replace('%1', t) for t in texts))
        repl.append(tuple(t.replace('\\', '') for t in texts))
results = []
for rules in data['rules']:
    lr, ud, repl = [], [], []
    for lst, pattern in zip(rules[:4], ['^(.*)%1()$', '^()%1(.*)$', '^(.*)%1(.*)$', '^(.*)%1(.*)$']):
        process(lst, pattern, lr, repl)
    process(rules[4], '^(.*)%1(.*)$', ud, [])
    def any_match(exprs, name):
        return any(re.fullmatch(e, name) for e in exprs)
    out = []
    for name in data['names']:
        mirrored, side = name, 0
        for exprs, index, s in (([p[0] for p in lr], 1, 1), ([p[1] for p in lr], 0, 2)):
            for i, e in enumerate(exprs):
                m = re.fullmatch(e, name)
                if m:
                    mirrored, side = (m.group(1) or '') + repl[i][index] + (m.group(2) or ''), s
                    break
            if side:
                break
        out.append([any_match([p[0] for p in lr], name), any_match([p[1] for p in lr], name),
                    any_match([p[0] for p in ud], name), any_match([p[1] for p in ud], name), mirrored, side])
    results.append(out)
json.dump(results, open(sys.argv[2], 'w', encoding='utf-8'), ensure_ascii=False)
)PY";

TEST_F(MirrorMatchTest, AgreesWithPythonFullmatch) {
  const QStringList defaults{CMirrorPreferences::DefaultSuffixList, CMirrorPreferences::DefaultPrefixList,
                             CMirrorPreferences::DefaultPatternList, CMirrorPreferences::DefaultPatternList2,
                             CMirrorPreferences::DefaultPrefixListUpDown};
  // These lists bring in escaped brackets, other words and a rule with a group of its own. For
  // "Arm_L_R_" the rule _(L)_ makes the second group "L" and not the rest of the name, so the
  // script's answer is "Arm_(R)_L", and the C++ side must agree.
  const QStringList custom{R"(Lft|Rgt,_\[L\]|_\[R\])", R"(Gauche|Droite,g-|d-)", "Links|Rechts",
                           R"(_(L)_|_(R)_)", "Top|Bottom,Up|Down"};
  // The names cover both rule sets and include an empty name, a trailing newline, literal %1 and
  // %2, and a character outside the basic Unicode plane, which takes two QChars in a QString.
  const QStringList names{
      "Arm_L",       "Arm_R",       "arm_l",      "arm_r",        "L_Hand",    "R_Hand",
      "l_hand",      "r_hand",      "Hand.L",     "Hand.R",       "HandXL",    "L.Eye",
      "R.Eye",       "LeftArm",     "RightArm",   "LeftArm_Left", "rightleg",  "Arm_L_Twist",
      "Arm_R_Twist", "Arm.L.Twist", "Arm_L.end",  "Arm.R_end",    "L_Arm_R",   "R_Arm_L",
      "U_Lip",       "D_Lip",       "u_lip",      "Spine",        "",          "_L",
      "L_",          "Arm_L\n",     "%2Hand_L",   "Arm%1_L",      "L_%1%2",    "Os\xF0\x9F\xA6\xB4.R",
      "Knee_[L]",    "KneeLft",     "GaucheMain", "g-pied",       "BeinLinks", "Arm_L_R_",
      "TopLip",      "UpperUp",     "Links_Links"};
  const QString folder = pomtest::MakeTempFolder("mirror-python");
  QJsonObject input;
  // Rules and names travel in a JSON file, so newlines, backslashes and non-ASCII text reach the
  // script unchanged. The order of the two rule sets must match ruleSets below.
  input["rules"] = QJsonArray{QJsonArray::fromStringList(defaults), QJsonArray::fromStringList(custom)};
  input["names"] = QJsonArray::fromStringList(names);
  {
    // The enclosing block ends the file's life, which flushes and closes it before the script
    // opens it.
    QFile file(folder + "input.json");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(input).toJson());
  }
  const QString python = QStringLiteral("/usr/bin/python3");
  // A missing interpreter fails the test and does not skip it, so the comparison cannot drop out
  // unnoticed.
  ASSERT_TRUE(QFileInfo(python).isExecutable()) << "Debian's python3 is missing (Debian package \"python3\")";
  QProcess process;
  process.start(python, {"-c", kPythonRules, folder + "input.json", folder + "output.json"});
  // Waits up to two minutes. The call also returns false if the process could not be started.
  ASSERT_TRUE(process.waitForFinished(120000));
  ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  QFile outputFile(folder + "output.json");
  ASSERT_TRUE(outputFile.open(QIODevice::ReadOnly));
  const QJsonArray results = QJsonDocument::fromJson(outputFile.readAll()).array();
  ASSERT_EQ(results.size(), 2);

  const QStringList* ruleSets[] = {&defaults, &custom};
  for (int r = 0; r < 2; ++r) {
    const QStringList& rules = *ruleSets[r];
    const CMirrorMatch match =
        CMirrorPreferences::BuildMirrorMatch(rules[0], rules[1], rules[2], rules[3], rules[4]);
    const QJsonArray expected = results[r].toArray();
    // The script gives one entry per name in the same order, so equal sizes are what makes the
    // shared index valid.
    ASSERT_EQ(expected.size(), names.size());
    for (int i = 0; i < names.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "rules " << r << ", name \"" << names[i].toStdString() << "\"");
      // The entry holds, in this order, left, right, up, down, the mirrored name and the side.
      const QJsonArray e = expected[i].toArray();
      EXPECT_EQ(match.IsLeft(names[i]), e[0].toBool());
      EXPECT_EQ(match.IsRight(names[i]), e[1].toBool());
      EXPECT_EQ(match.IsUp(names[i]), e[2].toBool());
      EXPECT_EQ(match.IsDown(names[i]), e[3].toBool());
      QString mirrored = names[i];
      unsigned char side = 0;
      match.GetSymmetricalName(mirrored, &side);
      EXPECT_EQ(mirrored, e[4].toString());
      EXPECT_EQ(side, e[5].toInt());
    }
  }
}

// Writes a preferences document holding one mirror node with non-default lists, stamped with the
// given version, and loads it back.
void CheckUpgrade(short year, short package, short minor, short wip, bool reset) {
  SCOPED_TRACE(testing::Message() << year << "." << package << "." << minor << "." << wip);
  const QString path = pomtest::MakeTempFolder("mirror-prefs") + "preferences.pom";
  {
    CFileObject* document = CFileObject::Create_();
    document->SetUndoSuspended(true);
    CMirrorPreferences* node = CMirrorPreferences::Create_();
    node->SetParent(document);
    // The stored texts differ from the defaults, so a kept list and a reset one can be told apart.
    // The empty PatternList2 also shows that an empty list is kept as empty by a current document.
    SetMemberValue(node, CMirrorPreferences::__SuffixList, QString("_Lf|_Rt"));
    SetMemberValue(node, CMirrorPreferences::__PrefixList, QString("Lf_|Rt_"));
    SetMemberValue(node, CMirrorPreferences::__PatternList, QString("Gauche|Droite"));
    SetMemberValue(node, CMirrorPreferences::__PatternList2, QString(""));
    SetMemberValue(node, CMirrorPreferences::__PrefixListUpDown, QString("Up_|Dn_"));
    // A failed ASSERT leaves only this helper; the test that called it goes on with its next
    // version.
    ASSERT_TRUE(document->Save(path, nullptr, false, false));
    document->Destroy();
  }
  // Saving writes its own version, so the stamp has to be changed after Save and before the file
  // is opened for loading.
  pomtest::SetFileVersion(path, year, package, minor, wip);
  CFileObject* document = CFileObject::Create_();
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  {
    CFileStream stream(&file, false, false);
    document->Load(stream, nullptr);
  }
  // The lists are read only after both Load and this notification, so the check holds whichever of
  // the two steps resets them.
  document->NotifyFileLoaded();
  CMirrorPreferences* node = nullptr;
  // The loop keeps the result for the last child, which is enough because the document was saved
  // with a single node.
  for (CDataObject* child : document->GetChildren()) node = dynamic_cast<CMirrorPreferences*>(child);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(CMirrorPreferences::__SuffixList.Value(node),
            reset ? CMirrorPreferences::DefaultSuffixList : QString("_Lf|_Rt"));
  EXPECT_EQ(CMirrorPreferences::__PrefixList.Value(node),
            reset ? CMirrorPreferences::DefaultPrefixList : QString("Lf_|Rt_"));
  EXPECT_EQ(CMirrorPreferences::__PatternList.Value(node),
            reset ? CMirrorPreferences::DefaultPatternList : QString("Gauche|Droite"));
  EXPECT_EQ(CMirrorPreferences::__PatternList2.Value(node),
            reset ? CMirrorPreferences::DefaultPatternList2 : QString());
  EXPECT_EQ(CMirrorPreferences::__PrefixListUpDown.Value(node),
            reset ? CMirrorPreferences::DefaultPrefixListUpDown : QString("Up_|Dn_"));
  // The node's rules follow its lists.
  QString name = reset ? "Arm_L" : "Arm_Lf";
  // "Arm_L" matches none of the stored texts, so in the reset case the rename works only through
  // the restored defaults. In the other case the stored entry "_Lf|_Rt" turns "Arm_Lf" into
  // "Arm_Rt".
  EXPECT_TRUE(node->BuildMirrorMatch().GetSymmetricalName(name, nullptr));
  EXPECT_EQ(name, reset ? QString("Arm_R") : QString("Arm_Rt"));
  document->Destroy();
}

TEST_F(MirrorMatchTest, PreferencesBefore20_3_6_1GetTheDefaultsBack) {
  CheckUpgrade(20, 3, 6, 0, true);
  CheckUpgrade(19, 9, 9, 9, true);
  CheckUpgrade(20, 3, 6, 1, false);
  CheckUpgrade(20, 3, 13, 0, false);
}

}  // namespace
