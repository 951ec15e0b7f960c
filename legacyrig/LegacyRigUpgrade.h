#pragma once
// Upgrade steps of the rig controllers of older documents, registered with the document root.

class CFileObject;

// The text of the warning given when a document's first-generation IK controllers are erased.
constexpr unsigned OldIKKeysText = 982;

// Documents at most -1.3.6.4: every first-generation IK controller is erased, after one warning
// (text 982). Nothing, and no warning, for a document without any.
void EraseOldIKControllers(CFileObject& document);
// Documents older than 1.2.0.0: every first-generation reverse foot becomes a second-generation
// one (TranslateFirstGenerationReverseFoot), then all of them are erased and the characters met
// renumber their controllers.
void TranslateFirstGenerationReverseFeet(CFileObject& document);
// Documents older than 19.3.1.0, after their controllers are converted: the watchers of every
// controller of every character are computed again on their next read, once for the whole
// conversion (the converted chains do not each invalidate them).
void TouchWatchersAfterConversion(CFileObject& document);
