#pragma once

// Running Blender headless for the benchmarks' comparisons, and the medians they print.
#include <string>
#include <vector>

namespace kestrunebench {

// Runs `blender -b --factory-startup --python <script> -- <arguments...>` and returns the value of
// the first "seconds=<value>" line the script prints (its own timing of the call it compares).
// Returns 0 when Blender cannot be started or prints no such line. Blender's error output is
// discarded. With `polygons`, also the value of a "polygons=<count>" line, or -1 without one.
double RunBlenderTimed(const std::string& script, const std::vector<std::string>& arguments,
                       long* polygons = nullptr);

// The median of `values`; 0 when empty.
double Median(std::vector<double> values);

// The polygons of every mesh of the file as assimp reads it without post-processing; -1 when assimp
// refuses the file.
long AssimpPolygons(const std::string& path);

// Prints the writing ratio from the medians of the export benchmarks' repetitions.
void PrintExportRatio();

}  // namespace kestrunebench
