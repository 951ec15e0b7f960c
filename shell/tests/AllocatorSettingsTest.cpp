// The allocator settings a start of the program takes. The restart itself runs in the program
// test that starts the real program (ProgramRun).
#include "shell/AllocatorSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(AllocatorSettings, AStartRestartsOnlyWithoutSettingsOfItsOwn) {
  const std::string ours = pomshell::ProgramAllocatorTunables();
  const std::string oursAndMore = ours + ":glibc.malloc.arena_max=2";
  struct Case {
    const char* tunables;
    bool replaced;
    pomshell::AllocatorStart start;
  };
  const Case cases[] = {
      {nullptr, false, pomshell::AllocatorStart::Restart},
      {ours.c_str(), false, pomshell::AllocatorStart::ClearForChildren},
      // The user's own settings, even empty ones or ours among others, are left as they are.
      {"glibc.malloc.arena_max=2", false, pomshell::AllocatorStart::Keep},
      {"", false, pomshell::AllocatorStart::Keep},
      {oursAndMore.c_str(), false, pomshell::AllocatorStart::Keep},
      // Under valgrind a restart would leave the tool behind.
      {nullptr, true, pomshell::AllocatorStart::Keep},
      {ours.c_str(), true, pomshell::AllocatorStart::Keep},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pomshell::AllocatorStartFor(c.tunables, c.replaced), c.start)
        << (c.tunables ? c.tunables : "(unset)") << (c.replaced ? " under valgrind" : "");
}

// The starts that do not restart, run in this process: the restarted program takes its settings
// out of the environment its own children get; the user's settings stay.
TEST(AllocatorSettings, TheRestartedProgramsChildrenDoNotInheritItsSettings) {
  char name[] = "test_shell";
  char* argv[] = {name, nullptr};
  const char* given = std::getenv("GLIBC_TUNABLES");
  const std::string saved = given ? given : "";

  setenv("GLIBC_TUNABLES", pomshell::ProgramAllocatorTunables(), 1);
  EXPECT_EQ(pomshell::ApplyProgramAllocatorSettings(argv), pomshell::AllocatorStart::ClearForChildren);
  EXPECT_EQ(std::getenv("GLIBC_TUNABLES"), nullptr);

  setenv("GLIBC_TUNABLES", "glibc.malloc.arena_max=2", 1);
  EXPECT_EQ(pomshell::ApplyProgramAllocatorSettings(argv), pomshell::AllocatorStart::Keep);
  ASSERT_NE(std::getenv("GLIBC_TUNABLES"), nullptr);
  EXPECT_STREQ(std::getenv("GLIBC_TUNABLES"), "glibc.malloc.arena_max=2");

  if (given)
    setenv("GLIBC_TUNABLES", saved.c_str(), 1);
  else
    unsetenv("GLIBC_TUNABLES");
}

}  // namespace
