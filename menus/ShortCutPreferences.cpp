/*
 * Keeps the table from key codes to command names and the rows that show it to the user, and
 * converts between the two. The constructor fills the key names and the catalogue, then
 * CreateShortcutInfo builds rows from the default bindings; after a stored map is read,
 * RecomputeShortcutInfo pulls the rows into line with it. In the other direction, an edited row
 * reaches the map through SetShortcutsFromInfo. Map and rows are separate copies of the same
 * facts, so a change to one stays unseen by the other until one of those two methods runs. Key
 * names and combination texts are static and shared by all instances.
 */
#include "menus/ShortCutPreferences.h"

#include "app/text/LocalString.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectRegistration.h"
#include "ui/dialogs/DialogManager.h"

#include <algorithm>

POM_DATA_OBJECT_CLASS(CShortCutPreferences, CPreferenceNode, "ShortCutPreferences", 0, "");
POM_MEMBER(CShortCutPreferences, ShortCutMap, _shortCutMap, 0);
POM_PREFERENCE_NODE(CShortCutPreferences, 4.5f);

// Neither command is in Catalogue() or DefaultBindings(), so no row is built for it and the editor
// does not list it. BindFixedKeys supplies both its key and its mode.
const char* const CShortCutPreferences::PlusAction = "IncreaseVerticesSelectionInRiggingAndKeyGapInAnimation";
const char* const CShortCutPreferences::MinusAction =
    "DecreaseVerticesSelectionInRiggingAndKeyGapInAnimation";

std::map<int, QString> CShortCutPreferences::VkKeysNames;
// A cache indexed by the full code, modifiers included, so Z and CMD + Z are separate entries.
// DescribeKey fills it on demand, and the shortcut list also reads it directly.
std::map<uint32_t, QString> CShortCutPreferences::KeyCombinationsDescriptions;

namespace {

// Text identifiers of the modifier words.
constexpr uint32_t kCmdText = 1454;
constexpr uint32_t kAltText = 1453;
constexpr uint32_t kShiftText = 1457;

QString Text(uint32_t id) {
  return QString(CLocalString(id));
}

// The informational rows: category text, key text, description.
struct FixedRow {
  uint32_t category;
  uint32_t key;
  uint32_t description;
};
// The three numbers of a row are text identifiers, not key codes: in {1432, 1454, 1298} the key
// column shows text 1454, the same word as kCmdText. With no code or command behind them, these
// rows describe a gesture and bind nothing.
constexpr FixedRow kFixedRows[] = {
    {1432, 1454, 1298}, {1432, 1453, 1299}, {1449, 1454, 1422}, {1449, 1453, 1427}, {1449, 1457, 1428},
    {1445, 1452, 1402}, {1445, 1458, 1400}, {1449, 1452, 1425}, {1449, 1458, 1424}, {1446, 1456, 1306},
};

// Indexed by the category number of a catalogue row, so Play with category 4 is listed under text
// 1446. The array size and the loop bound in PopulateDescriptions are both 21 and must change
// together. A missing initialiser would compile and leave 0 as the text identifier.
constexpr uint32_t kCategoryTexts[21] = {1440, 1435, 1444, 1432, 1446, 1442, 1445, 1443, 1449, 1434, 1438,
                                         1447, 1436, 1437, 1448, 1429, 1431, 1430, 1439, 1433, 1441};

}  // namespace

