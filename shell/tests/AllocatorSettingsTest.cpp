// The allocator settings the pomelia command and the program take. The start through the
// launcher runs in the program test that starts the real program (ProgramRun).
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

// The environment each step leaves, run in this process (a restart itself runs in the program
// test): the launcher puts the settings in unless the user set others; the started program takes
// them out of the environment its own children get; the user's settings stay throughout.
TEST(AllocatorSettings, TheLauncherSetsThemAndTheProgramsChildrenDoNotInheritThem) {
  char name[] = "test_shell";
  char* argv[] = {name, nullptr};
  const char* given = std::getenv("GLIBC_TUNABLES");
  const std::string saved = given ? given : "";
  const auto current = [] {
    const char* value = std::getenv("GLIBC_TUNABLES");
    return value ? std::string(value) : std::string("(unset)");
  };

  unsetenv("GLIBC_TUNABLES");
  EXPECT_EQ(pomshell::PrepareProgramAllocatorSettings(), pomshell::AllocatorStart::Restart);
  EXPECT_EQ(current(), pomshell::ProgramAllocatorTunables());
  EXPECT_TRUE(pomshell::TakeProgramAllocatorSettings());
  EXPECT_EQ(current(), "(unset)");
  EXPECT_FALSE(pomshell::TakeProgramAllocatorSettings());

  setenv("GLIBC_TUNABLES", pomshell::ProgramAllocatorTunables(), 1);
  EXPECT_EQ(pomshell::ApplyProgramAllocatorSettings(argv), pomshell::AllocatorStart::ClearForChildren);
  EXPECT_EQ(current(), "(unset)");

  setenv("GLIBC_TUNABLES", "glibc.malloc.arena_max=2", 1);
  EXPECT_EQ(pomshell::PrepareProgramAllocatorSettings(), pomshell::AllocatorStart::Keep);
  EXPECT_FALSE(pomshell::TakeProgramAllocatorSettings());
  EXPECT_EQ(pomshell::ApplyProgramAllocatorSettings(argv), pomshell::AllocatorStart::Keep);
  EXPECT_EQ(current(), "glibc.malloc.arena_max=2");

  if (given)
    setenv("GLIBC_TUNABLES", saved.c_str(), 1);
  else
    unsetenv("GLIBC_TUNABLES");
}

}  // namespace
