#include "BlenderRun.h"

#include <cstdio>

namespace kestrunebench {
namespace {

// One shell word: the text inside single quotes, each quote of its own closed and escaped.
std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

double RunBlenderTimed(const std::string& script, const std::vector<std::string>& arguments) {
  std::string command = "blender -b --factory-startup --python " + Quoted(script) + " --";
  for (const std::string& argument : arguments) command += " " + Quoted(argument);
  command += " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return 0.0;
  double seconds = 0.0;
  char line[512];
  while (std::fgets(line, sizeof line, pipe))
    if (std::sscanf(line, "seconds=%lf", &seconds) == 1) break;
  // Blender is left to finish its output, so that it ends by itself.
  while (std::fgets(line, sizeof line, pipe)) {
  }
  pclose(pipe);
  return seconds > 0.0 ? seconds : 0.0;
}

}  // namespace kestrunebench