// Each code is the key value times 128 plus the modifier bits. 0x2d02 is 0x5A x 128 + 2, that is
// CMD + Z, and 0x2d03 adds Shift for Redo. The same letter may serve several commands: 0x2180,
// 0x2182 and 0x2184 are C alone, with CMD and with ALT. A code entered twice would leave its first
// command unbound, because SetDefaultShortcuts lets the later entry overwrite the earlier one.
const std::vector<CShortCutPreferences::DefaultBinding>& CShortCutPreferences::DefaultBindings() {
  static const std::vector<DefaultBinding> bindings = {
      {0x80000200u, "Play"},
      {0x80000202u, "PlayRange"},
      {0x80000900u, "PreviousKey"},
      {0x80000a00u, "NextKey"},
      {0x80000902u, "PreviousFrame"},
      {0x80000a02u, "NextFrame"},
      {0x80000980u, "PreviousController"},
      {0x80000a80u, "NextController"},
      {0x80000800u, "FirstController"},
      {0x80000880u, "LastController"},
      {0x2082u, "SelectAllControllers"},
      {0x80000380u, "DeleteObject"},
      {0x80000080u, "ChangeInterfaceContext"},
      {0x80001800u, "ToggleLayoutSingleView"},
      {0x80001880u, "ToggleLayout2Views"},
      {0x80001900u, "ToggleLayout2ViewsCurveboard"},
      {0x80001980u, "ToggleLayout4Views"},
      {0x1800u, "ToggleUnlit"},
      {0x1880u, "ToggleWireframe"},
      {0x1900u, "ToggleTextured"},
      {0x1980u, "ToggleUntextured"},
      {0x1a00u, "ToggleJoints"},
      {0x1a80u, "ToggleHiddenBones"},
      {0x1b00u, "TogglePivots"},
      {0x1b80u, "ToggleSkinning"},
      {0x1c00u, "ToggleBlendshapeInteractiveZones"},
      {0x1c80u, "ToggleHUD"},
      {0x1500u, "FloodVerticesSelection"},
      {0x1780u, "InvertVerticesSelection"},
      {0x1000u, "MiscToggleCurveboard"},
      {0x2080u, "ActivatePaint"},
      {0x2100u, "StackerTogglePreviousGhosts"},
      {0x2180u, "BindSkinEx"},
      {0x2200u, "UnbindSkin"},
      {0x2280u, "SwitchDuoSkin"},
      {0x2300u, "CenterCamera"},
      {0x2380u, "ToggleGrid"},
      {0x2400u, "ToggleShowSelected"},
      {0x2480u, "SetSpinnerModeMove"},
      {0x2500u, "ToggleCreateJointButton"},
      {0x2580u, "StackerCreateKey"},
      {0x2600u, "ToggleLayoutFromMouse"},
      {0x2680u, "PaintModeAim"},
      {0x2700u, "StackerToggleNextGhosts"},
      {0x2780u, "SetSpinnerModeRotate"},
      {0x2800u, "SetSpinnerModeScale"},
      {0x2880u, "PaintFrontBack"},
      {0x2900u, "PaintModeSmooth"},
      {0x2980u, "PaintScanner"},
      {0x2a00u, "PaintModeSelect"},
      {0x2a80u, "BindSkin"},
      {0x2b00u, "MiscTranslateZoomRotateWhileInteractiveAction"},
      {0x2b80u, "MiscResizeBrushWhilePaint"},
      {0x2c00u, "ResetChannelValue"},
      {0x2c80u, "AddIK"},
      {0x2d00u, "PaintModeAdd"},
      {0x2182u, "CopyKeys"},
      {0x2282u, "ExportMenu"},
      {0x2402u, "HelpMenu"},
      {0x2482u, "ImportFromFile"},
      {0x2682u, "MirrorSkin"},
      {0x2702u, "NewFile"},
      {0x2782u, "OpenFile"},
      {0x2882u, "Quit"},
      {0x2982u, "SaveFile"},
      {0x2b02u, "PasteKeys"},
      {0x2b82u, "CloseFile"},
      {0x2d02u, "Undo"},
      {0x2184u, "CopyWeights"},
      {0x2b04u, "PasteWeights"},
      {0x2b01u, "SetCameraIfLastSelected"},
      {0x2083u, "QuickSelectAllKeys"},
      {0x2783u, "RecentScenes"},
      {0x2983u, "SaveFileAs"},
      {0x2d03u, "Redo"},
  };
  return bindings;
}

