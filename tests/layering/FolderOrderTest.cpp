/*
 * Tries the folder-order functions on small graphs and a temporary source tree, then applies them
 * to the product. The FolderOrderCheck tests pin exact results, including the wording of Describe.
 * The FolderOrder tests read the graph at POM_FOLDER_GRAPH, require it to be complete and free of
 * cycles, and scan POM_SOURCE_DIR with it. Violations are turned into text first, so that a
 * failure lists each offending file and line.
 */
#include "FolderOrder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace fs = std::filesystem;
using namespace folderorder;

namespace {

// A file that cannot be opened gives an empty string, the same as an empty file; DeclaredGraph
// relies on this to report a missing graph.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Join(const std::vector<std::string>& parts, const char* separator) {
  std::string joined;
  // No separator goes before the first part: a, b, a joined with " -> " gives "a -> b -> a".
  for (const std::string& part : parts) joined += (joined.empty() ? "" : separator) + part;
  return joined;
}

std::string Describe(const Include& include) {
  return include.file + ":" + std::to_string(include.line) + ": " + include.from + " includes \"" +
         include.target + "\" of " + include.to + ", which is not below it";
}

// A source tree of a few folders in a temporary directory.
class SourceTree {
 public:
  // The process id keeps test processes that run at the same time apart. Within one process the
  // name is the same for each tree, so only one may exist at a time: a second would delete the
  // first one's files. Clearing the directory removes what an earlier process with the same id
  // left, which the scan would otherwise pick up.
  SourceTree() {
    _root = fs::temp_directory_path() / ("folder-order-" + std::to_string(::getpid()));
    fs::remove_all(_root);
  }
  ~SourceTree() { fs::remove_all(_root); }
  void Write(const std::string& path, const std::string& text) {
    fs::create_directories((_root / path).parent_path());
    // The unnamed stream is closed at the end of the statement, so the text is on disk before a
    // scan reads it.
    std::ofstream(_root / path) << text;
  }
  std::string Root() const { return _root.string(); }

 private:
  fs::path _root;
};

