/*
 * Checks the shortcut node without opening a window: the command catalogue, key texts, default
 * bindings, fixed rows and the rewriting of the map. Most tests make a fresh node and compare its
 * two views of the bindings, the map from key code to command and the list of rows the editor
 * shows. A changed row reaches the map through SetShortcutsFromInfo, and the fixed rows exist
 * after AddHardcodedShortcutInfo, so tests that need either call it themselves. The last test
 * compares the bound names with the registered user actions and with a text file of exceptions.
 */
#include "menus/ShortCutPreferences.h"

#include "app/actions/UserActionManager.h"
#include "app/text/LocalString.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/DataObjectRegBase.h"

#include <gtest/gtest.h>

#include <QFile>

#include <memory>
#include <set>

namespace {

// A node made as the shortcut manager makes one, outside any document.
struct NodeDeleter {
  // The node is given back through its own Destroy instead of delete. unique_ptr calls this just
  // for a non-null pointer, so no null check is needed.
  void operator()(CShortCutPreferences* node) const { node->Destroy(); }
};
using Node = std::unique_ptr<CShortCutPreferences, NodeDeleter>;

// Registrations are finalized before the class registration creates the object. Keeping both steps
// here lets a test run alone or in any order; FinalizeAll therefore runs again for each node made.
Node MakeNode() {
  CDataObjectContentRegManager::FinalizeAll();
  return Node(static_cast<CShortCutPreferences*>(CShortCutPreferences::ClassReg()->CreateObject()));
}

// Linear search by command name, null when no row carries it. The fixed rows have a null action,
// so they cannot be found this way. The pointer comes from the node's own list, so the node has to
// outlive its use.
const CShortcutInfo* RowOf(CShortCutPreferences* node, const char* action) {
  for (const CShortcutInfo* row : node->GetShortcutsInfo())
    if (row->Action == CAtom(action)) return row;
  return nullptr;
}

// A repeated command would leave the set of names smaller than the catalogue, so the two equal
// sizes prove that the names are unique. The mode counts add up to the same total: 110 + 18 + 17 =
// 145.
TEST(ShortcutCatalogue, CataloguesEveryCommandOnceWithItsMode) {
  Node node = MakeNode();
  const auto& catalogue = CShortCutPreferences::Catalogue();
  std::set<QString> names;
  int modes[3] = {0, 0, 0};
  for (const auto& row : catalogue) {
    names.insert(QString::fromLatin1(row.action));
    // These two checks are assertions because the mode indexes the three-element array below; a
    // value outside 0 to 2 must end the test first.
    ASSERT_GE(row.mode, 0);
    ASSERT_LE(row.mode, 2);
    ++modes[row.mode];
    EXPECT_EQ(node->ModeOf(CAtom(row.action)), row.mode) << row.action;
  }
  EXPECT_EQ(catalogue.size(), 145u);
  EXPECT_EQ(names.size(), 145u);
  EXPECT_EQ(modes[2], 110);
  EXPECT_EQ(modes[1], 18);
  EXPECT_EQ(modes[0], 17);
  // Every default binding runs a catalogued command of both contexts.
  for (const auto& binding : CShortCutPreferences::DefaultBindings())
    EXPECT_EQ(node->ModeOf(CAtom(binding.action)), 2) << binding.action;
}

TEST(ShortcutCatalogue, KeyTexts) {
  CShortCutPreferences::LoadKeysNames();
  // The text lists the modifiers in the order CMD, ALT, SHIFT: 0x2087 is 65 x 128 + 7, the key A
  // with 2, 4 and 1 added. Qt's special keys start at 0x01000000, so times 128 they set the top
  // bit: Return, 0x01000004, becomes 0x80000200. Digit characters read as numpad keys: 0x1c80 /
  // 128 = 57, the character 9.
  const struct {
    uint32_t code;
    const char* text;
  } cases[] = {
      {0x2d03, "CMD + SHIFT + Z"},
      {0x2184, "ALT + C"},
      {0x1000, "SPACE"},
      {0x1500, "*"},
      {0, "No key"},
      {0x80000202, "CMD + RETURN"},
      {0x2b01, "SHIFT + V"},
      {0x1c80, "NUMPAD9"},
      {0x2087, "CMD + ALT + SHIFT + A"},
      {0x80001800, "F1"},
      {0x80002780, "F32"},
      {0x80001100, "META"},
      {0xFFFFFF80, "UNKNOWN KEY"},
      {0x3d80, "{"},
      {0x80000380, "DELETE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(CShortCutPreferences::DescribeKey(c.code), QString::fromUtf8(c.text));
    // The table of texts must hold the code by the time DescribeKey has returned; at() throws for
    // a code that is absent.
    EXPECT_EQ(CShortCutPreferences::KeyCombinationsDescriptions.at(c.code), QString::fromUtf8(c.text));
  }
}

// The 75 defaults: their codes, commands and the text each code shows.
TEST(ShortcutCatalogue, DefaultBindingsAndTheirTexts) {
  // The node is used as created, with no call that loads defaults, so this also shows that a new
  // node already carries the default bindings and one row per command.
  Node node = MakeNode();
  const struct {
    const char* action;
    uint32_t code;
    const char* text;
  } defaults[] = {
      {"Play", 0x80000200u, "RETURN"},
      {"PlayRange", 0x80000202u, "CMD + RETURN"},
      {"PreviousKey", 0x80000900u, "LEFT"},
      {"NextKey", 0x80000a00u, "RIGHT"},
      {"PreviousFrame", 0x80000902u, "CMD + LEFT"},
      {"NextFrame", 0x80000a02u, "CMD + RIGHT"},
      {"PreviousController", 0x80000980u, "UP"},
      {"NextController", 0x80000a80u, "DOWN"},
      {"FirstController", 0x80000800u, "HOME"},
      {"LastController", 0x80000880u, "END"},
      {"SelectAllControllers", 0x2082u, "CMD + A"},
      {"DeleteObject", 0x80000380u, "DELETE"},
      {"ChangeInterfaceContext", 0x80000080u, "TAB"},
      {"ToggleLayoutSingleView", 0x80001800u, "F1"},
      {"ToggleLayout2Views", 0x80001880u, "F2"},
      {"ToggleLayout2ViewsCurveboard", 0x80001900u, "F3"},
      {"ToggleLayout4Views", 0x80001980u, "F4"},
      {"ToggleUnlit", 0x1800u, "NUMPAD0"},
      {"ToggleWireframe", 0x1880u, "NUMPAD1"},
      {"ToggleTextured", 0x1900u, "NUMPAD2"},
      {"ToggleUntextured", 0x1980u, "NUMPAD3"},
      {"ToggleJoints", 0x1a00u, "NUMPAD4"},
      {"ToggleHiddenBones", 0x1a80u, "NUMPAD5"},
      {"TogglePivots", 0x1b00u, "NUMPAD6"},
      {"ToggleSkinning", 0x1b80u, "NUMPAD7"},
      {"ToggleBlendshapeInteractiveZones", 0x1c00u, "NUMPAD8"},
      {"ToggleHUD", 0x1c80u, "NUMPAD9"},
      {"FloodVerticesSelection", 0x1500u, "*"},
      {"InvertVerticesSelection", 0x1780u, "/"},
      {"MiscToggleCurveboard", 0x1000u, "SPACE"},
      {"ActivatePaint", 0x2080u, "A"},
      {"StackerTogglePreviousGhosts", 0x2100u, "B"},
      {"BindSkinEx", 0x2180u, "C"},
      {"UnbindSkin", 0x2200u, "D"},
      {"SwitchDuoSkin", 0x2280u, "E"},
      {"CenterCamera", 0x2300u, "F"},
      {"ToggleGrid", 0x2380u, "G"},
      {"ToggleShowSelected", 0x2400u, "H"},
      {"SetSpinnerModeMove", 0x2480u, "I"},
      {"ToggleCreateJointButton", 0x2500u, "J"},
      {"StackerCreateKey", 0x2580u, "K"},
      {"ToggleLayoutFromMouse", 0x2600u, "L"},
      {"PaintModeAim", 0x2680u, "M"},
      {"StackerToggleNextGhosts", 0x2700u, "N"},
      {"SetSpinnerModeRotate", 0x2780u, "O"},
      {"SetSpinnerModeScale", 0x2800u, "P"},
      {"PaintFrontBack", 0x2880u, "Q"},
      {"PaintModeSmooth", 0x2900u, "R"},
      {"PaintScanner", 0x2980u, "S"},
      {"PaintModeSelect", 0x2a00u, "T"},
      {"BindSkin", 0x2a80u, "U"},
      {"MiscTranslateZoomRotateWhileInteractiveAction", 0x2b00u, "V"},
      {"MiscResizeBrushWhilePaint", 0x2b80u, "W"},
      {"ResetChannelValue", 0x2c00u, "X"},
      {"AddIK", 0x2c80u, "Y"},
      {"PaintModeAdd", 0x2d00u, "Z"},
      {"CopyKeys", 0x2182u, "CMD + C"},
      {"ExportMenu", 0x2282u, "CMD + E"},
      {"HelpMenu", 0x2402u, "CMD + H"},
      {"ImportFromFile", 0x2482u, "CMD + I"},
      {"MirrorSkin", 0x2682u, "CMD + M"},
      {"NewFile", 0x2702u, "CMD + N"},
      {"OpenFile", 0x2782u, "CMD + O"},
      {"Quit", 0x2882u, "CMD + Q"},
      {"SaveFile", 0x2982u, "CMD + S"},
      {"PasteKeys", 0x2b02u, "CMD + V"},
      {"CloseFile", 0x2b82u, "CMD + W"},
      {"Undo", 0x2d02u, "CMD + Z"},
      {"CopyWeights", 0x2184u, "ALT + C"},
      {"PasteWeights", 0x2b04u, "ALT + V"},
      {"SetCameraIfLastSelected", 0x2b01u, "SHIFT + V"},
      {"QuickSelectAllKeys", 0x2083u, "CMD + SHIFT + A"},
      {"RecentScenes", 0x2783u, "CMD + SHIFT + O"},
      {"SaveFileAs", 0x2983u, "CMD + SHIFT + S"},
      {"Redo", 0x2d03u, "CMD + SHIFT + Z"},
  };
  // The codes in the table above are all different. With the map holding exactly 75 entries and
  // each code found below, the map can contain nothing else.
  ASSERT_EQ(node->GetShortCutMap().size(), 75u);
  for (const auto& d : defaults) {
    SCOPED_TRACE(d.action);
    // Ends the test with the command's name in the trace when the code is unbound; at() in the
    // next line would throw instead.
    ASSERT_EQ(node->GetShortCutMap().count(d.code), 1u);
    EXPECT_EQ(node->GetShortCutMap().at(d.code), CAtom(d.action));
    EXPECT_EQ(CShortCutPreferences::DescribeKey(d.code), QString::fromUtf8(d.text));
    const CShortcutInfo* row = RowOf(node.get(), d.action);
    ASSERT_NE(row, nullptr);
    // The row and the map must tell the same code, because the editor shows the row while a key
    // press is looked up by code.
    EXPECT_EQ(row->KeyCode, d.code);
  }
  // One row per catalogued command: 75 with a key, 70 without; Delete cannot be given away.
  EXPECT_EQ(node->GetShortcutsInfo().size(), 145u);
  int withKey = 0;
  // The comparison counts as 0 or 1, so the sum is the number of rows whose code is not 0.
  for (const CShortcutInfo* row : node->GetShortcutsInfo()) withKey += row->KeyCode != 0;
  EXPECT_EQ(withKey, 75);
  EXPECT_FALSE(RowOf(node.get(), "DeleteObject")->Assignable);
  EXPECT_EQ(RowOf(node.get(), "ParentJoints")->KeyDescription, QStringLiteral("No key"));
}

// The ten fixed rows join the 145 catalogued ones, giving 155, and the whole list is sorted by the
// displayed category and then by the displayed description. The order follows the localized texts,
// not the numeric identifiers, so a changed text can move a row.
TEST(ShortcutCatalogue, FixedRowsBindPlusAndMinusAndSortTheList) {
  Node node = MakeNode();
  node->AddHardcodedShortcutInfo();
  const std::vector<CShortcutInfo*>& rows = node->GetShortcutsInfo();
  ASSERT_EQ(rows.size(), 155u);
  EXPECT_EQ(QString(CLocalString(rows.front()->CategoryDescription)), QStringLiteral("Anim Bank"));
  // Comparing neighbours is enough to prove the whole order. The comparison is strict, so two rows
  // with the same category and the same description would fail as well.
  for (size_t i = 1; i < rows.size(); ++i) {
    const QString a = CLocalString(rows[i - 1]->CategoryDescription);
    const QString b = CLocalString(rows[i]->CategoryDescription);
    ASSERT_TRUE(a < b || (a == b && QString(CLocalString(rows[i - 1]->Description)) <
                                        QString(CLocalString(rows[i]->Description))))
        << i;
  }
  // The default bindings have no entry for these two keys; adding the fixed rows binds them.
  // 0x1580 is 43 x 128, the character +, and 0x1680 is 45 x 128, the character -.
  EXPECT_EQ(node->GetShortCutMap().at(0x1580), CAtom(CShortCutPreferences::PlusAction));
  EXPECT_EQ(node->GetShortCutMap().at(0x1680), CAtom(CShortCutPreferences::MinusAction));
  EXPECT_EQ(node->ModeOf(CAtom(CShortCutPreferences::PlusAction)), 2);
  int fixed = 0;
  // All three conditions are needed to pick out the fixed rows: DeleteObject is not assignable
  // either, but its row names a command.
  for (const CShortcutInfo* row : rows) fixed += row->Hardcoded && !row->Assignable && row->Action.IsNull();
  EXPECT_EQ(fixed, 10);
}

TEST(ShortcutCatalogue, DefaultOfACommandLeavesTheMapAlone) {
  Node node = MakeNode();
  // Puts an entry into the map that the defaults do not have. If looking up a default reloaded the
  // defaults into the node, this entry would vanish and the final comparison would fail.
  node->SetShortcut(0x4000, CAtom("Undo"));
  // This has to be a copy: a reference would follow the node's map, and the comparison at the end
  // could not fail.
  const CShortCutPreferences::KeyMap before = node->GetShortCutMap();
  CShortcutInfo undo;
  node->GetDefaultShortcut(CAtom("Undo"), undo);
  EXPECT_EQ(undo.KeyCode, 0x2d02u);
  EXPECT_EQ(undo.KeyDescription, QStringLiteral("CMD + Z"));
  EXPECT_FALSE(undo.Hardcoded);
  CShortcutInfo parent;
  // 77 is an arbitrary mark. A command without a default key must leave KeyCode as it was and
  // report through Hardcoded, so a caller has to look at Hardcoded before using the code.
  parent.KeyCode = 77;
  node->GetDefaultShortcut(CAtom("ParentJoints"), parent);
  EXPECT_TRUE(parent.Hardcoded);
  EXPECT_EQ(parent.KeyCode, 77u);
  EXPECT_EQ(node->GetShortCutMap(), before);
}

// A command of mode 2 runs in both contexts, one of mode 0 or 1 in the context with the same
// number. A name outside the catalogue is treated like mode 0: it runs in context 0 and not in
// context 1.
TEST(ShortcutCatalogue, ModeDecidesWhereAKeyWorks) {
  Node node = MakeNode();
  const struct {
    const char* action;
    int context;
    bool runs;
  } cases[] = {
      {"Play", 0, true},          {"Play", 1, true},           {"FirstKey", 0, false},
      {"FirstKey", 1, true},      {"ParentJoints", 0, true},   {"ParentJoints", 1, false},
      {"NoSuchCommand", 0, true}, {"NoSuchCommand", 1, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(node->IsInTheRightMode(CAtom(c.action), c.context), c.runs) << c.action << " " << c.context;
}

TEST(ShortcutCatalogue, OldCodesMoveToTheSevenBitLayout) {
  // The old layout holds the key from bit 16 up, the new one from bit 7 up, with the modifier bits
  // unchanged: 0x410002 is key 0x41 with 2, and 0x41 x 128 + 2 = 0x2082.
  EXPECT_EQ(CShortCutPreferences::TranslateOldCode(0x410002u), 0x2082u);  // CMD + A
  EXPECT_EQ(CShortCutPreferences::TranslateOldCode(0x5A0003u), 0x2d03u);  // CMD + SHIFT + Z
  // Two old codes that meet on one new code: the higher old code keeps it.
  Node node = MakeNode();
  // Writing the member directly replaces the whole map, defaults included, so the result can be
  // compared as a complete map of two entries.
  SetMemberValue(node.get(), CShortCutPreferences::__ShortCutMap,
                 CShortCutPreferences::KeyMap{{0x2082u, CAtom("Earlier")},
                                              {0x410002u, CAtom("SelectAllControllers")},
                                              {0x5A0003u, CAtom("Redo")}});
  node->TranslateShortcutMap16To7BitsOffset_AC_To_V2000();
  EXPECT_EQ(node->GetShortCutMap(), (CShortCutPreferences::KeyMap{{0x2082u, CAtom("SelectAllControllers")},
                                                                  {0x2d03u, CAtom("Redo")}}));
}

// Writing the rows back keeps what the editor does not show and never binds code 0.
TEST(ShortcutCatalogue, RowsWrittenBackKeepFixedSecondAndUncataloguedCodes) {
  Node node = MakeNode();
  node->AddHardcodedShortcutInfo();
  node->SetShortcut(0x80004000, CAtom("Play"));       // a second code of Play, above Return
  node->SetShortcut(0x4080, CAtom("NotCatalogued"));  // a command without a row
  CShortcutInfo* undo = nullptr;
  for (CShortcutInfo* row : node->GetShortcutsInfo())
    if (row->Action == CAtom("Undo")) undo = row;
  ASSERT_NE(undo, nullptr);
  // Only the row changes here; the map still binds Undo to its old key until the rows are written
  // back.
  undo->KeyCode = 0x2a83;  // CMD + SHIFT + U
  // Writing back has to free the old code of a changed row without clearing the map, since the map
  // also holds codes that no row shows: the second key of Play and the command outside the
  // catalogue.
  node->SetShortcutsFromInfo();
  const CShortCutPreferences::KeyMap& map = node->GetShortCutMap();
  EXPECT_EQ(map.at(0x2a83), CAtom("Undo"));
  EXPECT_EQ(map.count(0x2d02), 0u);  // the key Undo showed is free again
  EXPECT_EQ(map.at(0x80004000), CAtom("Play"));
  EXPECT_EQ(map.at(0x80000200), CAtom("Play"));
  EXPECT_EQ(map.at(0x4080), CAtom("NotCatalogued"));
  EXPECT_EQ(map.at(0x1580), CAtom(CShortCutPreferences::PlusAction));
  EXPECT_EQ(map.at(0x1680), CAtom(CShortCutPreferences::MinusAction));
  EXPECT_EQ(map.at(0x80000380), CAtom("DeleteObject"));
  // Rows without a key, such as ParentJoints, carry code 0. Written back like the others, they
  // would all land on one map entry and bind a command to no key.
  EXPECT_EQ(map.count(0), 0u);
}

}  // namespace

namespace {

// The checked-in names of bound commands that the program does not register yet.
std::set<QString> UnregisteredBoundNames() {
  // Blank lines and lines starting with # are skipped, and repeated names collapse in the set. If
  // the file cannot be opened, the failure is recorded and the set stays empty, because atEnd is
  // true for a file that is not open.
  std::set<QString> names;
  QFile file(QStringLiteral(POM_SOURCE_DIR "/app/tests/data/UnregisteredShortcutActions.txt"));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
  while (!file.atEnd()) {
    const QString line = QString::fromUtf8(file.readLine()).trimmed();
    if (!line.isEmpty() && !line.startsWith(QLatin1Char('#'))) names.insert(line);
  }
  return names;
}

// Checks both directions: a bound name must be either registered or listed, never both, and a
// listed name must still be bound. The list therefore has to shrink as commands get registered or
// lose their keys.
TEST(ShortcutBindings, EveryBoundCommandIsRegisteredOrListedAsNotYet) {
  const std::set<QString> listed = UnregisteredBoundNames();
  std::vector<const char*> bound;
  for (const auto& binding : CShortCutPreferences::DefaultBindings()) bound.push_back(binding.action);
  // These two get their keys with the fixed rows and not from the default bindings, so they are
  // added by hand.
  bound.push_back(CShortCutPreferences::PlusAction);
  bound.push_back(CShortCutPreferences::MinusAction);
  for (const char* name : bound) {
    const CAtom atom(name);
    const bool registered = CUserActionManager::GetActionInfoBase(&atom) != nullptr;
    const bool isListed = listed.count(QString::fromLatin1(name)) != 0;
    EXPECT_TRUE(registered || isListed) << name << " is bound but neither registered nor listed";
    EXPECT_FALSE(registered && isListed) << name << " is registered now: remove it from the list";
  }
  // Without this second pass, a name whose binding was removed could stay in the file unnoticed.
  for (const QString& name : listed) {
    bool isBound = false;
    for (const char* b : bound) isBound = isBound || name == QLatin1String(b);
    EXPECT_TRUE(isBound) << name.toStdString() << " is listed but bound to no key";
  }
}

}  // namespace