// The columns are command, category, description text and mode. {"FirstKey", 4, 1326, 1} is
// therefore filed under category 4, described by text 1326 and accepted from the keyboard in the
// animation context alone. A command with a default binding needs a row here too, since the row
// builder takes its texts from these values and would show text 0 without them.
const std::vector<CShortCutPreferences::CatalogueRow>& CShortCutPreferences::Catalogue() {
  static const std::vector<CatalogueRow> rows = {
      {"Undo", 1, 926, 2},
      {"Redo", 1, 883, 2},
      {"NewFile", 1, 878, 2},
      {"OpenFile", 1, 879, 2},
      {"CloseFile", 1, 859, 2},
      {"ReloadFile", 1, 884, 2},
      {"SaveFile", 1, 922, 2},
      {"SaveFileAs", 1, 923, 2},
      {"ImportFromFile", 1, 876, 2},
      {"ExportMenu", 1, 860, 2},
      {"Quit", 1, 881, 2},
      {"RecentScenes", 1, 882, 2},
      {"HelpMenu", 1, 866, 2},
      {"ExportToSketchfab", 1, 1324, 2},
      {"SetSpinnerModeMove", 2, 1390, 2},
      {"SetSpinnerModeRotate", 2, 1391, 2},
      {"SetSpinnerModeScale", 2, 1392, 2},
      {"SetSpinnerStickyModeAim", 2, 1394, 2},
      {"SetSpinnerStickyModeSecond", 2, 1395, 2},
      {"SetSpinnerStickyModeSecondKeepDirection", 2, 1396, 2},
      {"SetSpinnerModeLocalFrame", 2, 1389, 2},
      {"SetSpinnerModeWorldFrame", 2, 1397, 2},
      {"SetSpinnerModeScreenFrame", 2, 1393, 2},
      {"AnimatedCameraRollBackTarget", 2, 1287, 2},
      {"MiscToggleCurveboard", 3, 1300, 2},
      {"Play", 4, 1301, 2},
      {"PlayRange", 4, 1302, 2},
      {"PreviousKey", 4, 1403, 2},
      {"NextKey", 4, 1410, 2},
      {"PreviousFrame", 4, 1404, 2},
      {"NextFrame", 4, 1411, 2},
      {"FirstKey", 4, 1326, 1},
      {"LastKey", 4, 1327, 1},
      {"PreviousController", 5, 1358, 2},
      {"NextController", 5, 1353, 2},
      {"FirstController", 5, 1354, 2},
      {"LastController", 5, 1355, 2},
      {"SelectAllControllers", 5, 1352, 2},
      {"SelectLeftControllers", 5, 1356, 2},
      {"SelectRightControllers", 5, 1357, 2},
      {"SelectIKControllers", 5, 1365, 2},
      {"SelectRFControllers", 5, 1367, 2},
      {"SelectAllBSControllers", 5, 1362, 2},
      {"SelectAllFBSControllers", 5, 1364, 2},
      {"SelectLeftFBSControllers", 5, 1366, 2},
      {"SelectRightFBSControllers", 5, 1368, 2},
      {"SelectUpFBSControllers", 5, 1369, 2},
      {"SelectDownFBSControllers", 5, 1363, 2},
      {"StackerCreateKey", 6, 1399, 2},
      {"StackerToggleNextGhosts", 6, 1406, 2},
      {"StackerTogglePreviousGhosts", 6, 1409, 2},
      {"QuickSelectAllKeys", 6, 1412, 2},
      {"QuickSelectFirstHalfKeys", 6, 1413, 2},
      {"QuickSelectSecondHalfKeys", 6, 1414, 2},
      {"AudioStacker", 6, 1293, 1},
      {"StackerDeleteKey", 6, 1401, 1},
      {"ActivatePaint", 7, 1381, 2},
      {"PaintModeAdd", 7, 1376, 2},
      {"PaintModeAim", 7, 1387, 2},
      {"PaintModeSmooth", 7, 1385, 2},
      {"PaintModeSelect", 7, 1384, 2},
      {"PaintFrontBack", 7, 1379, 2},
      {"PaintScanner", 7, 1388, 2},
      {"MiscResizeBrushWhilePaint", 7, 1383, 2},
      {"FloodVerticesSelection", 8, 1423, 2},
      {"InvertVerticesSelection", 8, 1426, 2},
      {"BindSkin", 8, 1371, 2},
      {"BindSkinEx", 8, 1374, 2},
      {"SwitchDuoSkin", 8, 1372, 2},
      {"UnbindSkin", 8, 1375, 2},
      {"MirrorSkin", 8, 1373, 2},
      {"CopyWeights", 8, 1377, 2},
      {"PasteWeights", 8, 1382, 2},
      {"FixWeights", 8, 1378, 2},
      {"PruneWeights", 8, 1386, 2},
      {"UpdateSkinnedMesh", 8, 1420, 0},
      {"HiddenVerticesMeshes", 8, 1328, 0},
      {"SelectFrontBack", 8, 1415, 0},
      {"ToggleUnlit", 9, 1318, 2},
      {"ToggleWireframe", 9, 1319, 2},
      {"ToggleTextured", 9, 1316, 2},
      {"ToggleUntextured", 9, 1317, 2},
      {"ToggleJoints", 9, 1313, 2},
      {"TogglePivots", 9, 1314, 2},
      {"ToggleGrid", 9, 1311, 2},
      {"ToggleSkinning", 9, 1315, 2},
      {"ToggleBlendshapeInteractiveZones", 9, 1310, 2},
      {"ToggleHiddenBones", 9, 1312, 2},
      {"ToggleHUD", 9, 1416, 2},
      {"CenterCamera", 10, 1335, 2},
      {"ToggleLayoutFromMouse", 10, 1343, 2},
      {"SetCameraPerspective", 10, 1340, 2},
      {"SetCameraFront", 10, 1337, 2},
      {"SetCameraBack", 10, 1333, 2},
      {"SetCameraRight", 10, 1341, 2},
      {"SetCameraLeft", 10, 1339, 2},
      {"SetCameraTop", 10, 1344, 2},
      {"SetCameraBottom", 10, 1334, 2},
      {"SetCameraIfLastSelected", 10, 1338, 2},
      {"ToggleLayoutSingleView", 10, 900, 2},
      {"ToggleLayout2Views", 10, 901, 2},
      {"ToggleLayout2ViewsCurveboard", 10, 902, 2},
      {"ToggleLayout4Views", 10, 899, 2},
      {"MiscTranslateZoomRotateWhileInteractiveAction", 10, 1336, 2},
      {"CopyKeys", 11, 1398, 2},
      {"PasteKeys", 11, 1407, 2},
      {"PasteKeysAfter", 11, 1408, 2},
      {"SymmetricalKeys", 11, 1405, 2},
      {"ResetChannelValue", 11, 1418, 2},
      {"ResetAndFreeze", 11, 1360, 0},
      {"AddIK", 12, 1329, 2},
      {"ToggleReverseFootFlatGlued", 12, 1361, 2},
      {"AddReverseFoot", 12, 1285, 0},
      {"ToggleCreateJointButton", 13, 1331, 2},
      {"ToggleInsertJointButton", 13, 1332, 2},
      {"AddCameraAnimated", 13, 1286, 2},
      {"OpenAutoRiggerDialog", 13, 1348, 0},
      {"ParentJoints", 13, 1351, 0},
      {"UnparentJoints", 13, 1419, 0},
      {"OrientJoints", 13, 1350, 0},
      {"CenterJointAmongVertices", 13, 1288, 0},
      {"DeleteObject", 14, 1307, 2},
      {"ToggleShowSelected", 14, 1417, 2},
      {"AnimBankCreateAnim", 15, 1291, 1},
      {"AnimBankCopyAnim", 15, 1290, 1},
      {"AnimBankCreateFolder", 15, 1292, 1},
      {"AnimBankDelete", 15, 1305, 1},
      {"StartRetargetingDialog", 15, 1349, 1},
      {"CharacterBankCreateCharacter", 16, 1294, 0},
      {"CharacterBankAddRefPose", 16, 1284, 0},
      {"CharacterBankDeleteRefPose", 16, 1308, 0},
      {"AddBlendshapeFaceController", 17, 1282, 0},
      {"AddBlendshapeSimpleController", 17, 1283, 0},
      {"SetMeshAsFaceShape", 17, 1370, 0},
      {"MirrorFaceController", 17, 1346, 0},
      {"CreateStacker", 18, 1295, 1},
      {"DuplicateStacker", 18, 1322, 1},
      {"MergeStacker", 18, 1345, 1},
      {"ExtractStacker", 18, 1325, 1},
      {"DeleteStacker", 18, 1309, 1},
      {"UpStacker", 18, 1421, 1},
      {"DownStacker", 18, 1320, 1},
      {"CycleStep", 19, 1304, 1},
      {"CycleSide", 19, 1303, 1},
      {"ChangeInterfaceContext", 20, 1289, 2},
  };
  return rows;
}