TEST(FolderOrderCheck, FindsCyclesAndUndeclaredDependencies) {
  struct Case {
    const char* graph;
    std::vector<std::string> cycle;
    std::vector<std::string> undeclared;
  };
  // Cycles start at the alphabetically first folder on them here, because the search goes through
  // a sorted map. In the fifth case it begins at a, finishes low, enters b and meets a again,
  // which gives a, b, a.
  const Case cases[] = {
      {"low:\nmid: low\ntop: mid low\n", {}, {}},
      {"# comment\n\nlow:\nmid: low\n", {}, {}},
      {"self: self\n", {"self", "self"}, {}},
      {"a: b\nb: c\nc: a\n", {"a", "b", "c", "a"}, {}},
      {"low:\na: low b\nb: a\n", {"a", "b", "a"}, {}},
      {"low: gone\nmid: low other\n", {}, {"low -> gone", "mid -> other"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.graph);
    const Graph graph = ParseGraph(c.graph);
    EXPECT_EQ(FindCycle(graph), c.cycle);
    EXPECT_EQ(UndeclaredDependencies(graph), c.undeclared);
  }
}

TEST(FolderOrderCheck, AllowsOnlyTheFoldersBelow) {
  // A diamond: mid and side both stand on low, but neither reaches the other, so an include
  // between them is wrong in either direction.
  const Graph graph = ParseGraph("low:\nmid: low\nside: low\ntop: mid side\n");
  const auto allowed = Allowed(graph);
  EXPECT_EQ(allowed.at("low"), (std::set<std::string>{"low"}));
  EXPECT_EQ(allowed.at("mid"), (std::set<std::string>{"low", "mid"}));
  EXPECT_EQ(allowed.at("top"), (std::set<std::string>{"low", "mid", "side", "top"}));

  SourceTree tree;
  tree.Write("low/A.h", "#pragma once\n#include \"low/B.h\"\n#include <vector>\n");
  tree.Write("low/internal/C.cpp",
             "// #include \"mid/X.h\" in a comment is no include\n  #  include \"mid/M.h\"\n");
  // These two files would add violations from low to top if the scan entered tests or bench.
  tree.Write("low/tests/T.cpp", "#include \"top/T.h\"\n");
  tree.Write("low/sub/bench/B.cpp", "#include \"top/T.h\"\n");
  // Only the first two includes are expected: "unknown" is no folder of the graph and "M2.h" names
  // no folder at all.
  tree.Write("mid/M.cpp",
             "#include \"low/A.h\"\n#include \"side/S.h\"\n#include \"unknown/U.h\"\n#include \"M2.h\"\n");
  tree.Write("mid/M.txt", "#include \"top/T.h\"\n");
  tree.Write("side/S.h", "#include \"low/A.h\"\n");
  tree.Write("top/T.cpp", "#include \"mid/M.h\"\n#include \"side/S.h\"\n#include \"low/A.h\"\n");

  const std::vector<Include> includes = ScanIncludes(tree.Root(), graph);
  std::vector<std::string> scanned;
  for (const Include& include : includes)
    scanned.push_back(include.file + ":" + std::to_string(include.line) + " " + include.target);
  EXPECT_EQ(scanned,
            (std::vector<std::string>{"low/A.h:2 low/B.h", "low/internal/C.cpp:2 mid/M.h",
                                      "mid/M.cpp:1 low/A.h", "mid/M.cpp:2 side/S.h", "side/S.h:1 low/A.h",
                                      "top/T.cpp:1 mid/M.h", "top/T.cpp:2 side/S.h", "top/T.cpp:3 low/A.h"}));

  std::vector<std::string> wrong;
  for (const Include& include : Violations(includes, graph)) wrong.push_back(Describe(include));
  EXPECT_EQ(wrong, (std::vector<std::string>{
                       "low/internal/C.cpp:2: low includes \"mid/M.h\" of mid, which is not below it",
                       "mid/M.cpp:2: mid includes \"side/S.h\" of side, which is not below it"}));
}

// The product's declared graph, written by the build from the pom_subsystem calls.
Graph DeclaredGraph() {
  // The check for an empty text does not stop the test; the caller goes on with an empty graph.
  const std::string text = ReadFile(POM_FOLDER_GRAPH);
  EXPECT_FALSE(text.empty()) << "no folder graph at " << POM_FOLDER_GRAPH;
  return ParseGraph(text);
}

TEST(FolderOrder, DeclaredGraphIsCompleteAndHasNoCycle) {
  const Graph graph = DeclaredGraph();
  for (const char* folder : {"objectmodel", "app", "render", "ui", "online", "scene", "animation", "views",
                             "skinning", "autorig", "interaction", "menus", "shell", "Kestrune"})
    EXPECT_TRUE(graph.count(folder)) << folder << " is missing from the declared graph";
  // at() throws when the folder is missing, after the loop above has already reported it by name.
  EXPECT_TRUE(graph.at("objectmodel").empty());
  EXPECT_EQ(UndeclaredDependencies(graph), std::vector<std::string>{});
  const std::vector<std::string> cycle = FindCycle(graph);
  EXPECT_TRUE(cycle.empty()) << "the declared folder graph has a cycle: " << Join(cycle, " -> ");
}

TEST(FolderOrder, ProductIncludesFollowTheDeclaredOrder) {
  const Graph graph = DeclaredGraph();
  const std::vector<Include> includes = ScanIncludes(POM_SOURCE_DIR, graph);
  // A wrong source directory would give no includes and therefore no violations, so the test must
  // stop here instead of passing on an empty scan.
  ASSERT_GT(includes.size(), 1000u) << "the scan found too few includes under " << POM_SOURCE_DIR;
  std::vector<std::string> wrong;
  for (const Include& include : Violations(includes, graph)) wrong.push_back(Describe(include));
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " includes run against the folder order:\n"
                             << Join(wrong, "\n");
}

}  // namespace
