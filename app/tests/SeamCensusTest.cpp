// The census of hook slots. The tables are found in the product's headers (a struct of function
// pointers with a global accessor), their slots named from the header and read from the live table
// that POM_HOOK_TABLE registered: a table or a slot added anywhere is counted without a list here.
#include "objectmodel/Atom.h"
#include "objectmodel/ClassRegManager.h"
#include "objectmodel/HookTables.h"
#include "shell/PomeliaApp.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTextStream>

#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// ---- the tables as their headers declare them ----

// `text` without its comments and the contents of its string and character literals, which keeps
// only what declares something.
QString WithoutComments(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (int i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    const QChar next = i + 1 < text.size() ? text[i + 1] : QChar();
    if (c == QLatin1Char('/') && next == QLatin1Char('/')) {
      while (i < text.size() && text[i] != QLatin1Char('\n')) ++i;
      out += QLatin1Char('\n');
    } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
      const int end = text.indexOf(QLatin1String("*/"), i + 2);
      i = end < 0 ? text.size() : end + 1;
      out += QLatin1Char(' ');
    } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
      out += c;
      for (++i; i < text.size() && text[i] != c; ++i)
        if (text[i] == QLatin1Char('\\')) ++i;
      out += c;
    } else {
      out += c;
    }
  }
  return out;
}

// A struct or class of a header: the function-pointer data members ("slots") among its
// declarations, in order, and the number of its other declarations.
struct Definition {
  QString header;
  std::vector<std::string> slotNames;
  int others = 0;
};

// The top-level declarations of a class body (text between its braces).
QStringList Declarations(const QString& body) {
  QStringList declarations;
  QString current;
  int parens = 0;
  int braces = 0;
  for (const QChar c : body) {
    current += c;
    if (c == QLatin1Char('(')) ++parens;
    if (c == QLatin1Char(')')) --parens;
    if (c == QLatin1Char('{')) ++braces;
    if (c == QLatin1Char('}')) --braces;
    // A declaration ends with a semicolon, an inline body with its closing brace.
    if (parens == 0 && braces == 0 && (c == QLatin1Char(';') || c == QLatin1Char('}'))) {
      static const QRegularExpression access(QStringLiteral("\\b(public|protected|private)\\s*:"));
      current.remove(access);
      current = current.trimmed();
      if (current != QLatin1String(";") && !current.isEmpty()) declarations << current;
      current.clear();
    }
  }
  return declarations;
}

void ReadDefinitions(const QString& text, const QString& header,
                     std::map<std::string, Definition>& definitions) {
  static const QRegularExpression opening(QStringLiteral("\\b(?:struct|class)\\s+(\\w+)\\b[^;{()]*\\{"));
  static const QRegularExpression slot(QStringLiteral("^[^(]*\\(\\s*\\*\\s*(\\w+)\\s*\\)\\s*\\("));
  for (auto it = opening.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch match = it.next();
    int depth = 1;
    int end = match.capturedEnd();
    for (; end < text.size() && depth > 0; ++end) {
      if (text[end] == QLatin1Char('{')) ++depth;
      if (text[end] == QLatin1Char('}')) --depth;
    }
    Definition definition{header, {}, 0};
    for (const QString& declaration :
         Declarations(text.mid(match.capturedEnd(), end - 1 - match.capturedEnd()))) {
      const QRegularExpressionMatch slotMatch = slot.match(declaration);
      if (slotMatch.hasMatch())
        definition.slotNames.push_back(slotMatch.captured(1).toStdString());
      else
        ++definition.others;
    }
    definitions[match.captured(1).toStdString()] = definition;
  }
}

// A hook table as the headers declare it.
struct DeclaredTable {
  std::string accessor;  // "ObjectModelHooks"
  std::string type;      // "CObjectModelHooks"
  QString header;
  std::vector<std::string> slotNames;
  int others = 0;
};

// The hook tables declared by the given header texts (path, text): every struct or class with at
// least one function-pointer data member for which a global accessor is declared, a function at
// namespace scope or a static member function taking nothing and returning a reference to it.
std::vector<DeclaredTable> DeclaredTables(const std::vector<std::pair<QString, QString>>& headers) {
  static const QRegularExpression accessor(
      QStringLiteral("^(?:[ \\t]*static[ \\t]+)?(\\w+)[ \\t]*&[ \\t]*(\\w+)[ \\t]*\\([ \\t]*\\)[ \\t]*;"),
      QRegularExpression::MultilineOption);
  std::map<std::string, Definition> definitions;
  std::multimap<std::string, std::string> accessors;  // type -> accessor
  for (const auto& [path, text] : headers) {
    const QString code = WithoutComments(text);
    ReadDefinitions(code, path, definitions);
    for (auto it = accessor.globalMatch(code); it.hasNext();) {
      const QRegularExpressionMatch match = it.next();
      accessors.emplace(match.captured(1).toStdString(), match.captured(2).toStdString());
    }
  }
  std::vector<DeclaredTable> tables;
  for (const auto& [type, name] : accessors) {
    auto found = definitions.find(type);
    if (found == definitions.end() || found->second.slotNames.empty()) continue;
    tables.push_back({name, type, found->second.header, found->second.slotNames, found->second.others});
  }
  return tables;
}

