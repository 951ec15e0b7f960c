// Multi-rename: the number patterns, search and replace, prefixes and suffixes on scene objects in
// hierarchy order, the refusal of unsafe names and of replayed lines naming lost objects, the
// window's choice of what to rename, and the Unicode decimal digits of number patterns against
// Python's unicodedata (reference/decimal_digits_reference.py, Debian's python3).

#include "animeditors/MultiRename.h"
#include "animeditors/tests/StackCommandsFixture.h"
#include "app/actions/ParamListString.h"
#include "app/actions/ParamListText.h"
#include "ui/controls/RenderStringEdit.h"
#include "ui/core/ControlHost.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/dialogs/RenameDialog.h"

#include <QFileInfo>
#include <QProcess>

#include <memory>
#include <set>
#include <sstream>

namespace {

using namespace stackcommandstest;

class MultiRenameTest : public StackCommandsFixture {
 protected:
  void TearDown() override {
    _host.reset();
    StackCommandsFixture::TearDown();
  }
  // Renames `objects` as the window's button does; returns the log lines it left.
  std::vector<QString> Rename(std::vector<CDataObject*> objects, const QString& search,
                              const QString& replace, const QString& prefix, const QString& suffix,
                              const QString& pattern) {
    CUserActionManager* manager = CUserActionManager::Get();
    const size_t before = manager->GetLogLines().size();
    Run(CActionMultiRename::ActionInfo,
        CParamList(6, new CParameterDirect<std::vector<CDataObject*>*>(&objects),
                   new CParameterDirect<QString>(search), new CParameterDirect<QString>(replace),
                   new CParameterDirect<QString>(prefix), new CParameterDirect<QString>(suffix),
                   new CParameterDirect<QString>(pattern)));
    return std::vector<QString>(manager->GetLogLines().begin() + static_cast<long>(before),
                                manager->GetLogLines().end());
  }
  // `count` joints named "a", "b", "c"... under a new holder joint of the character.
  std::vector<CDataObject*> Joints(unsigned count) {
    CJoint* holder = Joint("Holder", _character, Vec3f(0.f));
    std::vector<CDataObject*> joints;
    for (unsigned i = 0; i < count; ++i) {
      const QByteArray name(1, char('a' + i));
      joints.push_back(Joint(name.constData(), holder, Vec3f(float(i), 0.f, 0.f)));
    }
    Finalize("Joints");
    return joints;
  }
  static QStringList Names(const std::vector<CDataObject*>& objects) {
    QStringList names;
    for (const CDataObject* object : objects) names << object->GetName().GetName();
    return names;
  }
  static size_t WarningCount() {
    CLogProgressManager* log = CLogProgressManager::Get();
    log->Flush();
    const std::vector<int>& modes = log->GetModes();
    return static_cast<size_t>(std::count(modes.begin(), modes.end(), int(CLogProgressManager::LogWarning)));
  }

