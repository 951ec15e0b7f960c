/*
 * Turns the text of a folder graph into a map and holds the quoted includes found on disk against
 * it. ParseGraph builds the Graph that the other exported functions take. ScanIncludes uses its
 * keys both as the directories to walk and as the filter on include targets, and Violations looks
 * each scanned include up in the reach that Allowed computes. A cycle does not stop Allowed, it
 * only lets the folders on it reach one another, so a caller has to ask FindCycle separately.
 */
#include "FolderOrder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace fs = std::filesystem;

namespace folderorder {

namespace {

// The path of a quoted include directive on `line` ("a/b.h" of `  #  include "a/b.h"`), or empty.
std::string QuotedInclude(const std::string& line) {
  size_t at = line.find_first_not_of(" \t");
  if (at == std::string::npos || line[at] != '#') return {};
  at = line.find_first_not_of(" \t", at + 1);
  static const std::string keyword = "include";
  if (at == std::string::npos || line.compare(at, keyword.size(), keyword) != 0) return {};
  at = line.find_first_not_of(" \t", at + keyword.size());
  // An angle-bracket include or a macro name ends here, and so does a longer word such as
  // include_next, whose next character is '_' and no quote.
  if (at == std::string::npos || line[at] != '"') return {};
  const size_t end = line.find('"', at + 1);
  // For `#include "a/b.h"` the quotes are at 9 and 15, so 15 - 9 - 1 = 5 characters are taken from
  // 10.
  return end == std::string::npos ? std::string() : line.substr(at + 1, end - at - 1);
}

}  // namespace

Graph ParseGraph(const std::string& text) {
  Graph graph;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::istringstream name(line.substr(0, colon));
    std::string folder;
    if (!(name >> folder)) continue;
    // The entry is created even when no dependency follows, which is how "low:" declares a folder.
    // A second line for the same folder appends to the first one's list.
    std::vector<std::string>& deps = graph[folder];
    std::istringstream rest(line.substr(colon + 1));
    std::string dep;
    while (rest >> dep) deps.push_back(dep);
  }
  return graph;
}

std::vector<std::string> UndeclaredDependencies(const Graph& graph) {
  std::vector<std::string> missing;
  for (const auto& [folder, deps] : graph)
    for (const std::string& dep : deps)
      if (!graph.count(dep)) missing.push_back(folder + " -> " + dep);
  return missing;
}

std::vector<std::string> FindCycle(const Graph& graph) {
  enum State { Unvisited, OnPath, Done };
  // A name looked up for the first time gets the zero enumerator, so Unvisited has to stay first
  // in State.
  std::map<std::string, State> state;
  std::vector<std::string> path;
  std::vector<std::string> cycle;
  std::function<bool(const std::string&)> visit = [&](const std::string& folder) {
    state[folder] = OnPath;
    path.push_back(folder);
    const auto found = graph.find(folder);
    // An undeclared dependency has no entry and is handled as a folder without dependencies.
    if (found != graph.end()) {
      for (const std::string& dep : found->second) {
        if (state[dep] == OnPath) {
          // The path may lead into the cycle from outside, so the copy starts at the repeated
          // folder. With "a: b", "b: c", "c: b" the path is a, b, c when c meets b, and the result
          // is b, c, b without a.
          cycle.assign(std::find(path.begin(), path.end(), dep), path.end());
          cycle.push_back(dep);
          return true;
        }
        if (state[dep] == Unvisited && visit(dep)) return true;
      }
    }
    path.pop_back();
    // Done folders are not entered again, so a folder reached by two routes is no cycle.
    state[folder] = Done;
    return false;
  };
  for (const auto& entry : graph)
    if (state[entry.first] == Unvisited && visit(entry.first)) break;
  return cycle;
}

std::map<std::string, std::set<std::string>> Allowed(const Graph& graph) {
  std::map<std::string, std::set<std::string>> allowed;
  for (const auto& entry : graph) {
    std::set<std::string>& reach = allowed[entry.first];
    std::vector<std::string> todo{entry.first};
    while (!todo.empty()) {
      const std::string folder = todo.back();
      todo.pop_back();
      // A folder already reached is not expanded again; without this the loop would not end on a
      // cyclic graph.
      if (!reach.insert(folder).second) continue;
      const auto found = graph.find(folder);
      if (found != graph.end()) todo.insert(todo.end(), found->second.begin(), found->second.end());
    }
  }
  return allowed;
}

std::vector<Include> ScanIncludes(const std::string& root, const Graph& graph) {
  static const std::set<std::string> skipped{"tests", "bench", "fuzz", "tools"};
  std::vector<Include> includes;
  for (const auto& entry : graph) {
    const fs::path top = fs::path(root) / entry.first;
    if (!fs::is_directory(top)) continue;
    for (auto it = fs::recursive_directory_iterator(top); it != fs::recursive_directory_iterator(); ++it) {
      if (it->is_directory() && skipped.count(it->path().filename().string())) {
        // Only entries below the top folder are tested against the skipped names, so a graph
        // folder that is itself called "tools" would still be walked.
        it.disable_recursion_pending();
        continue;
      }
      const std::string extension = it->path().extension().string();
      if (!it->is_regular_file() || (extension != ".h" && extension != ".cpp")) continue;
      std::ifstream in(it->path());
      std::string line;
      int number = 0;
      while (std::getline(in, line)) {
        ++number;
        const std::string target = QuotedInclude(line);
        const size_t slash = target.find('/');
        // A line that is no include gives an empty target, which has no slash and is dropped here
        // together with includes such as "M2.h".
        if (slash == std::string::npos || !graph.count(target.substr(0, slash))) continue;
        includes.push_back({fs::relative(it->path(), root).generic_string(), number, entry.first,
                            target.substr(0, slash), target});
      }
    }
  }
  // Directory iteration has no specified order, so the sort is what makes the result repeatable.
  std::sort(includes.begin(), includes.end(), [](const Include& a, const Include& b) {
    return a.file != b.file ? a.file < b.file : a.line < b.line;
  });
  return includes;
}

std::vector<Include> Violations(const std::vector<Include>& includes, const Graph& graph) {
  const auto allowed = Allowed(graph);
  std::vector<Include> wrong;
  for (const Include& include : includes) {
    const auto found = allowed.find(include.from);
    if (found == allowed.end() || !found->second.count(include.to)) wrong.push_back(include);
  }
  return wrong;
}

}  // namespace folderorder
