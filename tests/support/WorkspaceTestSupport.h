#pragma once

class CFileObject;

namespace pomtest {

// A new document of the workspace, appended to its open documents and not made current, holding
// nothing: the workspace's new scene is removed, so that a test builds what it needs. Undo is on.
CFileObject* NewEmptyDocument();
// Makes `document`, an open document of the workspace, the current one.
void MakeCurrent(CFileObject* document);

// Releases the workspace with its open documents, then the managers a workspace test created (the
// action manager, the undo history, the progress log, the preferences and the notification
// dispatcher), in that order, so that the next test starts from none of them.
void ReleaseWorkspace();

}  // namespace pomtest
