#pragma once

namespace pomtest {

// Releases the workspace with its open documents, then the managers a workspace test created (the
// action manager, the undo history, the progress log, the preferences and the notification
// dispatcher), in that order, so that the next test starts from none of them.
void ReleaseWorkspace();

}  // namespace pomtest
