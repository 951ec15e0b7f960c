/*
 * Starts Blender through a shell pipe and picks its results out of the text it prints, and
 * supplies the median and the assimp polygon count that the benchmarks use to sum up and check
 * their runs.
 */
#include "BlenderRun.h"

#include <assimp/scene.h>

#include <algorithm>
#include <assimp/Importer.hpp>
#include <cstdio>

namespace kestrunebench {
namespace {

// One shell word: the text inside single quotes, each quote of its own closed and escaped.
std::string Quoted(const std::string& text) {
  // For example, it's becomes 'it'\''s': the word is closed, an escaped quote added and the word
  // opened again.
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

double RunBlenderTimed(const std::string& script, const std::vector<std::string>& arguments, long* polygons) {
  // Blender leaves what follows `--` to the script, which finds it at the end of sys.argv.
  std::string command = "blender -b --factory-startup --python " + Quoted(script) + " --";
  for (const std::string& argument : arguments) command += " " + Quoted(argument);
  command += " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return 0.0;
  double seconds = 0.0;
  if (polygons) *polygons = -1;
  char line[512];
  // Blender is left to finish its output, so that it ends by itself.
  while (std::fgets(line, sizeof line, pipe)) {
    double value = 0.0;
    long count = 0;
    // Only the first match counts; zero means that none was found yet.
    if (seconds == 0.0 && std::sscanf(line, "seconds=%lf", &value) == 1) seconds = value;
    if (polygons && *polygons < 0 && std::sscanf(line, "polygons=%ld", &count) == 1) *polygons = count;
  }
  pclose(pipe);
  return seconds > 0.0 ? seconds : 0.0;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  // Sorted 1, 2, 4 gives 2; sorted 1, 2, 3, 4 gives (2 + 3) / 2 = 2.5.
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

long AssimpPolygons(const std::string& path) {
  Assimp::Importer importer;
  // The importer owns the scene, so the faces are counted while it still exists.
  const aiScene* scene = importer.ReadFile(path, 0);
  if (!scene) return -1;
  long polygons = 0;
  for (unsigned m = 0; m < scene->mNumMeshes; ++m) polygons += scene->mMeshes[m]->mNumFaces;
  return polygons;
}

}  // namespace kestrunebench
