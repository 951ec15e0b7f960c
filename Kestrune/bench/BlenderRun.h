#pragma once

// Running Blender headless for the benchmarks' comparisons.
#include <string>
#include <vector>

namespace kestrunebench {

// Runs `blender -b --factory-startup --python <script> -- <arguments...>` and returns the value of
// the first "seconds=<value>" line the script prints (its own timing of the call it compares).
// Returns 0 when Blender cannot be started or prints no such line. Blender's error output is
// discarded.
double RunBlenderTimed(const std::string& script, const std::vector<std::string>& arguments);

}  // namespace kestrunebench