// ---- the census ----

// Every slot, "<accessor>.<slot>", with whether `installed` says it is set; a table declared but
// not registered, registered but not declared, or whose declaration disagrees with its storage
// adds a failure.
std::map<std::string, bool> SlotStates(const std::vector<DeclaredTable>& declared,
                                       const std::vector<CHookTableEntry>& registered,
                                       const std::function<bool(const CHookTableEntry&, size_t)>& installed,
                                       std::vector<std::string>& failures) {
  std::map<std::string, const CHookTableEntry*> byName;
  for (const CHookTableEntry& entry : registered) byName[entry.name] = &entry;
  std::set<std::string> seen;
  std::map<std::string, bool> states;
  for (const DeclaredTable& table : declared) {
    seen.insert(table.accessor);
    auto found = byName.find(table.accessor);
    if (found == byName.end()) {
      failures.push_back("the hook table " + table.type + " (" + table.accessor + "() in " +
                         table.header.toStdString() +
                         ") is not in the census: define its accessor with POM_HOOK_TABLE");
      for (const std::string& slot : table.slotNames) states[table.accessor + "." + slot] = false;
      continue;
    }
    const CHookTableEntry& entry = *found->second;
    if (table.others != 0 || hooktables::SlotCount(entry) != table.slotNames.size()) {
      failures.push_back("the hook table " + table.type + " declares " +
                         std::to_string(table.slotNames.size()) + " slots and " +
                         std::to_string(table.others) + " other members but stores " +
                         std::to_string(hooktables::SlotCount(entry)) +
                         " slots: a hook table holds only function-pointer slots");
      continue;
    }
    for (size_t i = 0; i < table.slotNames.size(); ++i)
      states[table.accessor + "." + table.slotNames[i]] = installed(entry, i);
  }
  for (const CHookTableEntry& entry : registered)
    if (!seen.count(entry.name))
      failures.push_back(std::string("the registered hook table ") + entry.name +
                         " is declared in no product header");
  return states;
}

// The census's verdicts on the slotNames: each uninstalled slot must be listed as unbuilt; a listed
// slot must exist, be uninstalled and wait for a filler that does not exist yet.
std::vector<std::string> Verdicts(const std::map<std::string, bool>& installed,
                                  const std::map<std::string, std::string>& unbuilt,
                                  const std::function<bool(const std::string&)>& fillerExists) {
  std::vector<std::string> failures;
  for (const auto& [name, filler] : unbuilt) {
    auto found = installed.find(name);
    if (found == installed.end())
      failures.push_back("no such slot: " + name + ": remove it from UnbuiltSeams.txt");
    else if (found->second)
      failures.push_back(name + " is installed now: remove it from UnbuiltSeams.txt");
    else if (fillerExists(filler))
      failures.push_back(name + " waits for " + filler + ", which exists now: install the slot");
  }
  for (const auto& [name, state] : installed)
    if (!state && !unbuilt.count(name))
      failures.push_back(name + " is not installed by the program and not listed as unbuilt");
  return failures;
}

// ---- the product ----