// The order matters. Key names must be loaded before a combination is described, because KeyText
// keeps the first text it caches for a code. The catalogue must be filled before the rows are
// built, because NewRow copies category and description from it.
CShortCutPreferences::CShortCutPreferences() : CPreferenceNode(CLocalString(PageText)) {
  LoadKeysNames();
  PopulateDescriptions();
  SetDefaultShortcuts();
  CreateShortcutInfo();
}

CShortCutPreferences::~CShortCutPreferences() {
  ClearRows();
}

// The node owns its rows through raw pointers, so a row pointer held elsewhere dangles after this
// call. The vector object itself survives, which lets the shortcut list keep a pointer to it
// across a rebuild.
void CShortCutPreferences::ClearRows() {
  for (CShortcutInfo* row : _shortcutsInfo) delete row;
  _shortcutsInfo.clear();
}

// ---- bindings ----

void CShortCutPreferences::SetShortcut(uint32_t code, const CAtom& action) {
  CAccessor<CMemberStructAtom<KeyMap>> map(this, __ShortCutMap);
  map.Value()[code] = action;
}

void CShortCutPreferences::SetDefaultShortcuts() {
  CAccessor<CMemberStructAtom<KeyMap>> map(this, __ShortCutMap);
  // Clearing also drops "+" and "-", which are not in the default table, so a caller that wants
  // them bound has to call BindFixedKeys afterwards.
  map.Value().clear();
  for (const DefaultBinding& binding : DefaultBindings()) map.Value()[binding.code] = CAtom(binding.action);
}