  std::unique_ptr<CControlHost> _host;
};

TEST(MultiRenameNames, NumberPatternsCountFromOneWithAMinimumWidth) {
  struct Case {
    const char* pattern;
    unsigned counter;
    const char* text;
  };
  const Case cases[] = {
      {"_01", 1, "_01"}, {"_01", 3, "_03"}, {"_5", 2, "_2"},     {"k", 3, "k3"},        {"a2b", 1, "a1b"},
      {"a2b", 3, "a3b"}, {"_0", 10, "_10"}, {"_000", 7, "_007"}, {"x12y3", 4, "x04y3"}, {"9", 12, "12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    const multirename::NumberPattern split = multirename::SplitPattern(QString::fromLatin1(c.pattern));
    EXPECT_EQ(multirename::NumberText(split, c.counter), QString::fromLatin1(c.text));
  }
  // Other scripts' digits count as digits; a digit outside the basic plane is one character.
  const multirename::NumberPattern arabic = multirename::SplitPattern(QStringLiteral("n\u0663\u0664-"));
  EXPECT_EQ(arabic.lead, QStringLiteral("n"));
  EXPECT_EQ(arabic.digits, 2);
  EXPECT_EQ(arabic.tail, QStringLiteral("-"));
  const multirename::NumberPattern wide = multirename::SplitPattern(QString::fromUcs4(U"v\U0001D7D8w"));
  EXPECT_EQ(wide.lead, QStringLiteral("v"));
  EXPECT_EQ(wide.digits, 1);
  EXPECT_EQ(wide.tail, QStringLiteral("w"));
  // Roman numerals and superscripts are numbers but not decimal digits.
  EXPECT_EQ(multirename::SplitPattern(QStringLiteral("\u2163\u00B2")).digits, 0);
}

TEST(MultiRenameNames, DecimalDigitsAgreeWithPythonUnicodedata) {
  const QString python = QStringLiteral("/usr/bin/python3");
  ASSERT_TRUE(QFileInfo(python).isExecutable()) << "Debian's python3 is missing (Debian package \"python3\")";
  QProcess process;
  process.start(python,
                {QStringLiteral(POM_SOURCE_DIR "/animeditors/tests/reference/decimal_digits_reference.py")});
  ASSERT_TRUE(process.waitForFinished(-1));
  ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  std::istringstream lines(process.readAllStandardOutput().toStdString());
  std::string line;
  std::set<uint> digits;
  while (std::getline(lines, line)) {
    if (line.rfind("unidata", 0) == 0) continue;
    digits.insert(static_cast<uint>(std::stoul(line.substr(0, line.find(' ')), nullptr, 16)));
  }
  ASSERT_GT(digits.size(), 600u);
  // Code points that Qt's Unicode tables do not assign yet (newer scripts) are left out.
  size_t compared = 0;
  for (uint c = 0; c < 0x110000; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    if (QChar::category(c) == QChar::Other_NotAssigned) continue;
    const bool python3 = digits.count(c) != 0;
    EXPECT_EQ(multirename::IsDecimalDigit(c), python3) << std::hex << c;
    compared += python3 ? 1 : 0;
  }
  EXPECT_GT(compared, 600u);
}

TEST_F(MultiRenameTest, PatternsOnThreeObjectsInHierarchyOrder) {
  struct Case {
    const char* pattern;
    QStringList names;
  };
  const Case cases[] = {
      {"_01", {"a_01", "b_02", "c_03"}},
      {"_5", {"a_1", "b_2", "c_3"}},
      {"k", {"ak1", "bk2", "ck3"}},
      {"a2b", {"aa1b", "ba2b", "ca3b"}},
  };
  const std::vector<CDataObject*> joints = Joints(3);
  const QStringList original = Names(joints);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    // Listed backwards and twice: the hierarchy gives the order, each object is renamed once.
    const std::vector<QString> lines =
        Rename({joints[2], joints[0], joints[1], joints[0]}, {}, {}, {}, {}, QString::fromLatin1(c.pattern));
    EXPECT_EQ(Names(joints), c.names);
    EXPECT_EQ(lines.size(), 1u);
    UndoLast();
    EXPECT_EQ(Names(joints), original);
  }
}

TEST_F(MultiRenameTest, SearchReplacePrefixSuffixAndUniqueNames) {
  const std::vector<CDataObject*> ten = Joints(10);
  Rename(ten, {}, {}, {}, {}, QStringLiteral("_0"));
  EXPECT_EQ(ten.back()->GetName().GetName(), QStringLiteral("j_10"));
  EXPECT_EQ(ten.front()->GetName().GetName(), QStringLiteral("a_1"));

  CJoint* arm = Joint("L_arm_L_1", _character, Vec3f(0.f));
  CJoint* other = Joint("L_arm", _character, Vec3f(0.f));
  Finalize("Arms");
  struct Case {
    CDataObject* object;
    const char *search, *replace, *prefix, *suffix, *pattern;
    const char* name;
  };
  const Case cases[] = {
      {arm, "L_", "R_", "", "", "", "R_arm_R_1"},
      // Case-sensitive: "l_" is not in "L_arm", but prefix, number and suffix still come.
      {other, "l_", "R_", "pre_", "_end", "_1", "pre_L_arm_1_end"},
      // An empty search with a replacement replaces the whole name.
      {other, "", "Bone", "", "", "_1", "Bone_1"},
      {other, "", "", "", "", "", "L_arm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString before = c.object->GetName().GetName();
    Rename({c.object}, QString::fromLatin1(c.search), QString::fromLatin1(c.replace),
           QString::fromLatin1(c.prefix), QString::fromLatin1(c.suffix), QString::fromLatin1(c.pattern));
    EXPECT_EQ(c.object->GetName().GetName(), QString::fromLatin1(c.name));
    if (c.object->GetName().GetName() != before) UndoLast();
  }
  // Three objects renamed Bone_1 to Bone_3; two siblings given one name end up unique.
  const std::vector<CDataObject*> three = Joints(3);
  Rename(three, {}, QStringLiteral("Bone"), {}, {}, QStringLiteral("_1"));
  EXPECT_EQ(Names(three), (QStringList{"Bone_1", "Bone_2", "Bone_3"}));
  Rename({three[0], three[1]}, {}, QStringLiteral("Same"), {}, {}, {});
  EXPECT_EQ(three[0]->GetName().GetName(), QStringLiteral("Same"));
  EXPECT_NE(three[1]->GetName().GetName(), QStringLiteral("Same"));
  EXPECT_TRUE(three[1]->GetName().GetName().startsWith(QStringLiteral("Same_")));
}

TEST_F(MultiRenameTest, UnsafeNamesAndLostObjectsRenameNothing) {
  const std::vector<CDataObject*> joints = Joints(2);
  struct Case {
    const char *search, *replace, *prefix, *suffix;
  };
  const Case cases[] = {
      {"a", "", "", ""},    // every character searched away: an empty name
      {"", "", "a/", ""},   // a path separator
      {"", "", "", "\t"},   // a control character
      {"b", "\n", "", ""},  // a control character brought by the replacement
  };
  for (const Case& c : cases) {
    const size_t warnings = WarningCount();
    Rename(joints, QString::fromLatin1(c.search), QString::fromLatin1(c.replace),
           QString::fromLatin1(c.prefix), QString::fromLatin1(c.suffix), {});
    EXPECT_EQ(Names(joints), (QStringList{"a", "b"}));
    EXPECT_EQ(WarningCount(), warnings + 1);
  }
  // The logged line names the objects by path; a replayed line naming one that is gone renames
  // nothing.
  const std::vector<QString> lines = Rename(joints, {}, {}, QStringLiteral("p_"), {}, {});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(Names(joints), (QStringList{"p_a", "p_b"}));
  UndoLast();
  const QString holder = paramtext::ObjectPath(joints[0]->GetParent());
  const QString line = QStringLiteral("{\"%1/a\", \"%1/gone\"} \"\" \"\" \"p_\" \"\" \"\"").arg(holder);
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("MultiRename {\"%1/a\", \"%1/b\"}").arg(holder)))
      << lines[0].toStdString();
  const size_t warnings = WarningCount();
  CUserActionManager::Get()->ExecuteAction(CActionMultiRename::ActionInfo,
                                           CParamListString(CParamListString::SplitLine(line)), nullptr);
  CUserActionManager::Get()->AfterMessage();
  EXPECT_EQ(Names(joints), (QStringList{"a", "b"}));
  EXPECT_EQ(WarningCount(), warnings + 1);
}

