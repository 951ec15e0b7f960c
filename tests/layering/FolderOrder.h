#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

// The declared order of the source folders and the check of the includes against it. The build
// writes the graph (one line per folder, "name: dep dep ...", the folders it may include
// directly); a folder may include itself and every folder its dependencies reach.
namespace folderorder {

using Graph = std::map<std::string, std::vector<std::string>>;

// Reads the graph text. Blank lines and lines starting with '#' are skipped. A name that appears
// only as a dependency is not added as a folder (see UndeclaredDependencies).
Graph ParseGraph(const std::string& text);

// Dependency names that are not folders of the graph, as "folder -> dependency".
std::vector<std::string> UndeclaredDependencies(const Graph& graph);

// One cycle of the graph as the folders along it, first repeated at the end ("a", "b", "a"), or
// empty when the graph has none.
std::vector<std::string> FindCycle(const Graph& graph);

// For each folder, the folders it may include: itself and everything its dependencies reach.
std::map<std::string, std::set<std::string>> Allowed(const Graph& graph);

// A quoted include whose first path component names a folder of the graph.
struct Include {
  std::string file;    // path from the source root, '/' separated
  int line = 0;        // 1-based
  std::string from;    // the folder the file is in
  std::string to;      // the folder the include names
  std::string target;  // the included path as written
};

// Every `#include "folder/..."` in the .h and .cpp files below the graph's folders under `root`,
// skipping the tests/, bench/, fuzz/ and tools/ folders at any depth. Sorted by file and line.
std::vector<Include> ScanIncludes(const std::string& root, const Graph& graph);

// The includes of `includes` that the graph does not allow.
std::vector<Include> Violations(const std::vector<Include>& includes, const Graph& graph);

}  // namespace folderorder