void CShortCutPreferences::BindFixedKeys() {
  CAccessor<CMemberStructAtom<KeyMap>> map(this, __ShortCutMap);
  const CAtom plus(PlusAction);
  const CAtom minus(MinusAction);
  map.Value()[PlusCode] = plus;
  map.Value()[MinusCode] = minus;
  // Without these two entries the commands would count as mode 0, like other uncatalogued ones,
  // and their keys would work in the rigging context only.
  _actionsModes[plus] = 2;
  _actionsModes[minus] = 2;
}

// Hardcoded doubles as the "no default" answer: callers test it before they use KeyCode, because
// the other fields of info keep their previous values in that case.
void CShortCutPreferences::GetDefaultShortcut(CAtom action, CShortcutInfo& info) {
  // The defaults are read from the table itself, so the map is never touched; every command has
  // at most one default code.
  for (const DefaultBinding& binding : DefaultBindings()) {
    if (CAtom(binding.action) != action) continue;
    info.KeyCode = binding.code;
    info.Action = action;
    info.Category = _actionsCategories[action];
    info.KeyDescription = KeyText(binding.code);
    info.Description = _actionsDescriptions[action];
    info.CategoryDescription = _categoriesDescriptions[info.Category];
    info.Assignable = true;
    info.Hardcoded = false;
    return;
  }
  info.Hardcoded = true;
}

