// The dialog manager in the program's exit order.
#include "shell/PomeliaApp.h"
#include "ui/dialogs/DialogManager.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <cstdlib>

namespace {

// The program's exit order releases the dialog manager with the other singletons, before the
// selection and command managers it subscribes to. It runs in a child process so that this process
// keeps its singletons; the child runs the leak check itself, since a death test's exit skips it.
TEST(DialogManagerExitTest, TheExitOrderReleasesTheManager) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        CDialogManager::Get();
        PomeliaApp::DestroySingletons();
        if (CDialogManager::GetOrNot()) std::_Exit(2);
#if defined(__SANITIZE_ADDRESS__)
        if (__lsan_do_recoverable_leak_check()) std::_Exit(3);
#endif
        std::_Exit(0);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
