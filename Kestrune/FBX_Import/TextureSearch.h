#pragma once

// Where the importer looks for a texture's image file, and which files it accepts.
#include <string>

// Whether `path` names a regular file whose content is a recognised image. `exists` is set when
// something is at the path (a folder, a device, a FIFO, an unreadable or non-image file) so that
// the caller can warn about a file it refuses. Never opens anything but regular files.
bool IsUsableImageFile(const std::string& path, bool& exists);

// The candidate places of a texture, in search order: the stored file name; the FBX file's folder
// joined with the stored relative file name; that folder joined with the stored name's last
// part. `fbxFolder` is the folder of the FBX file ("" for the current folder).
struct TextureCandidates {
  std::string paths[3];
};
TextureCandidates TextureSearchPaths(const char* storedName, const char* relativeName, const char* fbxFolder);

// The index (0 to 2) of the first candidate that IsUsableImageFile accepts, or -1. Each refused
// candidate at which something exists is reported on qWarning.
int FindTextureFile(const TextureCandidates& candidates);
