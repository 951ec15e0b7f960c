#pragma once

// The check for a newer released version of the application.
namespace apptools {

// Whether (year, package, minor) is strictly newer than (otherYear, otherPackage, otherMinor):
// year, then package, then minor compared as signed integers.
bool IsStrictlyNewerVersion(int year, int package, int minor, int otherYear, int otherPackage,
                            int otherMinor);
// Strictly newer than the running program's version.
bool IsNewerVersion(int year, int package, int minor);
// Strictly newer than the server version stored in the general preferences when the user last
// changed "SkipUpdateWindow".
bool IsNewerVersionSinceUserCheckedSkipUpdateWindow(int year, int package, int minor);

// Asks the maker's web site for the latest version (blocking, with a time-out; user input waits)
// and tells the user of a newer one with the update message, unless the user chose to skip that
// version. A silent check says nothing else; a check on the user's command also reports an
// up-to-date version and an unreachable server or unreadable answer. GUI thread.
void CheckForUpdates(bool silent);

// Shows the update message: Download opens the download page, Cancel closes, and its check box
// edits "SkipUpdateWindow". Not modal; returns at once.
void ShowUpdateMessage();

}  // namespace apptools