void CShortCutPreferences::SetShortcutsFromInfo() {
  // The lookup works on a copy because the map is edited below. If a command has the codes 0x2c80
  // and 0x2d02, the ascending walk records 0x2c80 and the second emplace does nothing. That lowest
  // code is the one RecomputeShortcutInfo put in the row.
  const KeyMap old = _shortCutMap;
  std::map<CAtom, uint32_t> lowest;
  for (const auto& [code, action] : old) lowest.emplace(action, code);  // ascending: first is lowest
  CAccessor<CMemberStructAtom<KeyMap>> accessor(this, __ShortCutMap);
  KeyMap& map = accessor.Value();
  // First pass: release the old code of each editable command. The old code comes from the map and
  // not from the row, whose KeyCode may already hold the new value or 0. The check on the bound
  // command avoids erasing a code that belongs to another one.
  for (const CShortcutInfo* row : _shortcutsInfo) {
    if (row->Hardcoded || row->Action.IsNull()) continue;
    auto shown = lowest.find(row->Action);
    if (shown == lowest.end()) continue;
    auto bound = map.find(shown->second);
    if (bound != map.end() && bound->second == row->Action) map.erase(bound);
  }
  // Second pass: bind the new codes once the old ones are free. If Undo (0x2d02) and Redo (0x2d03)
  // swap keys, both codes are erased above and both are written here with their new owners. A row
  // with code 0 is skipped, which leaves its command without the code it had. When two rows carry
  // the same code, the later row wins.
  for (const CShortcutInfo* row : _shortcutsInfo) {
    if (row->Hardcoded || row->Action.IsNull() || row->KeyCode == 0) continue;
    map[row->KeyCode] = row->Action;
  }
  map.erase(0u);
}

bool CShortCutPreferences::IsInTheRightMode(const CAtom& action, int context) {
  // The subscript adds a mode 0 entry for a command it does not know, so this method cannot be
  // const. ModeOf gives the same answer without inserting. Mode 2 passes in both contexts;
  // otherwise the mode has to equal the context number.
  const int mode = _actionsModes[action];
  return mode == 2 || mode == context;
}

bool CShortCutPreferences::IsInTheRightMode(const CAtom& action) {
  const CDialogManager* dialogs = CDialogManager::GetOrNot();
  return IsInTheRightMode(action, dialogs ? dialogs->GetInterfaceContext() : 0);
}

int CShortCutPreferences::ModeOf(const CAtom& action) const {
  auto found = _actionsModes.find(action);
  return found == _actionsModes.end() ? 0 : found->second;
}

uint32_t CShortCutPreferences::TranslateOldCode(uint32_t oldCode) {
  // The low half keeps the modifiers and the key moves from bit 16 down to bit 7, a shift of 9.
  // The old CMD + Z, 0x005A0002, gives 0x2D00 from the shift and 2 from the low half, so 0x2D02.
  // The mask clears the seven low bits, where leftovers of the shifted lower half would otherwise
  // mix with the modifiers.
  return (oldCode & 0xFFFFu) | ((oldCode >> 9) & 0xFFFFFF80u);
}

void CShortCutPreferences::TranslateShortcutMap16To7BitsOffset_AC_To_V2000() {
  // The result is built in a separate map because old and new codes share one number range:
  // writing in place could overwrite an entry that is still to be converted, or convert one twice.
  // Running this on a map already in the new layout would corrupt its codes.
  KeyMap translated;
  for (const auto& [code, action] : _shortCutMap) translated[TranslateOldCode(code)] = action;
  CAccessor<CMemberStructAtom<KeyMap>> map(this, __ShortCutMap);
  map.Value() = std::move(translated);
}

// ---- catalogue ----

