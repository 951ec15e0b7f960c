#pragma once

class QString;

// Opens files that come from outside the interface (the command line, later starts of the
// program, desktop open events, drops) through CWorkspaceManager::ChoseLoadOrImport, one after
// another in the order they came. A file that comes while a command runs (the GUI thread processes
// events while it waits for the command) or while another of these files is being opened waits
// until that has ended: opened at once, its load would be refused as a second command.
//
// GUI thread only.

// Opens `path` now when nothing runs, otherwise after what runs and after the files queued before.
void OpenFileWhenNoCommandRuns(const QString& path);
// The number of files waiting.
int PendingFileOpenCount();
