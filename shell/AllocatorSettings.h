#pragma once

// The settings the program gives the C library's allocator. Large files are read into many
// megabytes of fresh memory; with 4 kB pages every first touch of a page is a page fault, and the
// faults cost more than the reading itself (on a virtual machine, many times more). The program
// asks glibc to let its heap use transparent huge pages and to grow its heap 32 MB at a time, so
// that fresh memory comes in 2 MB pages. glibc reads these settings only when a process starts,
// from GLIBC_TUNABLES: the pomelia command is a small launcher that sets them and starts the
// program; a process that cannot be started that way (a benchmark) starts itself once more.
// Uses the C library alone: the launcher is built from this file without the program's libraries.
namespace pomshell {

// The GLIBC_TUNABLES text the program runs with.
const char* ProgramAllocatorTunables();

// What a start does, given the GLIBC_TUNABLES it found (null when unset) and whether it runs under
// a tool that replaces the allocator (valgrind).
enum class AllocatorStart {
  Restart,           // nothing set: start (again) with the program's settings
  ClearForChildren,  // started with them: they are in effect; programs it starts do not inherit them
  Keep               // set by the user, or the allocator is replaced: run as it is
};
AllocatorStart AllocatorStartFor(const char* tunables, bool allocatorReplaced);

// For the launcher: puts the program's settings into the environment the program will be started
// with, unless the user set others or the allocator is replaced. Answers the start it decided.
AllocatorStart PrepareProgramAllocatorSettings();

// For the started program: when it runs with the program's settings, takes them out of the
// environment its own children get. Answers whether they are in effect.
bool TakeProgramAllocatorSettings();

// For a process that is not started by the launcher, called first in main: restarts the process
// image with the program's allocator settings (same process, same arguments) unless they are in
// effect, the user set others, or the allocator is replaced. Answers what it did: ClearForChildren
// when the settings are in effect, Restart only when the restart failed (the process runs on with
// the allocator's defaults).
AllocatorStart ApplyProgramAllocatorSettings(char** argv);

}  // namespace pomshell