void CShortCutPreferences::LoadKeysNames() {
  // These are Qt key values, before the multiplication by 128. A key missing here is shown as its
  // character, which suits letters and punctuation. Loading again rewrites the same entries, so
  // creating a second node does no harm.
  std::map<int, QString>& names = VkKeysNames;
  names[0x01FFFFFF] = QStringLiteral("UNKNOWN KEY");
  names[0x01000003] = QStringLiteral("BACKSPACE");
  names[0x01000001] = QStringLiteral("TAB");
  names[0x01000004] = QStringLiteral("RETURN");
  names[0x01000005] = QStringLiteral("ENTER");
  names[0x01000020] = QStringLiteral("SHIFT");
  names[0x01000021] = QStringLiteral("COMMAND");
  names[0x01000022] = QStringLiteral("META");
  names[0x01000024] = QStringLiteral("CAPITAL");
  names[0x01000000] = QStringLiteral("ESCAPE");
  names[0x20] = QStringLiteral("SPACE");
  names[0x01000016] = QStringLiteral("PRIOR");
  names[0x01000017] = QStringLiteral("NEXT");
  names[0x01000011] = QStringLiteral("END");
  names[0x01000010] = QStringLiteral("HOME");
  names[0x01000012] = QStringLiteral("LEFT");
  names[0x01000013] = QStringLiteral("UP");
  names[0x01000014] = QStringLiteral("RIGHT");
  names[0x01000015] = QStringLiteral("DOWN");
  names[0x01000007] = QStringLiteral("DELETE");
  names[0x01000058] = QStringLiteral("HELP");
  // Qt gives a digit the same key value on the keypad and on the main row, so both are shown as
  // NUMPAD: 0x39 becomes NUMPAD9.
  for (int digit = 0; digit < 10; ++digit) names[0x30 + digit] = QStringLiteral("NUMPAD%1").arg(digit);
  for (int f = 0; f < 32; ++f) names[0x01000030 + f] = QStringLiteral("F%1").arg(f + 1);
}

void CShortCutPreferences::PopulateDescriptions() {
  for (const CatalogueRow& row : Catalogue()) {
    const CAtom action(row.action);
    _actionsCategories[action] = row.category;
    _actionsDescriptions[action] = row.description;
    _actionsModes[action] = row.mode;
  }
  for (int32_t category = 0; category < 21; ++category)
    _categoriesDescriptions[category] = kCategoryTexts[category];
}

// Modifiers are written in the fixed order CMD, ALT, SHIFT, whatever their bit values. For 0x2d03,
// bits 2 and 1 give the two words, and the remaining key 0x5A has no name and becomes the
// character Z. Code 0 has no modifier and no named key, so its text is replaced by the "no key"
// text.
QString CShortCutPreferences::DescribeKey(uint32_t code) {
  QString text;
  const QString separator = QStringLiteral(" + ");
  if (code & 2u) text += Text(kCmdText) + separator;
  if (code & 4u) text += Text(kAltText) + separator;
  if (code & 1u) text += Text(kShiftText) + separator;
  const int key = static_cast<int>(code >> 7);
  auto name = VkKeysNames.find(key);
  if (name != VkKeysNames.end() && !name->second.isEmpty()) {
    text += name->second;
  } else if (code == 0) {
    text = Text(NoKeyText);
  } else {
    text += QString(QChar(static_cast<ushort>(key & 0xFFFF))).toUpper();
  }
  KeyCombinationsDescriptions[code] = text;
  return text;
}

QString CShortCutPreferences::KeyText(uint32_t code) {
  auto cached = KeyCombinationsDescriptions.find(code);
  // An empty cached text counts as missing and is described again.
  if (cached != KeyCombinationsDescriptions.end() && !cached->second.isEmpty()) return cached->second;
  return DescribeKey(code);
}

// The caller takes ownership and has to store the row in _shortcutsInfo, where ClearRows will
// delete it. The subscripts add a zero entry for an uncatalogued command, so such a row gets
// category 0 and description 0.
CShortcutInfo* CShortCutPreferences::NewRow(uint32_t code, const CAtom& action) {
  auto* row = new CShortcutInfo;
  row->KeyCode = code;
  row->Action = action;
  row->Category = _actionsCategories[action];
  row->KeyDescription = KeyText(code);
  row->Description = _actionsDescriptions[action];
  row->CategoryDescription = _categoriesDescriptions[row->Category];
  return row;
}

