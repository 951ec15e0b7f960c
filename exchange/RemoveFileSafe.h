#pragma once

// Removal of files and folders made by the FBX exchange.

#include <QString>

#include <set>

// Removes the file or the whole folder tree at `path`, when it exists. A permission refusal is
// ignored; any other failure posts "Remove failed with <path>" as a queued warning.
void RemoveFileSafe(const QString& path);

// Removes from the media folder `folder` every entry that is not in `keep` (the entries it held
// before an import read its file, which are the user's), then the folder itself when it is left
// empty and `existedBefore` is false. Nothing when the folder does not exist.
void RemoveExtractedMedia(const QString& folder, const std::set<QString>& keep, bool existedBefore);
