#include "app/actions/ParamList.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/Preferences.h"
#include "app/workspace/WorkspaceManager.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/FileObject.h"
#include "scene/Character.h"
#include "scene/Scene.h"
#include "shell/PomeliaApp.h"

#include <gtest/gtest.h>

#include <QDir>

#include <cstdlib>

namespace {

// At exit the singletons go while documents are still open (a quit without closing them): the
// workspace and its documents must go before the registries their objects live in. The exit runs in
// a child process, so this process keeps its singletons; a use of freed memory aborts the child
// under the sanitizers.
TEST(ExitOrderDeathTest, SingletonsGoCleanlyWithDocumentsOpen) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        CDataObjectContentRegManager::FinalizeAll();
        CWorkspaceManager* workspace = CWorkspaceManager::Get();
        workspace->NewFile();
        workspace->NewFile();
        CScene* scene = workspace->GetCurrentScene<CScene>();
        if (!scene || !scene->GetCurrentCharacter()) std::_Exit(2);
        const QString path = QDir::homePath() + "/ExitOrder.pom";
        if (!workspace->GetCurrentDocument()->Save(path, nullptr, false, false)) std::_Exit(3);
        if (!workspace->LoadFile(path, false)) std::_Exit(4);
        CPreferences::Get()->GetPreferences();
        CUserActionManager::Get();
        PomeliaApp::DestroySingletons();
        std::_Exit(0);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
