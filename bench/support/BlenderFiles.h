#pragma once

// Input files that Blender writes for the FBX benchmarks, kept in the temporary folder between runs.

#include <string>

namespace benchsupport {

// The path of `name` in the temporary folder.
std::string TempPath(const char* name);

// The file `name` in the temporary folder as the Blender script `script` (a path below the source
// folder) writes it: made on first use when it is not there yet, then reused; an empty text when
// Blender cannot write it.
std::string BlenderMadeFile(const char* script, const char* name);

// The 100-bone armature keyed at each of 1,000 frames (bench/make_animated_character.py).
std::string AnimatedCharacter();

}  // namespace benchsupport
