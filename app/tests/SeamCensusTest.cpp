/*
 * Checks which function slots of the hook tables are filled, against a text file of slots that are
 * expected to be empty. A snapshot of the slots is taken during static initialization and another
 * after the shell services are installed; a slot counts as installed if either one saw it set. The
 * file also names a filler for each empty slot, and the product's headers and the class registry
 * are searched for it, so an entry fails once its filler turns up. The slot names in the snapshot
 * and in the file must agree letter for letter, since they are the keys that join the two.
 */
#include "app/actions/UserActionHooks.h"
#include "app/preferences/PreferencesHooks.h"
#include "app/services/AppShellHooks.h"
#include "app/workspace/WorkspaceHooks.h"
#include "objectmodel/Atom.h"
#include "objectmodel/ClassRegManager.h"
#include "objectmodel/ObjectModelHooks.h"
#include "render/RenderHooks.h"
#include "shell/PomeliaApp.h"
#include "ui/core/GLHostHooks.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/dialogs/RenameDialog.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTextStream>

#include <map>
#include <string>
#include <vector>

namespace {

// Every seam slot and whether it is installed. A slot added to a hook table is added here too.
std::map<std::string, bool> SlotStates() {
  // Each call reads the tables as they are at that moment, so the result depends on when it is
  // called. The key is plain text beside the expression it describes: when a slot is renamed, the
  // string has to be changed by hand together with the entry in the list file. A key written twice
  // would keep a single entry, and the state of the other slot would go unnoticed.
  return {
      {"WorkspaceHooks.isKeptOutOfMerge", WorkspaceHooks().isKeptOutOfMerge != nullptr},
      {"WorkspaceHooks.getSelectedAnimationNames", WorkspaceHooks().getSelectedAnimationNames != nullptr},
      {"WorkspaceHooks.showMessage", WorkspaceHooks().showMessage != nullptr},
      {"WorkspaceHooks.openCloseFileDialog", WorkspaceHooks().openCloseFileDialog != nullptr},
      {"WorkspaceHooks.openExitDialog", WorkspaceHooks().openExitDialog != nullptr},
      {"WorkspaceHooks.openReloadDialog", WorkspaceHooks().openReloadDialog != nullptr},
      {"WorkspaceHooks.enableAutosave", WorkspaceHooks().enableAutosave != nullptr},
      {"WorkspaceHooks.suspendAudio", WorkspaceHooks().suspendAudio != nullptr},
      {"WorkspaceHooks.sendFileVersionInfo", WorkspaceHooks().sendFileVersionInfo != nullptr},
      {"AppShellHooks.resourceScaleLevel", AppShellHooks().resourceScaleLevel != nullptr},
      {"AppShellHooks.performancesUserChoice", AppShellHooks().performancesUserChoice != nullptr},
      {"AppShellHooks.showUpdateMessage", AppShellHooks().showUpdateMessage != nullptr},
      {"AppShellHooks.initInterfaceInformation", AppShellHooks().initInterfaceInformation != nullptr},
      {"AppShellHooks.openWelcomeDialog", AppShellHooks().openWelcomeDialog != nullptr},
      {"AppShellHooks.computeAudioTexture", AppShellHooks().computeAudioTexture != nullptr},
      {"AppShellHooks.initCrashHandler", AppShellHooks().initCrashHandler != nullptr},
      {"AppShellHooks.startAnalytics", AppShellHooks().startAnalytics != nullptr},
      {"AppShellHooks.sendCrashReport", AppShellHooks().sendCrashReport != nullptr},
      {"AppShellHooks.applicationExists", AppShellHooks().applicationExists != nullptr},
      {"AppShellHooks.killApplication", AppShellHooks().killApplication != nullptr},
      {"AppShellHooks.mainWindow", AppShellHooks().mainWindow != nullptr},
      {"AppShellHooks.mainGLHost", AppShellHooks().mainGLHost != nullptr},
      {"AppShellHooks.toggleFullScreen", AppShellHooks().toggleFullScreen != nullptr},
      {"AppShellHooks.setTimerFromThread", AppShellHooks().setTimerFromThread != nullptr},
      {"AppShellHooks.refreshCursorFromThread", AppShellHooks().refreshCursorFromThread != nullptr},
      {"AppShellHooks.sendFakeMouseMoveFromThread", AppShellHooks().sendFakeMouseMoveFromThread != nullptr},
      {"AppShellHooks.performanceSamples", AppShellHooks().performanceSamples != nullptr},
      {"RenderHooks.describeRenderingHost", RenderHooks().describeRenderingHost != nullptr},
      {"UserActionHooks.setIdlePaused", UserActionHooks().setIdlePaused != nullptr},
      {"UserActionHooks.invalidateMainFrame", UserActionHooks().invalidateMainFrame != nullptr},
      {"UserActionHooks.refreshCursorOwner", UserActionHooks().refreshCursorOwner != nullptr},
      {"UserActionHooks.sendActionInformation", UserActionHooks().sendActionInformation != nullptr},
      {"UserActionHooks.endActionForCharacter", UserActionHooks().endActionForCharacter != nullptr},
      {"UserActionHooks.setCurrentAnim", UserActionHooks().setCurrentAnim != nullptr},
      {"UserActionHooks.getFocusedViewCamIndex", UserActionHooks().getFocusedViewCamIndex != nullptr},
      {"UserActionHooks.changeLayout", UserActionHooks().changeLayout != nullptr},
      {"PreferencesHooks.loadShortcuts", PreferencesHooks().loadShortcuts != nullptr},
      {"PreferencesHooks.initDialogPositions", PreferencesHooks().initDialogPositions != nullptr},
      {"PreferencesHooks.setAutosaveTime", PreferencesHooks().setAutosaveTime != nullptr},
      {"ObjectModelHooks.findCharacter", ObjectModelHooks().findCharacter != nullptr},
      {"ObjectModelHooks.updateLTMFromBindOrDefaultPose",
       ObjectModelHooks().updateLTMFromBindOrDefaultPose != nullptr},
      {"ObjectModelHooks.isSelected", ObjectModelHooks().isSelected != nullptr},
      {"ObjectModelHooks.isLastSelected", ObjectModelHooks().isLastSelected != nullptr},
      {"ObjectModelHooks.localText", ObjectModelHooks().localText != nullptr},
      {"ObjectModelHooks.defaultMatchingColor", ObjectModelHooks().defaultMatchingColor != nullptr},
      {"GLHostHooks.prepareFrame", GLHostHooks().prepareFrame != nullptr},
      {"GLHostHooks.renderViews", GLHostHooks().renderViews != nullptr},
      {"GLHostHooks.drawViewFrames", GLHostHooks().drawViewFrames != nullptr},
      {"GLHostHooks.drawTool", GLHostHooks().drawTool != nullptr},
      {"GLHostHooks.currentFrame", GLHostHooks().currentFrame != nullptr},
      {"GLHostHooks.drawCurveFront", GLHostHooks().drawCurveFront != nullptr},
      {"GLHostHooks.createCurveboard", GLHostHooks().createCurveboard != nullptr},
      {"GLHostHooks.createLogoButton", GLHostHooks().createLogoButton != nullptr},
      {"GLHostHooks.createModesButton", GLHostHooks().createModesButton != nullptr},
      {"GLHostHooks.createRenderOptionsButton", GLHostHooks().createRenderOptionsButton != nullptr},
      {"GLHostHooks.viewButtonDown", GLHostHooks().viewButtonDown != nullptr},
      {"GLHostHooks.viewButtonUp", GLHostHooks().viewButtonUp != nullptr},
      {"GLHostHooks.viewMouseMove", GLHostHooks().viewMouseMove != nullptr},
      {"GLHostHooks.cameraZoom", GLHostHooks().cameraZoom != nullptr},
      {"GLHostHooks.drawSelectionOutline", GLHostHooks().drawSelectionOutline != nullptr},
      {"GLHostHooks.playMode", GLHostHooks().playMode != nullptr},
      {"GLHostHooks.updatePlayback", GLHostHooks().updatePlayback != nullptr},
      {"GLHostHooks.curveboardWheel", GLHostHooks().curveboardWheel != nullptr},
      {"GLHostHooks.updateFocusedViewStatus", GLHostHooks().updateFocusedViewStatus != nullptr},
      {"GLHostHooks.endBlendshapeAxisDrag", GLHostHooks().endBlendshapeAxisDrag != nullptr},
      {"GLHostHooks.isViewUnder", GLHostHooks().isViewUnder != nullptr},
      {"GLHostHooks.handleLongClick", GLHostHooks().handleLongClick != nullptr},
      {"GLHostHooks.updatePainterView", GLHostHooks().updatePainterView != nullptr},
      {"GLHostHooks.drawViewPick", GLHostHooks().drawViewPick != nullptr},
      {"GLHostHooks.releaseSceneResources", GLHostHooks().releaseSceneResources != nullptr},
      {"DialogManagerHooks.interfaceContext", DialogManagerHooks().interfaceContext != nullptr},
      {"DialogManagerHooks.editingContext", DialogManagerHooks().editingContext != nullptr},
      {"DialogManagerHooks.setPainterScene", DialogManagerHooks().setPainterScene != nullptr},
      {"DialogManagerHooks.watchedMemberChanged", DialogManagerHooks().watchedMemberChanged != nullptr},
      {"DialogManagerHooks.openPreferences", DialogManagerHooks().openPreferences != nullptr},
      {"RenameDialogHooks.createOrUpdateDialog", RenameDialogHooks().createOrUpdateDialog != nullptr},
  };
}

// The slots as the program's libraries left them when they were loaded, before any test fixture
// installed or cleared one.
const std::map<std::string, bool> s_atLoad = SlotStates();

// The checked-in list of slots that stay unset until the class that fills them exists: one
// "<Table>.<slot> <filler>" per line, the filler being a class ("CName") or a member function
// ("CName::Function") of the subsystem that will install the slot.
std::map<std::string, std::string> UnbuiltSeams() {
  std::map<std::string, std::string> listed;
  QFile file(QStringLiteral(POM_SOURCE_DIR "/app/tests/data/UnbuiltSeams.txt"));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
  QTextStream stream(&file);
  while (!stream.atEnd()) {
    const QString line = stream.readLine().trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    // Splitting on runs of white space lets the list be aligned in columns with several spaces or
    // tabs; trimming beforehand keeps a trailing blank from producing an empty third field.
    const QStringList fields = line.split(QRegularExpression(QStringLiteral("\\s+")));
    EXPECT_EQ(fields.size(), 2) << "a listed slot names the class that fills it: " << line.toStdString();
    // QStringList::value returns an empty string for an index past the end, so a line with the
    // slot name alone fails the expectation above and is stored with an empty filler instead of
    // reading out of range. If a slot is listed twice, the later line replaces the earlier one.
    listed[fields.value(0).toStdString()] = fields.value(1).toStdString();
  }
  return listed;
}

// The product's headers (every folder but tests, benchmarks, fuzzers and build output), read once.
class ProductHeaders {
 public:
  ProductHeaders() {
    const QString root = QDir(QStringLiteral(POM_SOURCE_DIR)).absolutePath();
    // The slashes on both sides make this match whole folder names: "/tests/" is skipped while
    // "/testsupport/" is not. The build alternative takes any suffix, so "/build/" and
    // "/build-debug/" are both left out.
    static const QRegularExpression skipped(QStringLiteral("/(tests|bench|fuzz|build[^/]*|\\.git)/"));
    QDirIterator it(root, {QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      // Only the part of the path below the root is matched. With the full path, a source tree
      // that itself lies under a folder named "build" would have all its headers skipped, and no
      // filler could be found in them.
      if (skipped.match(path.mid(root.size())).hasMatch()) continue;
      QFile file(path);
      if (file.open(QIODevice::ReadOnly)) _texts.push_back(QString::fromUtf8(file.readAll()));
    }
  }

  // The text of the header that defines class or struct `name` (with a body), or null.
  const QString* Defining(const QString& name) const {
    // Between the name and the opening brace there may be a base list, as in "class CFoo : public
    // CBar {", but no semicolon, brace or parenthesis. That keeps a forward declaration "class
    // CFoo;" from matching by running on to the brace of some later class. The word boundary after
    // the name keeps "CFoo" from matching "CFooBar".
    const QRegularExpression definition(QStringLiteral("\\b(class|struct)\\s+%1\\b[^;{(]*\\{").arg(name));
    // The plain substring test comes first because it is much cheaper than the expression and
    // rules out the headers that never mention the name. The pointer returned refers to an element
    // of _texts, so it must not outlive this object.
    for (const QString& text : _texts)
      if (text.contains(name) && definition.match(text).hasMatch()) return &text;
    return nullptr;
  }

 private:
  // Filled in the constructor and not changed afterwards, which keeps the pointers handed out by
  // Defining valid.
  std::vector<QString> _texts;
};

// Whether the filler of a slot exists: a class the class registry knows or a product header
// defines, or a member function declared in the header that defines its class.
bool FillerExists(const ProductHeaders& headers, const std::string& filler) {
  const QString text = QString::fromStdString(filler);
  // indexOf gives -1 when there is no "::", and the filler is then taken as a class name as a
  // whole.
  const int scope = text.indexOf(QStringLiteral("::"));
  const QString className = scope < 0 ? text : text.left(scope);
  if (scope < 0) {
    // The registry may be absent, hence the null test. A class it does not know can still be found
    // through the headers, which covers classes that are never registered.
    CClassRegManager* registry = CClassRegManager::GetOrNot();
    if (registry && registry->Find(CAtom(filler.c_str()))) return true;
    return headers.Defining(className) != nullptr;
  }
  const QString* header = headers.Defining(className);
  // For "CAudioManager::RequestPlayFromMainThread" the scope is at 13, so the text from 15 on is
  // the function name. It has to appear as a whole word followed by an opening parenthesis. The
  // search covers the whole header, not just the body of the class, and gives false if no header
  // defines the class.
  const QRegularExpression declared(QStringLiteral("\\b%1\\s*\\(").arg(text.mid(scope + 2)));
  return header && declared.match(*header).hasMatch();
}

// The program installs every seam, at load time or when the application object starts, except the
// listed ones; a listed slot that gets installed must leave the list, so the list only shrinks.
TEST(SeamCensus, TheProgramInstallsEverySeamExceptTheListedUnbuiltOnes) {
  // Installing the shell services writes to global tables that other tests in this process share,
  // so the action hooks are copied here and put back below.
  const CUserActionHooks savedActions = UserActionHooks();
  PomeliaApp::InstallShellServices();
  // The snapshot has to be taken before the restore, or action hooks set by the call above would
  // be missed.
  std::map<std::string, bool> installed = SlotStates();
  UserActionHooks() = savedActions;
  // Merging with the load-time state keeps a slot counted when a test that ran earlier has cleared
  // it. Both maps come from SlotStates and hold the same keys, so at() does not throw.
  for (auto& [name, state] : installed) state = state || s_atLoad.at(name);

  const std::map<std::string, std::string> unbuilt = UnbuiltSeams();
  // Catches a listed name that is misspelt or whose slot has been renamed or removed; the loop
  // below walks the real slots and would pass over it.
  for (const auto& [name, filler] : unbuilt) EXPECT_TRUE(installed.count(name)) << "no such slot: " << name;
  for (const auto& [name, state] : installed) {
    if (unbuilt.count(name))
      EXPECT_FALSE(state) << name << " is installed now: remove it from UnbuiltSeams.txt";
    else
      EXPECT_TRUE(state) << name << " is not installed by the program and not listed as unbuilt";
  }
}

// A listed slot stays unset only while the class that fills it does not exist: once it arrives,
// the slot must be installed (and leave the list).
TEST(SeamCensus, NoListedSlotWaitsForAClassThatExists) {
  // Built once outside the loop, because the constructor walks the source tree and reads each
  // header from disk.
  const ProductHeaders headers;
  for (const auto& [name, filler] : UnbuiltSeams())
    EXPECT_FALSE(FillerExists(headers, filler))
        << name << " waits for " << filler << ", which exists now: install the slot";
}

// The filler check itself: classes and functions that exist are found, others are not.
TEST(SeamCensus, FillersAreFoundInTheRegistryAndTheHeaders) {
  const ProductHeaders headers;
  // The cases cover both ways of finding a class and, for member functions, one name that is
  // declared and one that is not in the same class. Without the false cases, a check that accepted
  // everything would pass here.
  struct Case {
    const char* filler;
    bool exists;
  } cases[] = {
      {"CScene", true},          // registered data object
      {"CDialogManager", true},  // plain class of a header
      {"CAudioManager::RequestPlayFromMainThread", true},
      {"CAudioManager::NoSuchFunction", false},
      {"CNoSuchClassAnywhere", false},
      {"CRenameDialog::CreateOrUpdateDialog", true},
  };
  for (const Case& c : cases) EXPECT_EQ(FillerExists(headers, c.filler), c.exists) << c.filler;
}

}  // namespace