void CShortCutPreferences::CreateShortcutInfo() {
  // Rebuilding discards bindings as well as rows: the map goes back to the defaults, so custom
  // bindings have to be loaded after this call.
  ClearRows();
  SetDefaultShortcuts();
  std::map<CAtom, bool> covered;
  // Bound commands come first, in code order. The second loop adds the catalogued commands that
  // got no row here, with code 0; covered keeps a command from being listed twice.
  for (const auto& [code, action] : _shortCutMap) {
    _shortcutsInfo.push_back(NewRow(code, action));
    covered[action] = true;
  }
  DescribeKey(0);
  for (const auto& entry : _actionsDescriptions) {
    if (covered.count(entry.first)) continue;
    _shortcutsInfo.push_back(NewRow(0, entry.first));
  }
  for (CShortcutInfo* row : _shortcutsInfo) {
    // The Delete key is pinned to this command. The row is not marked Hardcoded, so it still takes
    // part in SetShortcutsFromInfo, while RecomputeShortcutInfo restores its binding and the
    // editor refuses to change it.
    if (row->Action == CAtom("DeleteObject")) {
      row->Assignable = false;
      break;
    }
  }
}

// Call this once after CreateShortcutInfo: a second call would append the informational rows
// again, and a later rebuild would remove them along with the "+" and "-" bindings.
void CShortCutPreferences::AddHardcodedShortcutInfo() {
  for (const FixedRow& fixed : kFixedRows) {
    auto* row = new CShortcutInfo;
    row->Category = 0;
    row->KeyDescription = Text(fixed.key);
    row->Description = fixed.description;
    row->CategoryDescription = fixed.category;
    row->Assignable = false;
    row->Hardcoded = true;
    _shortcutsInfo.push_back(row);
  }
  BindFixedKeys();
  // Sorting uses the displayed texts, so the order follows the current language and not the
  // identifiers. Rows of one category must end up adjacent, because the list prints a category
  // name only where it differs from the row above. Only pointers move, so row addresses stay
  // valid.
  std::sort(_shortcutsInfo.begin(), _shortcutsInfo.end(), [](const CShortcutInfo* a, const CShortcutInfo* b) {
    const QString categoryA = Text(a->CategoryDescription);
    const QString categoryB = Text(b->CategoryDescription);
    if (categoryA != categoryB) return categoryA < categoryB;
    return Text(a->Description) < Text(b->Description);
  });
}

void CShortCutPreferences::RecomputeShortcutInfo() {
  CAccessor<CMemberStructAtom<KeyMap>> accessor(this, __ShortCutMap);
  KeyMap& map = accessor.Value();
  // A key that cannot be given away (Delete) stays with its command whatever the file says.
  for (const CShortcutInfo* row : _shortcutsInfo)
    if (!row->Assignable && !row->Hardcoded && row->KeyCode != 0) map[row->KeyCode] = row->Action;
  // The copy is taken after the pinned key is written, so a command that the file had put on
  // Delete no longer counts as owning it and falls through to its own default.
  const KeyMap loaded = map;
  std::map<CAtom, uint32_t> lowest;
  for (const auto& [code, action] : loaded) lowest.emplace(action, code);
  for (CShortcutInfo* row : _shortcutsInfo) {
    if (!row->Assignable) continue;
    auto found = lowest.find(row->Action);
    if (found != lowest.end()) {
      row->KeyCode = found->second;
      row->KeyDescription = KeyText(found->second);
      continue;
    }
    CShortcutInfo defaults;
    GetDefaultShortcut(row->Action, defaults);
    // Say Undo has no binding in the loaded map. If 0x2d02 is free, Undo gets it back and the map
    // gains the entry; if the file gave 0x2d02 to another command, that command keeps it and Undo
    // shows no key. Testing against the copy is enough, since default codes do not repeat and the
    // entries added here cannot collide.
    if (!defaults.Hardcoded && (loaded.empty() || !loaded.count(defaults.KeyCode))) {
      row->KeyCode = defaults.KeyCode;
      row->KeyDescription = KeyText(defaults.KeyCode);
      map[defaults.KeyCode] = row->Action;
    } else {
      row->KeyCode = 0;
      row->KeyDescription = Text(NoKeyText);
    }
  }
}