// The product's headers (every folder but tests, benchmarks, fuzzers and build output), read once:
// (path from the repository root, text).
const std::vector<std::pair<QString, QString>>& ProductHeaders() {
  static const std::vector<std::pair<QString, QString>> headers = [] {
    std::vector<std::pair<QString, QString>> read;
    const QString root = QDir(QStringLiteral(POM_SOURCE_DIR)).absolutePath();
    static const QRegularExpression skipped(QStringLiteral("/(tests|bench|fuzz|build[^/]*|\\.git)/"));
    QDirIterator it(root, {QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      const QString relative = path.mid(root.size());
      if (skipped.match(relative).hasMatch()) continue;
      QFile file(path);
      if (file.open(QIODevice::ReadOnly))
        read.emplace_back(relative.mid(1), QString::fromUtf8(file.readAll()));
    }
    return read;
  }();
  return headers;
}

// The text of the product header that defines class or struct `name` (with a body), or null.
const QString* Defining(const QString& name) {
  const QRegularExpression definition(QStringLiteral("\\b(class|struct)\\s+%1\\b[^;{(]*\\{").arg(name));
  for (const auto& [path, text] : ProductHeaders())
    if (text.contains(name) && definition.match(text).hasMatch()) return &text;
  return nullptr;
}

// Whether the filler of a slot exists: a class the class registry knows or a product header
// defines, or a member function declared in the header that defines its class.
bool FillerExists(const std::string& filler) {
  const QString text = QString::fromStdString(filler);
  const int scope = text.indexOf(QStringLiteral("::"));
  const QString className = scope < 0 ? text : text.left(scope);
  if (scope < 0) {
    CClassRegManager* registry = CClassRegManager::GetOrNot();
    if (registry && registry->Find(CAtom(filler.c_str()))) return true;
    return Defining(className) != nullptr;
  }
  const QString* header = Defining(className);
  const QRegularExpression declared(QStringLiteral("\\b%1\\s*\\(").arg(text.mid(scope + 2)));
  return header && declared.match(*header).hasMatch();
}

// The checked-in list of slotNames that stay unset until the class that fills them exists: one
// "<Table>.<slot> <filler>" per line, the filler being a class ("CName") or a member function
// ("CName::Function") of the subsystem that will install the slot.
std::map<std::string, std::string> UnbuiltSeams() {
  std::map<std::string, std::string> listed;
  QFile file(QStringLiteral(POM_SOURCE_DIR "/app/tests/data/UnbuiltSeams.txt"));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
  QTextStream stream(&file);
  while (!stream.atEnd()) {
    const QString line = stream.readLine().trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    const QStringList fields = line.split(QRegularExpression(QStringLiteral("\\s+")));
    EXPECT_EQ(fields.size(), 2) << "a listed slot names the class that fills it: " << line.toStdString();
    listed[fields.value(0).toStdString()] = fields.value(1).toStdString();
  }
  return listed;
}

// The bytes of every registered table.
std::vector<std::vector<char>> Snapshot() {
  std::vector<std::vector<char>> bytes;
  for (const CHookTableEntry& entry : hooktables::Registered()) {
    const char* begin = static_cast<const char*>(entry.table);
    bytes.emplace_back(begin, begin + entry.size);
  }
  return bytes;
}

void Restore(const std::vector<std::vector<char>>& bytes) {
  const std::vector<CHookTableEntry>& tables = hooktables::Registered();
  ASSERT_EQ(bytes.size(), tables.size());
  for (size_t i = 0; i < tables.size(); ++i) std::memcpy(tables[i].table, bytes[i].data(), tables[i].size);
}

// The tables as the program's libraries left them when they were loaded, before any test fixture
// installed or cleared a slot.
const std::vector<std::vector<char>> s_atLoad = Snapshot();

// The program installs every slot of every table, at load time or when the application object
// starts, except the listed ones; a listed slot that gets installed must leave the list, and one
// whose filler arrived must be installed, so the list only shrinks.
TEST(SeamCensus, TheProgramInstallsEverySlotOfEveryTableExceptTheListedUnbuiltOnes) {
  const std::vector<std::vector<char>> saved = Snapshot();
  Restore(s_atLoad);
  PomeliaApp::InstallShellServices();
  std::vector<std::string> failures;
  const std::map<std::string, bool> installed = SlotStates(
      DeclaredTables(ProductHeaders()), hooktables::Registered(), hooktables::IsInstalled, failures);
  Restore(saved);

  for (const std::string& failure : Verdicts(installed, UnbuiltSeams(), FillerExists))
    failures.push_back(failure);
  for (const std::string& failure : failures) ADD_FAILURE() << failure;
  // The census sees the tables of every layer, the toolkit's among them.
  for (const char* slot :
       {"ObjectModelHooks.localText", "UserActionHooks.setIdlePaused", "GLHostHooks.renderViews",
        "UiHooks.toggleCurveboard", "RenderHooks.describeRenderingHost"})
    EXPECT_TRUE(installed.count(slot)) << slot;
}

void SetSlot() {}

// The census itself on made-up headers and tables: what it finds and what fails it.
TEST(SeamCensus, FailsOnAnUnknownTableAndAnUninstalledUnlistedSlotNamingThem) {
  const QString header = QStringLiteral(
      "// struct CCommentedHooks { void (*ghost)() = nullptr; };\n"
      "struct CKnownHooks {\n"
      "  // Unset: nothing. (*notASlot)(int)\n"
      "  void (*first)(int value,\n"
      "                bool (*visit)(int)) = nullptr;\n"
      "  int (*second)() = nullptr;\n"
      "};\n"
      "CKnownHooks& KnownHooks();\n"
      "struct CNewHooks {\n"
      " public:\n"
      "  bool (*fresh)(const char* text = \"(*x)(\") = nullptr;\n"
      "};\n"
      "class CHolder {\n"
      " public:\n"
      "  static CNewHooks& NewHooks();\n"
      "  CKnownHooks& Instance();\n"
      "  void (*callback)() = nullptr;\n"
      "  int count = 0;\n"
      "};\n");
  const std::vector<DeclaredTable> declared = DeclaredTables({{QStringLiteral("x/Hooks.h"), header}});
  ASSERT_EQ(declared.size(), 2u);
  EXPECT_EQ(declared[0].accessor, "KnownHooks");
  EXPECT_EQ(declared[0].slotNames, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(declared[1].accessor, "NewHooks");
  EXPECT_EQ(declared[1].slotNames, (std::vector<std::string>{"fresh"}));

  hooktables::HookSlot known[2] = {&SetSlot, nullptr};
  hooktables::HookSlot extra[1] = {&SetSlot};
  const CHookTableEntry knownEntry{"KnownHooks", known, sizeof(known)};
  const CHookTableEntry newEntry{"NewHooks", extra, sizeof(extra)};
  const CHookTableEntry wideEntry{"NewHooks", known, sizeof(known)};
  const CHookTableEntry strayEntry{"StrayHooks", extra, sizeof(extra)};
  const std::map<std::string, std::string> none;
  const auto nothingExists = [](const std::string&) { return false; };

  struct Case {
    const char* what;
    std::vector<CHookTableEntry> registered;
    std::map<std::string, std::string> unbuilt;
    std::function<bool(const std::string&)> fillerExists;
    std::vector<std::string> failures;  // each one contains the text given here
  } cases[] = {
      {"an unregistered table",
       {knownEntry},
       {{"KnownHooks.second", "CNone"}},
       nothingExists,
       {"CNewHooks (NewHooks() in x/Hooks.h) is not in the census",
        "NewHooks.fresh is not installed by the program and not listed"}},
      {"an uninstalled unlisted slot",
       {knownEntry, newEntry},
       none,
       nothingExists,
       {"KnownHooks.second is not installed by the program and not listed"}},
      {"a listed slot whose filler exists",
       {knownEntry, newEntry},
       {{"KnownHooks.second", "CArrived"}},
       [](const std::string& filler) { return filler == "CArrived"; },
       {"KnownHooks.second waits for CArrived, which exists now"}},
      {"a listed installed slot",
       {knownEntry, newEntry},
       {{"KnownHooks.first", "CNone"}, {"KnownHooks.second", "CNone"}},
       nothingExists,
       {"KnownHooks.first is installed now"}},
      {"a listed slot of no table",
       {knownEntry, newEntry},
       {{"KnownHooks.third", "CNone"}, {"KnownHooks.second", "CNone"}},
       nothingExists,
       {"no such slot: KnownHooks.third"}},
      {"storage unlike the declaration",
       {knownEntry, wideEntry},
       {{"KnownHooks.second", "CNone"}},
       nothingExists,
       {"CNewHooks declares 1 slots and 0 other members but stores 2 slots"}},
      {"a registered table no header declares",
       {knownEntry, newEntry, strayEntry},
       {{"KnownHooks.second", "CNone"}},
       nothingExists,
       {"the registered hook table StrayHooks is declared in no product header"}},
      {"every slot installed or listed",
       {knownEntry, newEntry},
       {{"KnownHooks.second", "CNone"}},
       nothingExists,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> failures;
    const std::map<std::string, bool> states =
        SlotStates(declared, c.registered, hooktables::IsInstalled, failures);
    for (const std::string& failure : Verdicts(states, c.unbuilt, c.fillerExists))
      failures.push_back(failure);
    ASSERT_EQ(failures.size(), c.failures.size()) << ::testing::PrintToString(failures);
    for (size_t i = 0; i < failures.size(); ++i)
      EXPECT_NE(failures[i].find(c.failures[i]), std::string::npos) << failures[i];
  }
}

// The filler check itself: classes and functions that exist are found, others are not.
TEST(SeamCensus, FillersAreFoundInTheRegistryAndTheHeaders) {
  struct Case {
    const char* filler;
    bool exists;
  } cases[] = {
      {"CScene", true},          // registered data object
      {"CDialogManager", true},  // plain class of a header
      {"CAudioManager::RequestPlayFromMainThread", true},
      {"CAudioManager::NoSuchFunction", false},
      {"CNoSuchClassAnywhere", false},
      {"CRenameDialog::CreateOrUpdateDialog", true},
  };
  for (const Case& c : cases) EXPECT_EQ(FillerExists(c.filler), c.exists) << c.filler;
}

}  // namespace
