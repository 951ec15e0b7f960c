/*
 * Checks how the parameters of an action are written into a log line and read back when the line
 * is replayed. CParamList holds typed parameters and joins their text forms; SplitLine cuts a line
 * into tokens, and CParamListString converts those tokens through the same kind of readers that
 * copy values out of a CParamList. Vectors read from text need a CParamValueStore to own them.
 * Object pointers travel as paths, which the finder set by the ParamListObjects fixture resolves
 * in its document, so that finder must be in place before such a token is read. Most tests write,
 * split, read and compare.
 */
#include "app/actions/ParamList.h"
#include "app/actions/ParamListString.h"
#include "objectmodel/DataObjectContentRegManager.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"

#include <gtest/gtest.h>

#include <glm/vec4.hpp>

#include <vector>

// Readable texts in failure messages.
static void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace {

// The parameter tokens of a logged line: the line split as replay splits it, without the name.
std::vector<QString> ParamTokens(const CParamListBase& params) {
  // ConvertToString begins with the blank that separates the first parameter from the action name,
  // so a name can be put directly in front. The newline stands for the end of a logged line, which
  // SplitLine drops.
  std::vector<QString> tokens =
      CParamListString::SplitLine(QStringLiteral("Action") + params.ConvertToString() + "\n");
  EXPECT_FALSE(tokens.empty());
  EXPECT_EQ(tokens.front(), QStringLiteral("Action"));
  if (!tokens.empty()) tokens.erase(tokens.begin());
  return tokens;
}

TEST(ParamList, TextFormOfEachValueType) {
  std::vector<unsigned> indices{4, 0, 17};
  std::vector<bool> flags{true, false};
  std::vector<unsigned> inner1{1, 2};
  std::vector<unsigned> inner2;
  // The parameters built from these vectors hold pointers, so the vectors have to outlive the
  // lists that use them.
  std::vector<std::vector<unsigned>*> nested{&inner1, &inner2};
  std::vector<unsigned> none;
  struct Case {
    CParameter* param;
    const char* text;
  };
  // A null vector is written as Null and an empty one as {}, which keeps them apart on reading.
  // Strings and atoms are quoted, so a text can hold blanks without being cut. Six digits are
  // tried for a float first: 16777216 would become 1.67772e+07, which reads back as 16777200, so
  // all eight digits are written.
  const Case cases[] = {
      {new CParameterDirect<int>(-3), "-3"},
      {new CParameterDirect<unsigned char>(200), "200"},
      {new CParameterDirect<unsigned short>(65535), "65535"},
      {new CParameterDirect<unsigned>(4000000000u), "4000000000"},
      {new CParameterDirect<unsigned long>(12345678901ul), "12345678901"},
      {new CParameterDirect<float>(0.5f), "0.5"},
      {new CParameterDirect<float>(100.f), "100"},
      {new CParameterDirect<float>(0.123456f), "0.123456"},
      // More digits only where six would read back as another float.
      {new CParameterDirect<float>(1.f / 3.f), "0.33333334"},
      {new CParameterDirect<float>(0.1234567f), "0.1234567"},
      {new CParameterDirect<float>(16777216.f), "16777216"},
      {new CParameterDirect<bool>(false), "0"},
      {new CParameterDirect<bool>(true), "1"},
      {new CParameterDirect<QString>("Left Arm"), "\"Left Arm\""},
      {new CParameterDirect<QString>("say \"hi\"\\now\n"), R"("say \"hi\"\\now\n")"},
      {new CParameterDirect<QString>(""), "\"\""},
      {new CParameterDirect<CAtom>(CAtom("Opacity")), "\"Opacity\""},
      {new CParameterDirect<CAtom>(CAtom()), "\"\""},
      {new CParameterDirect<glm::vec4>(glm::vec4(1.f, 0.25f, -2.f, 0.f)), "(1, 0.25, -2, 0)"},
      {new CParameterDirect<std::vector<unsigned>*>(&indices), "{4, 0, 17}"},
      {new CParameterDirect<std::vector<unsigned>*>(&none), "{}"},
      {new CParameterDirect<std::vector<unsigned>*>(nullptr), "Null"},
      {new CParameterDirect<std::vector<bool>*>(&flags), "{1, 0}"},
      {new CParameterDirect<std::vector<std::vector<unsigned>*>*>(&nested), "{{1, 2}, {}}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The list takes over the parameter and destroys it, so each entry of the table can be used
    // just once.
    const CParamList list(1, c.param);
    EXPECT_EQ(list.ConvertToString(), QStringLiteral(" ") + QString::fromUtf8(c.text));
  }
}

TEST(ParamList, TextFormJoinsParametersWithOneBlankEach) {
  EXPECT_EQ(CParamList().ConvertToString(), QString()) << "a parameterless line is the bare name";
  const CParamList list(3, new CParameterDirect<QString>("a b"), new CParameterDirect<int>(3),
                        new CParameterDirect<bool>(true));
  // Each parameter brings its own leading blank, which is why the empty list above adds nothing to
  // the name.
  EXPECT_EQ(list.ConvertToString(), QStringLiteral(" \"a b\" 3 1"));
}

TEST(ParamList, ReadParamsCopiesValuesInOrder) {
  std::vector<unsigned> indices{7, 8};
  const CParamList list(4, new CParameterDirect<int>(-12), new CParameterDirect<QString>("Hip"),
                        new CParameterDirect<float>(2.5f),
                        new CParameterDirect<std::vector<unsigned>*>(&indices));
  int number = 0;
  QString name;
  float value = 0.f;
  std::vector<unsigned>* read = nullptr;
  // Readers are matched to parameters by position, and each must have the type of the value it
  // receives. The list takes ownership of the readers, so they are created inline and never
  // deleted here.
  list.ReadParams(4, new CReadParameterDirect<int>(&number), new CReadParameterDirect<QString>(&name),
                  new CReadParameterDirect<float>(&value),
                  new CReadParameterDirect<std::vector<unsigned>*>(&read));
  EXPECT_EQ(number, -12);
  EXPECT_EQ(name, QStringLiteral("Hip"));
  EXPECT_EQ(value, 2.5f);
  EXPECT_EQ(read, &indices) << "pointer values are copied, not the vector";

  QString second;
  // Positions count from 0, so 1 is the name.
  list.GetParam(1, new CReadParameterDirect<QString>(&second));
  EXPECT_EQ(second, QStringLiteral("Hip"));
}

TEST(ParamList, ReadsNothingOfTheWrongTypeOrBeyondTheList) {
  const CParamList list(1, new CParameterDirect<int>(5));
  QString wrongType = "unchanged";
  int beyond = 99;
  int beyondCount = 77;
  // The first reader sits at a valid position but has the wrong type; the second has the right
  // type but lies past the count. Neither may write to its target.
  list.ReadParams(1, new CReadParameterDirect<QString>(&wrongType),
                  new CReadParameterDirect<int>(&beyondCount));
  // The list has one parameter, at position 0, so position 1 is already outside.
  list.GetParam(1, new CReadParameterDirect<int>(&beyond));
  EXPECT_EQ(wrongType, QStringLiteral("unchanged")) << "an int must not be copied into a QString";
  EXPECT_EQ(beyondCount, 77) << "readers past `count` are only destroyed";
  EXPECT_EQ(beyond, 99);

  const CParamListString tokens({QStringLiteral("4")});
  int fromText = 0;
  int pastTokens = 55;
  // Two values are asked for but there is one token, so the second target keeps its 55.
  tokens.ReadParams(2, new CReadParameterDirect<int>(&fromText), new CReadParameterDirect<int>(&pastTokens));
  EXPECT_EQ(fromText, 4);
  EXPECT_EQ(pastTokens, 55) << "a text list never reads past its tokens";
}

// Counts live parameters and readers, to show that lists destroy what they are given.
int gLive = 0;
// Claims the type int, so it passes for an ordinary int parameter while the constructor and
// destructor keep the count.
struct CountedParameter : CParameter {
  CountedParameter() : CParameter(CTypeAtom<int>::GetAtom()) { ++gLive; }
  ~CountedParameter() override { --gLive; }
  const void* GetValue() const override { return &value; }
  QString ConvertToString() const override { return QStringLiteral("x"); }
  int value = 1;
};
// Accepts whatever it is given and stores nothing, since just its lifetime matters here.
struct CountedReader : CReadParameter {
  CountedReader() : CReadParameter(CTypeAtom<int>::GetAtom()) { ++gLive; }
  ~CountedReader() override { --gLive; }
  void SetValue(const void*) override {}
  bool ConvertFromString(const QString&, CParamValueStore*) override { return true; }
};

TEST(ParamList, ListsDestroyTheirParametersAndEveryReader) {
  // The counter is shared by the process, so it starts from zero again when the test is repeated.
  gLive = 0;
  {
    // One parameter more than the count: the extra one is destroyed at once, never leaked.
    const CParamList list(2, new CountedParameter, new CountedParameter, new CountedParameter);
    EXPECT_EQ(list.GetCount(), 2u);
    // Three parameters were created, and the one past the count is already gone.
    EXPECT_EQ(gLive, 2);
    // One reader is used and the other lies past the count; both must be destroyed by the call.
    list.ReadParams(1, new CountedReader, new CountedReader);
    // Nothing is stored at position 5, but the reader is still consumed.
    list.GetParam(5, new CountedReader);
    EXPECT_EQ(gLive, 2);
    const CParamListString text({QStringLiteral("1")});
    // The count is larger than both the number of readers and the single token, and still no
    // reader may survive.
    text.ReadParams(3, new CountedReader, new CountedReader);
    EXPECT_EQ(gLive, 2);
  }
  // Leaving the block destroyed the list and with it the two parameters it still owned.
  EXPECT_EQ(gLive, 0);
}

TEST(ParamListString, SplitLineCases) {
  struct Case {
    const char* line;
    std::vector<const char*> tokens;
  };
  // Tokens keep their quotes and escapes; undoing those is left to the later conversion. Two
  // blanks in a row enclose an empty token, while a blank at the end adds none. Inside quotes a
  // backslash protects the next character, so in "ends with \\" the pair is one escaped backslash
  // and the quote after it closes the token. Brackets are followed through their nesting, which
  // keeps {{1, 2}, {}} whole, but an unclosed one is cut at the next blank like an unterminated
  // quote.
  const Case cases[] = {
      {"", {}},
      {"\n", {}},
      {"Undo\n", {"Undo"}},
      {"Open \"/home/me/My Scenes/a.pom\"", {"Open", "\"/home/me/My Scenes/a.pom\""}},
      {"A 1  2", {"A", "1", "", "2"}},
      {"A 1 ", {"A", "1"}},
      // An unterminated quote is cut at the next blank and keeps its quote character.
      {"A \"open name 3", {"A", "\"open", "name", "3"}},
      {R"(A "say \"a b\"" 3)", {"A", R"("say \"a b\"")", "3"}},
      {R"(A "ends with \\" 3)", {"A", R"("ends with \\")", "3"}},
      {"A {\"x y\", \"z\"} {{1, 2}, {}} (1, 2, 3, 4) 5",
       {"A", "{\"x y\", \"z\"}", "{{1, 2}, {}}", "(1, 2, 3, 4)", "5"}},
      {R"(A Bind\ pose 2)", {"A", R"(Bind\ pose)", "2"}},
      {"A {1, 2", {"A", "{1,", "2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<QString> expected;
    for (const char* token : c.tokens) expected.push_back(QString::fromUtf8(token));
    EXPECT_EQ(CParamListString::SplitLine(QString::fromUtf8(c.line)), expected);
  }
}

// Every written line replays to the same values, and a replayed line is logged as the same text.
TEST(ParamListString, LoggedStringsReplayToTheSameValues) {
  // Each text holds something the line format itself uses: blanks, quotes, backslashes, newlines,
  // brackets or the word Null. Newlines have to be escaped because a raw one would end the line,
  // and the non-ASCII texts have to come through unchanged.
  const char* const texts[] = {
      "plain",
      "",
      "two  blanks and a trailing blank ",
      " leading blank",
      "a \"quoted\" name",
      "\"",
      "\\",
      "C:\\Users\\me\\",
      "line\nbreak\r\n",
      "{not, a} (list)",
      "Null",
      "Épaule_gauche",
      "骨盤 ボーン",
      "emoji 🦴 bone",
      "ends with backslash quote \\\"",
  };
  for (const char* utf8 : texts) {
    const QString text = QString::fromUtf8(utf8);
    SCOPED_TRACE(utf8);
    // The same text is logged as string and as atom. The int after them shows that the end of the
    // quoted tokens was found correctly.
    const CParamList logged(3, new CParameterDirect<QString>(text), new CParameterDirect<CAtom>(CAtom(text)),
                            new CParameterDirect<int>(3));
    const std::vector<QString> tokens = ParamTokens(logged);
    // A text cut at one of its blanks, or one that swallowed its neighbour, would give another
    // number of tokens.
    ASSERT_EQ(tokens.size(), 3u);
    const CParamListString replay(tokens);
    // CParamListString can write its tokens back as a line, so an action replayed from text leaves
    // the same log entry as the first run.
    EXPECT_EQ(replay.ConvertToString(), logged.ConvertToString());

    QString string;
    CAtom atom;
    int number = 0;
    replay.ReadParams(3, new CReadParameterDirect<QString>(&string), new CReadParameterDirect<CAtom>(&atom),
                      new CReadParameterDirect<int>(&number));
    EXPECT_EQ(string, text);
    EXPECT_EQ(atom, CAtom(text));
    EXPECT_EQ(number, 3);
  }
}

TEST(ParamListString, NumbersVectorsAndVectorsReplay) {
  // Covers a value with few digits, values that need up to nine, and the edges of the float range.
  // 16777217 is not a float and is rounded to 16777216 by the literal already. Since -0 and 0
  // compare equal, the sign of zero is not checked below.
  const float floats[] = {0.5f, 1.f / 3.f, 0.1234567f, -1e-7f, 3.4e38f, 16777217.f, 1.17549435e-38f, -0.f};
  for (float f : floats) {
    SCOPED_TRACE(f);
    const CParamList logged(1, new CParameterDirect<float>(f));
    float back = 0.f;
    CParamListString(ParamTokens(logged)).ReadParams(1, new CReadParameterDirect<float>(&back));
    EXPECT_EQ(back, f);
  }

  std::vector<unsigned> inner1{1, 2};
  std::vector<unsigned> inner2;
  std::vector<std::vector<unsigned>*> nested{&inner1, &inner2};
  std::vector<bool> flags{true, false, true};
  const CParamList logged(
      6, new CParameterDirect<glm::vec4>(glm::vec4(0.1f, -2.f, 1e10f, 0.3333333f)),
      new CParameterDirect<std::vector<std::vector<unsigned>*>*>(&nested),
      new CParameterDirect<std::vector<bool>*>(&flags), new CParameterDirect<std::vector<unsigned>*>(nullptr),
      new CParameterDirect<unsigned char>(255), new CParameterDirect<unsigned long>(~0ul));
  // Kept as a named object for the rest of the test, while the vectors read through it are
  // examined by pointer.
  const CParamListString replay(ParamTokens(logged));
  // The targets start with values that differ from the expected ones, here 9 and below a non-null
  // pointer for the null vector, so a reader that did nothing would be noticed.
  glm::vec4 vec(9.f);
  std::vector<std::vector<unsigned>*>* nestedBack = nullptr;
  std::vector<bool>* flagsBack = nullptr;
  std::vector<unsigned>* nullBack = &inner1;
  unsigned char byte = 0;
  unsigned long big = 0;
  replay.ReadParams(6, new CReadParameterDirect<glm::vec4>(&vec),
                    new CReadParameterDirect<std::vector<std::vector<unsigned>*>*>(&nestedBack),
                    new CReadParameterDirect<std::vector<bool>*>(&flagsBack),
                    new CReadParameterDirect<std::vector<unsigned>*>(&nullBack),
                    new CReadParameterDirect<unsigned char>(&byte),
                    new CReadParameterDirect<unsigned long>(&big));
  EXPECT_EQ(vec, glm::vec4(0.1f, -2.f, 1e10f, 0.3333333f));
  ASSERT_NE(nestedBack, nullptr);
  ASSERT_EQ(nestedBack->size(), 2u);
  // Text carries the contents and not the addresses, so the inner vectors are compared by value.
  EXPECT_EQ(*(*nestedBack)[0], inner1);
  EXPECT_EQ(*(*nestedBack)[1], inner2);
  ASSERT_NE(flagsBack, nullptr);
  EXPECT_EQ(*flagsBack, flags);
  EXPECT_EQ(nullBack, nullptr);
  EXPECT_EQ(byte, 255);
  // The largest unsigned long has to come back without passing through a narrower or signed type.
  EXPECT_EQ(big, ~0ul);
}

TEST(ParamListString, TokensThatDoNotConvert) {
  struct NumberCase {
    const char* token;
    int expected;
    bool ok;
  };
  const NumberCase ints[] = {
      {"42", 42, true}, {"-7", -7, true}, {"abc", 0, false}, {"", 0, false}, {"1.5", 0, false}};
  for (const NumberCase& c : ints) {
    SCOPED_TRACE(c.token);
    // Starts at 123 so that the 0 left by a failed conversion can be told from an untouched value.
    // "1.5" fails as a whole and is not cut to 1.
    int value = 123;
    EXPECT_EQ(CParamText<int>::FromString(c.token, value, nullptr), c.ok);
    EXPECT_EQ(value, c.expected) << "a failed number reads as 0";
  }

  // Numbers outside 0 to 255 are refused rather than wrapped: -1 gives 0 and false, not 255. For
  // 256 wrapping would also give 0, so just the returned flag tells the two apart.
  const NumberCase bytes[] = {{"255", 255, true}, {"256", 0, false}, {"-1", 0, false}, {"A", 0, false}};
  for (const NumberCase& c : bytes) {
    SCOPED_TRACE(c.token);
    unsigned char value = 9;
    EXPECT_EQ(CParamText<unsigned char>::FromString(c.token, value, nullptr), c.ok);
    EXPECT_EQ(value, c.expected);
  }

  bool flag = false;
  EXPECT_TRUE(CParamText<bool>::FromString("2", flag, nullptr));
  EXPECT_TRUE(flag) << "any non-zero number is true";
  EXPECT_FALSE(CParamText<bool>::FromString("yes", flag, nullptr));
  // The flag was true from the conversion before, so a failure actively resets it to false.
  EXPECT_FALSE(flag);

  // Shapes that are not a vector leave the value unchanged.
  const glm::vec4 before(1.f, 2.f, 3.f, 4.f);
  // In turn: a component too few, a component that is no number, no parentheses, and no closing
  // parenthesis.
  for (const char* token : {"(1, 2, 3)", "(1, 2, x, 4)", "1, 2, 3, 4", "(1, 2, 3, 4"}) {
    SCOPED_TRACE(token);
    glm::vec4 vec = before;
    EXPECT_FALSE(CParamText<glm::vec4>::FromString(token, vec, nullptr));
    EXPECT_EQ(vec, before);
  }

  std::vector<unsigned> original{5};
  std::vector<unsigned>* pointer = &original;
  // The vector read would be a new object, and with a null store the pointer keeps its old target.
  EXPECT_FALSE(CParamText<std::vector<unsigned>*>::FromString("{1, 2}", pointer, nullptr))
      << "without a store nothing can own the vector read";
  EXPECT_EQ(pointer, &original);
  CParamValueStore store;
  // A false result does not mean an unchanged pointer here. The braces are valid, so a new vector
  // owned by the store replaces the old one and holds the elements that could be read; it may be
  // used just as long as the store lives.
  EXPECT_FALSE(CParamText<std::vector<unsigned>*>::FromString("{1, x, 3}", pointer, &store));
  ASSERT_NE(pointer, &original);
  EXPECT_EQ(*pointer, (std::vector<unsigned>{1, 3})) << "an element that does not read is left out";
  pointer = &original;
  // Without braces the token is no vector at all, so nothing is created and the pointer stays as
  // it was.
  EXPECT_FALSE(CParamText<std::vector<unsigned>*>::FromString("1, 2", pointer, &store));
  EXPECT_EQ(pointer, &original);
}

}  // namespace

namespace {

// Object parameters, resolved in one document as the workspace's current document would be.
CFileObject* gDocument = nullptr;

// Gives each test a fresh document and directs object lookups to it. The finder is a lambda
// without captures that reads the global gDocument, so both have to be set up and taken down
// together.
class ParamListObjects : public testing::Test {
 protected:
  // GoogleTest runs this once, before the first SetUp creates a document.
  static void SetUpTestSuite() { CDataObjectContentRegManager::FinalizeAll(); }
  void SetUp() override {
    gDocument = CFileObject::Create_();
    paramtext::SetObjectFinder(
        [](const QString& fullName) { return gDocument->GetObjectFromFullName(fullName); });
  }
  void TearDown() override {
    // The finder is removed first, since it would otherwise go through gDocument while the
    // document is destroyed and after the pointer is cleared.
    paramtext::SetObjectFinder(nullptr);
    gDocument->SetUndoSuspended(true);
    gDocument->Destroy();
    gDocument = nullptr;
  }

  // Without a parent the object is put directly under the document, so its path is just its own
  // name.
  template <class C>
  static C* Make(const char* name, CDataObject* parent = nullptr) {
    C* object = C::Create_();
    object->SetName(CAtom(name));
    object->SetParent(parent ? parent : gDocument);
    return object;
  }
};

TEST_F(ParamListObjects, ObjectsAreWrittenAsQuotedFullNames) {
  CDummy* rig = Make<CDummy>("Rig");
  CDummy* arm = Make<CDummy>("Arm", rig);
  const CParamList list(2, new CParameterDirect<CDummy*>(arm), new CParameterDirect<int>(3));
  // The document contributes nothing to the path, so an object two levels down reads Rig/Arm and
  // its top-level parent just Rig.
  EXPECT_EQ(list.ConvertToString(), QStringLiteral(" \"") + arm->GetFullName() + "\" 3");
  EXPECT_EQ(arm->GetFullName(), QStringLiteral("Rig/Arm"));

  struct Case {
    CDataObject* object;
    const char* text;
  };
  // BindPoseBits is a marker value in the shape of a pointer and points to no object, so it must
  // be recognised before anything is dereferenced. Like Null it is written without quotes, which
  // separates both from objects of that name. The document is the root, so its path is empty.
  const Case cases[] = {
      {nullptr, "Null"},
      {reinterpret_cast<CDataObject*>(paramtext::BindPoseBits), R"(Bind\ pose)"},
      {gDocument, "\"\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(CParamList(1, new CParameterDirect<CDataObject*>(c.object)).ConvertToString(),
              QStringLiteral(" ") + c.text);
  }
}

TEST_F(ParamListObjects, ObjectTokensReadBack) {
  CDummy* rig = Make<CDummy>("Rig");
  CDataObject* plain = Make<CDataObject>("Plain", rig);
  CDummy* named = Make<CDummy>("Null");
  struct Case {
    const char* token;
    CDataObject* expected;
    bool ok;
  };
  // Quotes decide between Null the keyword and an object called Null. Lookup respects case, so
  // "rig" does not find Rig. An empty path leads to the document itself.
  const Case cases[] = {
      {"Null", nullptr, true},
      {"\"Null\"", named, true},  // quoted, it is a name like any other
      {R"(Bind\ pose)", reinterpret_cast<CDataObject*>(paramtext::BindPoseBits), true},
      {"\"Rig\"", rig, true},
      {"Rig", rig, true},  // unquoted names of older lines still read
      {"\"Rig/Plain\"", plain, true},
      {"\"\"", gDocument, true},
      {"\"Rig/Nobody\"", nullptr, false},
      {"\"rig\"", nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.token);
    // Starts at a real object to show that a token naming nothing sets the pointer to null and
    // does not leave the old one.
    CDataObject* object = rig;
    EXPECT_EQ(CParamText<CDataObject*>::FromString(c.token, object, nullptr), c.ok);
    EXPECT_EQ(object, c.expected);
  }

  // An object of another class than the reader's reads as null.
  CDummy* dummy = rig;
  // The path is valid, but Plain is a CDataObject and no CDummy, so the typed read fails.
  EXPECT_FALSE(CParamText<CDummy*>::FromString("\"Rig/Plain\"", dummy, nullptr));
  EXPECT_EQ(dummy, nullptr);
  const CDummy* constDummy = nullptr;
  // A reader for a pointer to const finds the same object as one for a plain pointer.
  EXPECT_TRUE(CParamText<const CDummy*>::FromString("\"Rig\"", constDummy, nullptr));
  EXPECT_EQ(constDummy, rig);

  // Without a finder a correct name cannot be resolved either, and the result is null, not a stale
  // object.
  paramtext::SetObjectFinder(nullptr);
  CDataObject* object = rig;
  EXPECT_FALSE(CParamText<CDataObject*>::FromString("\"Rig\"", object, nullptr)) << "no document to look in";
  EXPECT_EQ(object, nullptr);
}

// A logged path names exactly the logged object: a "/" inside a name is no step down, an unnamed
// object is not its parent, and names that look like the escapes stay names.
TEST_F(ParamListObjects, PathsOfAwkwardNamesReplayToExactlyTheLoggedObject) {
  // The order of creation matters below: under Scene, a is child 0, a/b is child 1 and the unnamed
  // object is child 2, which its path #2 refers to. A new sibling put before it would shift that
  // number.
  CDummy* scene = Make<CDummy>("Scene");
  CDummy* a = Make<CDummy>("a", scene);
  CDummy* b = Make<CDummy>("b", a);
  CDummy* slashed = Make<CDummy>("a/b", scene);
  CDummy* unnamed = Make<CDummy>("", scene);
  CDummy* belowUnnamed = Make<CDummy>("x", unnamed);
  CDummy* hashName = Make<CDummy>("#1", scene);
  CDummy* backslashes = Make<CDummy>("c:\\d\\", scene);
  // If objects without a name were given one on creation, the #2 cases would no longer cover what
  // they are meant to cover, so the test stops here.
  ASSERT_EQ(unnamed->GetName().GetName(), QString()) << "the fixture needs an object without a name";
  ASSERT_NE(slashed->GetName().GetName(), QString());

  struct Case {
    CDataObject* object;
    const char* path;
  };
  // A slash inside a name is written as \/ so that it is not taken for a step down; without that,
  // a/b and the child b of a would share one path. An unnamed object is given by its position
  // after a #. A name that itself begins with # gets a backslash in front, and a backslash in a
  // name is doubled.
  const Case cases[] = {
      {b, "Scene/a/b"},         {slashed, "Scene/a\\/b"},
      {unnamed, "Scene/#2"},    {belowUnnamed, "Scene/#2/x"},
      {hashName, "Scene/\\#1"}, {backslashes, "Scene/c:\\\\d\\\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(paramtext::ObjectPath(c.object), QString::fromUtf8(c.path));
    const QString token = CParamText<CDataObject*>::ToString(c.object);
    CDataObject* read = nullptr;
    // The path has to lead back to the same object, which also proves that no two of the six share
    // a path.
    EXPECT_TRUE(CParamText<CDataObject*>::FromString(token, read, nullptr)) << token.toStdString();
    EXPECT_EQ(read, c.object) << token.toStdString();
  }

  // Malformed and missing paths find nothing; plain full names of older lines still read.
  EXPECT_EQ(paramtext::FindObjectByPath(gDocument, "Scene/a\\"), nullptr);
  // Scene has five children, so position 9 does not exist; the next line has no number after the #
  // at all.
  EXPECT_EQ(paramtext::FindObjectByPath(gDocument, "Scene/#9"), nullptr);
  EXPECT_EQ(paramtext::FindObjectByPath(gDocument, "Scene/#x"), nullptr);
  // Without a root to start from the search gives null instead of going through the pointer.
  EXPECT_EQ(paramtext::FindObjectByPath(nullptr, "Scene"), nullptr);
  CDataObject* old = nullptr;
  EXPECT_TRUE(CParamText<CDataObject*>::FromString("\"Scene/a\"", old, nullptr));
  EXPECT_EQ(old, a);
}

// Names with quotes, blanks, commas, braces and non-ASCII characters replay to the same objects.
TEST_F(ParamListObjects, LoggedObjectsReplayToTheSameObjects) {
  CDummy* folder = Make<CDummy>("Rig \"main\" ü");
  CDummy* hand = Make<CDummy>("Hand, {left}", folder);
  CDummy* bone = Make<CDummy>("骨 (1)\\", folder);
  CDummy* spaced = Make<CDummy>(" two  blanks ");
  // The null in the middle is part of the selection and has to keep its place when the vector is
  // read back.
  std::vector<CDataObject*> selection{hand, nullptr, bone, spaced};
  std::vector<CDummy*> folders{folder};
  // The last parameter repeats the full name of the first object as a plain string, so the same
  // characters go once through the object lookup and once through the string conversion.
  const CParamList logged(5, new CParameterDirect<CDataObject*>(hand),
                          new CParameterDirect<std::vector<CDataObject*>*>(&selection),
                          new CParameterDirect<std::vector<CDummy*>*>(&folders),
                          new CParameterDirect<CDummy*>(bone),
                          new CParameterDirect<QString>(hand->GetFullName()));
  const std::vector<QString> tokens = ParamTokens(logged);
  // The names contain blanks, commas, braces and parentheses, none of which may split a token or
  // close a vector early.
  ASSERT_EQ(tokens.size(), 5u);
  const CParamListString replay(tokens);
  EXPECT_EQ(replay.ConvertToString(), logged.ConvertToString()) << "a replayed line logs the same line";

  CDataObject* object = nullptr;
  std::vector<CDataObject*>* objects = nullptr;
  std::vector<CDummy*>* dummies = nullptr;
  CDummy* dummy = nullptr;
  QString name;
  replay.ReadParams(5, new CReadParameterDirect<CDataObject*>(&object),
                    new CReadParameterDirect<std::vector<CDataObject*>*>(&objects),
                    new CReadParameterDirect<std::vector<CDummy*>*>(&dummies),
                    new CReadParameterDirect<CDummy*>(&dummy), new CReadParameterDirect<QString>(&name));
  EXPECT_EQ(object, hand);
  ASSERT_NE(objects, nullptr);
  // Compares pointers, so the elements have to be the very same objects in the same order, with
  // the null still second.
  EXPECT_EQ(*objects, selection);
  ASSERT_NE(dummies, nullptr);
  EXPECT_EQ(*dummies, folders);
  EXPECT_EQ(dummy, bone);
  EXPECT_EQ(name, hand->GetFullName());

  // An element that names no object is left out rather than read as a null to select.
  CParamValueStore store;
  // "Gone" matches no object and is dropped, which makes the result false, while the unquoted Null
  // is a valid element and stays. Three elements in the text thus leave two in the vector.
  EXPECT_FALSE(CParamText<std::vector<CDataObject*>*>::FromString(
      "{\"Gone\", Null, \"" + spaced->GetFullName() + "\"}", objects, &store));
  // `objects` now points to the new vector that the store owns, no longer to the one read in the
  // replay above.
  EXPECT_EQ(*objects, (std::vector<CDataObject*>{nullptr, spaced}));
}

}  // namespace