TEST_F(MultiRenameTest, WindowRenamesTheSelectionOfTheListClickedLast) {
  _host = std::make_unique<CControlHost>();
  const std::vector<CDataObject*> joints = Joints(2);
  SelectObjects({joints[1]});
  CAnimation* idle = Make<CAnimation>("Idle", _character->GetAnimDummy());
  CAnimSelection::Create_()->SetParent(idle);
  Finalize("Selections");
  // Without a window, recording the list does nothing.
  CRenameDialog::UpdateSelection(CRenameDialog::LastClickedAnimations);
  auto* dialog = dynamic_cast<CRenameDialog*>(CRenameDialog::DialogReg.CreateDialog(_host->GetRoot()));
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(CRenameDialog::FindOpen(), dialog);
  EXPECT_EQ(dialog->GetTitle(), QStringLiteral("RENAME TOOL"));
  EXPECT_EQ(dialog->GetLastClicked(), CRenameDialog::LastClickedObjects);
  EXPECT_EQ(dialog->GetFocusGroup(),
            (std::vector<CRenderControl*>{dialog->GetSearchField(), dialog->GetReplaceField(),
                                          dialog->GetPrefixField(), dialog->GetSuffixField(),
                                          dialog->GetNumberField()}));
  EXPECT_EQ(dialog->GetSearchField()->GetDisplayText(), QStringLiteral("Search for... into your selection"));
  // Right after opening: the selected 3D objects.
  dialog->GetPrefixField()->SetString(QStringLiteral("new_"));
  dialog->OnMenuButtonClicked(CRenameDialog::RenameButtonText);
  CUserActionManager::Get()->AfterMessage();
  EXPECT_EQ(Names(joints), (QStringList{"a", "new_b"}));
  EXPECT_EQ(dialog->GetObjects(), (std::vector<CDataObject*>{joints[1]}));
  // After the bank list was clicked: the selected animations.
  CRenameDialog::UpdateSelection(CRenameDialog::LastClickedAnimations);
  dialog->OnMenuButtonClicked(CRenameDialog::RenameButtonText);
  CUserActionManager::Get()->AfterMessage();
  EXPECT_EQ(idle->GetName().GetName(), QStringLiteral("new_Idle"));
  EXPECT_EQ(Names(joints), (QStringList{"a", "new_b"}));
  // The layers of the current animation.
  CAnimStack* layer = Layer({0, 10});
  SelectLayers({layer});
  CRenameDialog::UpdateSelection(CRenameDialog::LastClickedStacks);
  dialog->OnMenuButtonClicked(CRenameDialog::RenameButtonText);
  CUserActionManager::Get()->AfterMessage();
  EXPECT_TRUE(layer->GetName().GetName().startsWith(QStringLiteral("new_")));
  // The close button ends the window.
  dialog->OnMenuButtonClicked(CRenameDialog::CloseButtonId);
  _host->DestroyControls();
  EXPECT_EQ(CRenameDialog::FindOpen(), nullptr);
}

}  // namespace
