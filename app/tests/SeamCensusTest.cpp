#include "app/actions/UserActionHooks.h"
#include "app/preferences/PreferencesHooks.h"
#include "app/shell/AppShellHooks.h"
#include "app/shell/PomeliaApp.h"
#include "app/workspace/WorkspaceHooks.h"
#include "objectmodel/ObjectModelHooks.h"
#include "ui/DialogManager.h"
#include "ui/GLHostHooks.h"
#include "ui/RenameDialog.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTextStream>

#include <map>
#include <set>
#include <string>

namespace {

// Every seam slot and whether it is installed. A slot added to a hook table is added here too.
std::map<std::string, bool> SlotStates() {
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

// The checked-in list of slots whose subsystem is not built yet, one name per line.
std::set<std::string> UnbuiltSeams() {
  std::set<std::string> listed;
  QFile file(QStringLiteral(POM_SOURCE_DIR "/app/tests/data/UnbuiltSeams.txt"));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
  QTextStream stream(&file);
  while (!stream.atEnd()) {
    const QString line = stream.readLine().trimmed();
    if (!line.isEmpty() && !line.startsWith(QLatin1Char('#'))) listed.insert(line.toStdString());
  }
  return listed;
}

// The program installs every seam, at load time or when the application object starts, except the
// listed ones; a listed slot that gets installed must leave the list, so the list only shrinks.
TEST(SeamCensus, TheProgramInstallsEverySeamExceptTheListedUnbuiltOnes) {
  const CUserActionHooks savedActions = UserActionHooks();
  PomeliaApp::InstallShellServices();
  std::map<std::string, bool> installed = SlotStates();
  UserActionHooks() = savedActions;
  for (auto& [name, state] : installed) state = state || s_atLoad.at(name);

  const std::set<std::string> unbuilt = UnbuiltSeams();
  for (const std::string& name : unbuilt) EXPECT_TRUE(installed.count(name)) << "no such slot: " << name;
  for (const auto& [name, state] : installed) {
    if (unbuilt.count(name))
      EXPECT_FALSE(state) << name << " is installed now: remove it from UnbuiltSeams.txt";
    else
      EXPECT_TRUE(state) << name << " is not installed by the program and not listed as unbuilt";
  }
}

}  // namespace
