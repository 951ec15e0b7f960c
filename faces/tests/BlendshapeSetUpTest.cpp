// Blendshape set-up files between documents: the export of the selected controllers, the import
// onto the current character with shapes found by name among the scene's meshes, the warnings of
// what cannot be connected, refused files, and the window-level save and load commands.
#include "app/actions/ParamList.h"
#include "app/actions/UserActionManager.h"
#include "app/selection/Selection.h"
#include "app/services/LogProgressManager.h"
#include "blendshapes/Blendshape.h"
#include "blendshapes/BlendshapeChannel.h"
#include "blendshapes/BlendshapeFaceController.h"
#include "blendshapes/BlendshapeFn.h"
#include "blendshapes/BlendshapeInfoBlendshape.h"
#include "blendshapes/BlendshapeSetUpFile.h"
#include "blendshapes/BlendshapeSimpleController.h"
#include "faces/FaceSetUpActions.h"
#include "mesh/Mesh.h"
#include "mesh/tests/MeshTestSupport.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/BufferStream.h"
#include "objectmodel/UndoRedoManager.h"
#include "scene/Character.h"
#include "scene/Object3DHiddenInTree.h"
#include "tests/support/FileDialogAnswers.h"
#include "tests/support/NumpyRun.h"
#include "ui/controls/RenderComboText.h"
#include "ui/dialogs/DialogManager.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <string>
#include <vector>

// GoogleTest finds this overload by argument-dependent lookup in the namespace of QString, which
// is why it stands at global scope and not in the unnamed namespace below. Failed comparisons then
// show quoted, readable text.
static void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace {

// What a controller holds, channel by channel, in "BlendshapeChannelArray" order.
struct ChannelState {
  // Directions are numbered up 0, down 1, left 2, right 3, while a new face controller stores its
  // channels in the order up, down, right, left. Expected lists for whole face controllers
  // therefore run 0, 1, 3, 2.
  uint32_t direction;
  float attenuation;
  std::vector<std::pair<QString, float>> placements;  // shape name (empty: none), position
  // The floats are compared exactly, without tolerance. That works because the positions and
  // attenuations used here, such as 0.25, 0.5 and 0.75, are exact in binary. A value like 0.1 is
  // rounded, so it matches only while both sides hold the same float.
  bool operator==(const ChannelState& o) const {
    return direction == o.direction && attenuation == o.attenuation && placements == o.placements;
  }
};

// Lets GoogleTest print a state when a comparison fails. It must stay in the namespace of
// ChannelState to be found. The first channel of Mouth prints as {0 0.5 'Smile'@1}.
std::ostream& operator<<(std::ostream& out, const ChannelState& c) {
  out << "{" << c.direction << " " << c.attenuation;
  for (const auto& p : c.placements) out << " '" << p.first.toStdString() << "'@" << p.second;
  return out << "}";
}

std::vector<ChannelState> ChannelsOf(const CBlendshapeController* controller) {
  std::vector<ChannelState> states;
  const CReferenceArray<CBlendshapeChannel>& channels = controller->GetBlendshapeChannelArray();
  for (size_t i = 0; i < channels.GetCount(); ++i) {
    const CBlendshapeChannel* channel = channels[i];
    ChannelState state{channel->GetDirection(), channel->GetAttenuation(), {}};
    // Children of other kinds are skipped, and the kind test is also what makes the static_cast
    // below valid. Placements are collected in child order, so a comparison of states also checks
    // their order.
    for (const CDataObject* child : channel->GetChildren())
      if (child->IsKindOf(CBlendshapeInfoBlendshape::ClassReg())) {
        const auto* info = static_cast<const CBlendshapeInfoBlendshape*>(child);
        const CBlendshape* shape = info->GetBlendshape().Get();
        // A placement without shape is recorded under a null QString, which Qt compares equal to
        // the "" written in the expected lists.
        state.placements.emplace_back(shape ? shape->GetName().GetName() : QString(), info->GetPosition());
      }
    states.push_back(state);
  }
  return states;
}

class BlendshapeSetUpTest : public meshtest::MeshFixture {
 protected:
  // Builds the source document: the character Hero with the mesh Face and four named shapes.
  // Import connects shapes by name, so these names must match the ones OtherDocument gives to its
  // own mesh.
  void SetUp() override {
    MeshFixture::SetUp();
    ASSERT_TRUE(_folder.isValid());
    _hero = NewCharacter("Hero");
    _face = NewMesh("Face", 3, {{0, 1, 2}}, _hero);
    for (const char* name : {"Smile", "Frown", "Blink", "Wink"}) Shape(name, _face);
    _scene->SetCurrentCharacter(_hero);
    Finalize("Rig");
    Show(_scene);
  }
  void TearDown() override {
    // The window-level test points this static at a combo living on its own stack. It is reset
    // here so that no later test reads a pointer to a destroyed object.
    CActionLoadBlendshapeSetUp::_comboBlendshapeMesh = nullptr;
    CUserActionManager::Release();
    CDialogManager::Release();
    MeshFixture::TearDown();
  }

  static CBlendshape* Shape(const char* name, CMesh* mesh) {
    return Make<CBlendshape>(name, mesh->GetBlendshapesDummy());
  }
  // Makes the scene's document current, as activating its tab does.
  void Show(CScene* scene) {
    MakeCurrent(scene);
    CDialogManager::Get()->OnFileChanged();
  }
  // A face controller "Mouth" on button 2 over the face whose four channels hold Smile (up, 0.5),
  // Frown (down, 0.75), Blink (right, 1) and Wink (left, 0.25), with a painted pick area.
  CBlendshapeFaceController* Mouth() {
    // The two arrays below are matched by index to the channel order up, down, right, left, so
    // entry 2 (Blink, 1) belongs to the right and entry 3 (Wink, 0.25) to the left. Positions are
    // not set here: they come from the creation of the controller, 1 for up and right, -1 for down
    // and left.
    CBlendshapeFaceController* mouth =
        CBlendshapeFn::AddBlendshapeFaceController(_hero, QStringLiteral("Mouth"), _face, true, 2);
    const char* shapes[] = {"Smile", "Frown", "Blink", "Wink"};
    const float attenuations[] = {0.5f, 0.75f, 1.f, 0.25f};
    for (size_t i = 0; i < 4; ++i) {
      CBlendshapeChannel* channel = mouth->GetBlendshapeChannelArray()[i];
      SetMemberValue(channel->GetBlendshapeInfoArray()[0], CBlendshapeInfoBlendshape::__Blendshape,
                     ShapeOf(_face, shapes[i]));
      SetMemberValue(channel, CBlendshapeChannel::__Attenuation, attenuations[i]);
    }
    // Button 2 and this painted face give the source controller state that the import test expects
    // not to find on the imported one.
    mouth->AddInteractiveFace(0);
    Finalize("Mouth");
    return mouth;
  }
  // Answers null when the mesh has no shape of that name. Passed on to SetMemberValue, a null
  // leaves the placement without shape, so a misspelt name shows up later as an empty name in the
  // compared channels.
  static CBlendshape* ShapeOf(CMesh* mesh, const char* name) {
    for (CDataObject* child : mesh->GetBlendshapesDummy()->GetChildren())
      if (child->GetName().GetName() == QLatin1String(name)) return static_cast<CBlendshape*>(child);
    return nullptr;
  }
  // Adds the objects to the selection in the given order and deselects nothing itself, so a test
  // that calls it repeatedly has to deselect in between. The order matters: export writes the
  // controllers in selection order.
  static void SelectOnly(const std::vector<CDataObject*>& objects) {
    for (CDataObject* object : objects) CSelection::SelectObject(object);
    Finalize("Select");
  }

  QString Path(const char* name) const { return _folder.filePath(QString::fromLatin1(name)); }
  // The assertion demands that the command ran, not that the file was good: imports of missing or
  // damaged files pass here too and are judged by their log lines. A failed ASSERT in this helper
  // returns from the helper alone, and the test goes on.
  static void Run(const char* name, const QString& path) {
    CUserActionManager* manager = CUserActionManager::Get();
    ASSERT_TRUE(manager->ExecuteAction(CAtom(QString::fromLatin1(name)),
                                       CParamList(1, new CParameterDirect<QString>(path)), nullptr));
    manager->AfterMessage();
  }
  // Writes `setUp` as a file at `path`.
  static void WriteFile(const QString& path, const BlendshapeSetUp& setUp) {
    // Going through BlendshapeSetUp::Write lets a test store records directly, such as a
    // controller without channels, without building them in a scene. The QFile closes and flushes
    // when it goes out of scope, so the import that follows reads complete data.
    CBufferStream stream;
    setUp.Write(stream);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(stream.GetData()), stream.GetLength());
  }
  // A file that cannot be opened reads as empty, the same as an empty file, so callers check the
  // size or emptiness before using the bytes.
  static QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  // A second document whose character "Other" has a mesh "Head" with the same four shapes, current.
  CScene* OtherDocument() {
    // Sets _other and _head, which are null until then, and leaves the new document current, so
    // imports that follow build on Other. The shapes share their names with those of Face but are
    // separate objects, which lets a test tell a connection by name from a reference back to the
    // source document.
    CScene* scene = NewScene();
    _other = NewCharacter("Other", scene);
    _head = NewMesh("Head", 3, {{0, 1, 2}}, _other);
    for (const char* name : {"Smile", "Frown", "Blink", "Wink"}) Shape(name, _head);
    scene->SetCurrentCharacter(_other);
    Finalize("Other");
    Show(scene);
    return scene;
  }

  // Lists the controllers in tree order, which the tests use to check the order in which an import
  // created them.
  static std::vector<CBlendshapeController*> Controllers(const CCharacter* character) {
    std::vector<CBlendshapeController*> controllers;
    for (CDataObject* child : character->GetBlendshapeControllersDummy()->GetChildren())
      if (child->IsKindOf(CBlendshapeController::ClassReg()))
        controllers.push_back(static_cast<CBlendshapeController*>(child));
    return controllers;
  }

  // The warnings shown since the last call, without their "Warning / " prefix's formatting applied
  // to the expectations: each expected text is formatted as the log formats it.
  std::vector<QString> NewLines() {
    // Pending requests and buffered lines are brought in first, or a warning just raised could be
    // missed and then turn up in the next call. With 5 lines seen and 7 in the log, the last 2 are
    // returned. If the log has shrunk to 3, the minimum puts the start at the end and the result
    // is empty instead of out of range. Tests also call this before a command and drop the result,
    // to set the starting point.
    CLogProgressManager* log = CLogProgressManager::Get();
    log->DeliverThreadRequests();
    log->Flush();
    const std::vector<QString>& all = log->GetMessages();
    std::vector<QString> lines(all.begin() + static_cast<long>(std::min(_seenLines, all.size())), all.end());
    _seenLines = all.size();
    return lines;
  }
  static std::vector<QString> Warnings(const std::vector<QString>& texts) {
    std::vector<QString> lines;
    for (const QString& text : texts)
      lines.push_back(CLogProgressManager::FormatLine(text, CLogProgressManager::LogWarning));
    return lines;
  }

  QTemporaryDir _folder;
  CCharacter* _hero = nullptr;
  CMesh* _face = nullptr;
  CCharacter* _other = nullptr;
  CMesh* _head = nullptr;
  size_t _seenLines = 0;
};

TEST_F(BlendshapeSetUpTest, AFaceControllerComesBackOnAnotherDocumentsShapesOfTheSameNames) {
  SelectOnly({Mouth()});
  Run("ExportBlendshapeSetUp", Path("Mouth.bsu"));
  NewLines();

  CScene* other = OtherDocument();
  Run("ImportBlendshapeSetUp", Path("Mouth.bsu"));
  EXPECT_EQ(NewLines(), std::vector<QString>{});
  const std::vector<CBlendshapeController*> imported = Controllers(_other);
  ASSERT_EQ(imported.size(), 1u);
  ASSERT_TRUE(imported[0]->IsKindOf(CBlendshapeFaceController::ClassReg()));
  const auto* mouth = static_cast<CBlendshapeFaceController*>(imported[0]);
  EXPECT_EQ(mouth->GetName().GetName(), "Mouth");
  // The file stores button 2 for Mouth, as the Python test shows, yet the imported controller is
  // expected on button 0 and without pick area.
  EXPECT_EQ(mouth->GetClick(), 0u);
  EXPECT_TRUE(mouth->GetInteractiveFaces().empty());
  EXPECT_EQ(mouth->GetMesh().Get(), _head);
  const std::vector<ChannelState> expected = {{0, 0.5f, {{"Smile", 1.f}}},
                                              {1, 0.75f, {{"Frown", -1.f}}},
                                              {3, 1.f, {{"Blink", 1.f}}},
                                              {2, 0.25f, {{"Wink", -1.f}}}};
  EXPECT_EQ(ChannelsOf(mouth), expected);
  // The shapes are the other document's own.
  EXPECT_EQ(mouth->GetBlendshapeInfos()[0]->GetBlendshape().Get(), ShapeOf(_head, "Smile"));

  // One undo step takes it all back.
  EXPECT_EQ(CUndoRedoManager::Get()->GetUndoCmdName(other->GetFileRootObject(), 0).GetName(),
            "ImportBlendshapeSetUp");
  Undo(other);
  EXPECT_TRUE(Controllers(_other).empty());
}

TEST_F(BlendshapeSetUpTest, SimpleControllersAndPlacementsWithoutShapeTravelAsWritten) {
  CBlendshapeSimpleController* brow = CBlendshapeFn::AddBlendshapeSimpleController(
      _hero, QStringLiteral("Brow"), _face, true, ShapeOf(_face, "Blink"));
  // A fresh face controller: four placements without shape, with one of them connected.
  CBlendshapeFaceController* jaw = CBlendshapeFn::AddBlendshapeFaceController(_hero, "Jaw", _face, true, 1);
  SetMemberValue(jaw->GetBlendshapeChannelArray()[0]->GetBlendshapeInfoArray()[0],
                 CBlendshapeInfoBlendshape::__Blendshape, ShapeOf(_face, "Smile"));
  Finalize("Controllers");
  SelectOnly({jaw, brow});  // selection order, not tree order
  Run("ExportBlendshapeSetUp", Path("Two.bsu"));
  NewLines();

  OtherDocument();
  Run("ImportBlendshapeSetUp", Path("Two.bsu"));
  EXPECT_EQ(NewLines(), std::vector<QString>{}) << "a placement without shape is no warning";
  const std::vector<CBlendshapeController*> imported = Controllers(_other);
  ASSERT_EQ(imported.size(), 2u);
  // Brow was created first, so tree order would put it first. Jaw leading here shows that the
  // selection order was written to the file and kept by the import.
  EXPECT_EQ(imported[0]->GetName().GetName(), "Jaw");
  EXPECT_TRUE(imported[0]->IsKindOf(CBlendshapeFaceController::ClassReg()));
  const std::vector<ChannelState> jawChannels = {
      {0, 1.f, {{"Smile", 1.f}}}, {1, 1.f, {{"", -1.f}}}, {3, 1.f, {{"", 1.f}}}, {2, 1.f, {{"", -1.f}}}};
  EXPECT_EQ(ChannelsOf(imported[0]), jawChannels);
  EXPECT_EQ(imported[1]->GetName().GetName(), "Brow");
  EXPECT_TRUE(imported[1]->IsKindOf(CBlendshapeSimpleController::ClassReg()));
  EXPECT_EQ(ChannelsOf(imported[1]), (std::vector<ChannelState>{{0, 1.f, {{"Blink", 1.f}}}}));
  EXPECT_EQ(imported[1]->GetMesh().Get(), _head);
}

// The cases of records that cannot be connected wholly, imported into the second document.
TEST_F(BlendshapeSetUpTest, RecordsAreConnectedByNameWithWarningsForWhatIsMissing) {
  // One recorded channel with direction 3, attenuation 0.5 and two shapes is expected back as two
  // channels, each with that direction and attenuation and a single placement: Smile at 0.5, then
  // Blink at 1.
  BlendshapeSetUp twoShapes;
  twoShapes.controllers = {{"Cheek", 0, {{3, 0.5f, {{"Smile", 0.5f}, {"Blink", 1.f}}}}}};
  BlendshapeSetUp nothingFound;
  // Both channels name unknown shapes, so three warnings are expected: one for Nope, one for Gone
  // and then one for the controller, which is dropped because no shape was found.
  nothingFound.controllers = {{"Ghost", 0, {{0, 1.f, {{"Nope", 1.f}}}, {1, 1.f, {{"Gone", -1.f}}}}}};
  BlendshapeSetUp noChannel;
  // The click field also tells the kind of controller: SimpleControllerClick marks a simple one.
  // The pair checks that both kinds are refused when they have no channel.
  noChannel.controllers = {{"Empty", 0, {}}, {"Slider", BlendshapeSetUp::SimpleControllerClick, {}}};
  BlendshapeSetUp emptyChannel;
  emptyChannel.controllers = {{"Hollow", 0, {{0, 1.f, {}}}}};
  BlendshapeSetUp someFound;
  // One found shape is enough to keep the controller. Wink is connected, and Nope still yields its
  // own channel with an empty placement at position 1, unlike Ghost, where nothing was found.
  someFound.controllers = {{"Half", 0, {{0, 1.f, {{"Nope", 1.f}, {"Wink", 1.f}}}}}};
  const struct {
    const char* what;
    const BlendshapeSetUp* setUp;
    std::vector<QString> warnings;
    // Expected channels of the one controller kept; none kept when empty.
    std::vector<ChannelState> channels;
  } cases[] = {
      {"two shapes in one channel give two channels",
       &twoShapes,
       {},
       {{3, 0.5f, {{"Smile", 0.5f}}}, {3, 0.5f, {{"Blink", 1.f}}}}},
      {"nothing found",
       &nothingFound,
       {"The shape Nope could not been found.", "The shape Gone could not been found.",
        "The blendshape controller Ghost has not been imported because we have not found any associated "
        "shape."},
       {}},
      {"no channel",
       &noChannel,
       {"The blendshape controller Empty has not been imported because we have not found any associated "
        "shape.",
        "The blendshape controller Slider has not been imported because we have not found any associated "
        "shape."},
       {}},
      {"a channel without shapes makes no channel",
       &emptyChannel,
       {"The blendshape controller Hollow has not been imported because we have not found any associated "
        "shape."},
       {}},
      {"a missing shape keeps its placement",
       &someFound,
       {"The shape Nope could not been found."},
       {{0, 1.f, {{"", 1.f}}}, {0, 1.f, {{"Wink", 1.f}}}}},
  };
  // The cases share one document, so each must leave it without controllers. A case that keeps one
  // undoes its import at the end of the loop, while a case that keeps none leaves through the
  // continue and undoes nothing.
  CScene* other = OtherDocument();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(Path("Case.bsu"), *c.setUp);
    NewLines();
    Run("ImportBlendshapeSetUp", Path("Case.bsu"));
    EXPECT_EQ(NewLines(), Warnings(c.warnings));
    const std::vector<CBlendshapeController*> imported = Controllers(_other);
    if (c.channels.empty()) {
      EXPECT_TRUE(imported.empty());
      continue;
    }
    ASSERT_EQ(imported.size(), 1u);
    EXPECT_EQ(imported[0]->GetName().GetName(), c.setUp->controllers[0].name);
    EXPECT_EQ(ChannelsOf(imported[0]), c.channels);
    EXPECT_EQ(imported[0]->GetMesh().Get(), _head);
    Undo(other);
    ASSERT_TRUE(Controllers(_other).empty());
  }
}

// With a shape name on two meshes the first mesh of the scene walk is taken, even when the other
// one is the controller's: the record is then refused and its placement left without shape.
TEST_F(BlendshapeSetUpTest, ANameFoundFirstOnAnotherMeshIsRefused) {
  // Head is created before Teeth, so its Smile is met first in the walk. Bite exists on Teeth
  // alone and ties the controller to that mesh. The Smile found on Head then belongs to a
  // different mesh, which gives the warning and an empty up placement, although Teeth has a Smile
  // too.
  OtherDocument();
  CMesh* teeth = NewMesh("Teeth", 3, {{0, 1, 2}}, _other);
  Shape("Bite", teeth);
  Shape("Smile", teeth);
  Finalize("Teeth");
  BlendshapeSetUp setUp;
  setUp.controllers = {{"Jaw", 0, {{1, 1.f, {{"Bite", -1.f}}}, {0, 1.f, {{"Smile", 1.f}}}}}};
  WriteFile(Path("Jaw.bsu"), setUp);
  NewLines();
  Run("ImportBlendshapeSetUp", Path("Jaw.bsu"));
  EXPECT_EQ(
      NewLines(),
      Warnings({"The shape Smile is not associated to the same mesh as the blendshape controller Jaw."}));
  const std::vector<CBlendshapeController*> imported = Controllers(_other);
  ASSERT_EQ(imported.size(), 1u);
  EXPECT_EQ(imported[0]->GetMesh().Get(), teeth);
  EXPECT_EQ(ChannelsOf(imported[0]),
            (std::vector<ChannelState>{{1, 1.f, {{"Bite", -1.f}}}, {0, 1.f, {{"", 1.f}}}}));
}

TEST_F(BlendshapeSetUpTest, NoSelectionWritesAnEmptyFileWhoseImportChangesNothing) {
  Run("ExportBlendshapeSetUp", Path("None.bsu"));
  const QByteArray bytes = ReadFile(Path("None.bsu"));
  // The header is four 16-bit numbers, 8 bytes, followed by a 32-bit controller count. Without a
  // selection the file ends there, at 12 bytes, with a count of 0 in the last four.
  ASSERT_EQ(bytes.size(), 12);
  EXPECT_EQ(bytes.right(4), QByteArray(4, '\0'));
  CScene* other = OtherDocument();
  // Taken before the import and compared after it: an import that builds nothing must not leave an
  // undo step either.
  const CAtom lastStep = CUndoRedoManager::Get()->GetUndoCmdName(other->GetFileRootObject(), 0);
  Run("ImportBlendshapeSetUp", Path("None.bsu"));
  EXPECT_TRUE(Controllers(_other).empty());
  EXPECT_EQ(CUndoRedoManager::Get()->GetUndoCmdName(other->GetFileRootObject(), 0), lastStep);
}

// Imported into the document it came from, the controllers come again beside the first ones, with
// names made unique; the warnings name them as the file does.
TEST_F(BlendshapeSetUpTest, ImportedBesideTheOriginalsNamesAreMadeUnique) {
  CBlendshapeFaceController* mouth = Mouth();
  SelectOnly({mouth});
  Run("ExportBlendshapeSetUp", Path("Mouth.bsu"));
  Run("ImportBlendshapeSetUp", Path("Mouth.bsu"));
  Run("ImportBlendshapeSetUp", Path("Mouth.bsu"));
  const std::vector<CBlendshapeController*> controllers = Controllers(_hero);
  ASSERT_EQ(controllers.size(), 3u);
  std::vector<QString> names;
  for (const CBlendshapeController* controller : controllers)
    names.push_back(controller->GetName().GetName());
  EXPECT_EQ(names[0], "Mouth");
  EXPECT_NE(names[1], names[0]);
  EXPECT_NE(names[2], names[0]);
  EXPECT_NE(names[2], names[1]);
  EXPECT_EQ(ChannelsOf(controllers[2]), ChannelsOf(mouth));
}

// Files that cannot be read or written are named in a warning; a damaged file builds nothing, and
// a failed export leaves what the path named.
TEST_F(BlendshapeSetUpTest, UnreadableDamagedAndUnwritableFilesAreReportedByPath) {
  SelectOnly({Mouth()});
  Run("ExportBlendshapeSetUp", Path("Mouth.bsu"));
  const QByteArray good = ReadFile(Path("Mouth.bsu"));
  ASSERT_FALSE(good.isEmpty());
  NewLines();

  OtherDocument();
  const QString missing = Path("Missing.bsu");
  Run("ImportBlendshapeSetUp", missing);
  std::vector<QString> lines = NewLines();
  ASSERT_EQ(lines.size(), 1u);
  // The test pins just the start of the line, up to the words "could not be opened", and leaves
  // open whatever the message adds after them.
  EXPECT_TRUE(lines[0].startsWith(CLogProgressManager::FormatLine(
      "Import Blendshape Set Up / " + missing + " could not be opened", CLogProgressManager::LogWarning)))
      << lines[0].toStdString();

  // Cut short and with a huge count: nothing at all is built, not even the first controller.
  QByteArray huge = good;
  // Offset 8 is the controller count, right after the four 16-bit version numbers. It becomes
  // 4294967295 while the data still holds one controller, so the reader runs out of bytes long
  // before the count is met.
  huge.replace(8, 4, QByteArray::fromHex("ffffffff"));
  BlendshapeSetUp twice;
  twice.controllers = {{"Smile", 0, {{0, 1.f, {{"Smile", 1.f}}}}},
                       {"Frown", 0, {{1, 1.f, {{"Frown", 1.f}}}}}};
  CBufferStream stream;
  twice.Write(stream);
  // The file ends with the 4-byte position of the last placement, so cutting 3 bytes leaves one
  // byte of it. The first controller is complete and its shape exists in the other document, which
  // makes this the case that would reveal a partial import.
  const QByteArray cut =
      QByteArray(reinterpret_cast<const char*>(stream.GetData()), static_cast<int>(stream.GetLength()) - 3);
  for (const QByteArray& bytes : {good.left(good.size() - 1), huge, cut}) {
    const QString path = Path("Damaged.bsu");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    // The QFile is still in scope while the import runs, so it must be closed here for the bytes
    // to be on disk.
    file.close();
    Run("ImportBlendshapeSetUp", path);
    EXPECT_EQ(NewLines(), (std::vector<QString>{CLogProgressManager::FormatLine(
                              "Import Blendshape Set Up / " + path + " is damaged: nothing was imported.",
                              CLogProgressManager::LogWarning)}));
    EXPECT_TRUE(Controllers(_other).empty());
  }

  // An export into a folder that does not exist, and over a file in a folder that refuses writing.
  Show(_scene);
  const QString nowhere = Path("No/Such/Folder.bsu");
  Run("ExportBlendshapeSetUp", nowhere);
  lines = NewLines();
  ASSERT_EQ(lines.size(), 1u);
  // Looks for the path as the log formats information text, anywhere in the line, without fixing
  // the rest of the wording.
  EXPECT_TRUE(
      lines[0].contains(CLogProgressManager::FormatLine(nowhere, CLogProgressManager::LogInformation)));
  EXPECT_FALSE(QFileInfo::exists(nowhere));
  // A path naming a folder: the write fails at the end and the folder stays as it was.
  QDir(_folder.path()).mkdir(QStringLiteral("Folder.bsu"));
  Run("ExportBlendshapeSetUp", Path("Folder.bsu"));
  lines = NewLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].contains(
      CLogProgressManager::FormatLine(Path("Folder.bsu"), CLogProgressManager::LogInformation)));
  EXPECT_TRUE(QFileInfo(Path("Folder.bsu")).isDir());
}

// The exported file read by Python's struct module alone, field by field.
TEST_F(BlendshapeSetUpTest, PythonReadsTheExportedFileFieldByField) {
  CBlendshapeFaceController* mouth = Mouth();
  // The name holds a character outside ASCII to check that names are stored as UTF-16. The script
  // prints it through ascii(), so the expected text does not depend on the console encoding.
  CBlendshapeSimpleController* brow = CBlendshapeFn::AddBlendshapeSimpleController(
      _hero, QString::fromUtf16(u"Br\u00f6w"), _face, true, ShapeOf(_face, "Blink"));
  Finalize("Brow");
  SelectOnly({brow, mouth});
  Run("ExportBlendshapeSetUp", Path("Face.bsu"));
  // The '<' formats read little-endian values without padding. A name is a run of 16-bit units
  // ended by a zero unit, and pos - 2 leaves that terminator out. The final line prints the unread
  // byte count, so extra data at the end of the file fails the test as well. The path replaces %1,
  // so the script must not contain another percent sign followed by a digit.
  const QString script = QStringLiteral(R"PY(
import struct
data = open(r'%1', 'rb').read()
pos = 0
def take(fmt):
    global pos
    values = struct.unpack_from('<' + fmt, data, pos)
    pos += struct.calcsize('<' + fmt)
    return values
def name():
    start = pos
    while take('H')[0] != 0:
        pass
    return data[start:pos - 2].decode('utf-16-le')
print('version', *take('hhhh'))
for c in range(take('I')[0]):
    n = name()
    click, channels = take('II')
    print('controller', ascii(n), click)
    for h in range(channels):
        direction, attenuation, shapes = take('IfI')
        print(' channel', direction, attenuation)
        for s in range(shapes):
            n = name()
            print('  shape', ascii(n), take('f')[0])
print('rest', len(data) - pos)
)PY")
                             .arg(Path("Face.bsu"));
  QFile scriptFile(Path("reader.py"));
  ASSERT_TRUE(scriptFile.open(QIODevice::WriteOnly));
  scriptFile.write(script.toUtf8());
  scriptFile.close();
  std::string output;
  ASSERT_TRUE(pomtest::RunNumpyScript(Path("reader.py"), output));
  // Brow comes first because it was selected first, although Mouth was created earlier. Its click
  // of 4294967295 is the mark of a simple controller, while Mouth keeps its button 2.
  EXPECT_EQ(output,
            "version 20 3 13 0\n"
            "controller 'Br\\xf6w' 4294967295\n"
            " channel 0 1.0\n"
            "  shape 'Blink' 1.0\n"
            "controller 'Mouth' 2\n"
            " channel 0 0.5\n"
            "  shape 'Smile' 1.0\n"
            " channel 1 0.75\n"
            "  shape 'Frown' -1.0\n"
            " channel 3 1.0\n"
            "  shape 'Blink' 1.0\n"
            " channel 2 0.25\n"
            "  shape 'Wink' -1.0\n"
            "rest 0\n");
}

// The window-level commands: offered by the selection and by the Face window's mesh combo; each
// asks for the path with the file dialog and runs the file command with it.
TEST_F(BlendshapeSetUpTest, SaveAndLoadAskForThePathAndRunTheFileCommands) {
  CUserActionManager* manager = CUserActionManager::Get();
  const CAtom save(QStringLiteral("SaveBlendshapeSetUp"));
  const CAtom load(QStringLiteral("LoadBlendshapeSetUp"));
  // ExecuteActionSelf answers false when the command is not available, so this call checks
  // availability and is not expected to open a dialog.
  EXPECT_FALSE(manager->ExecuteActionSelf(save)) << "offered without a selected controller";
  SelectOnly({Mouth()});
  pomtest::FileDialogAnswers dialogs;
  // The prepared answer has no extension, so finding Chosen.bsu afterwards shows that the command
  // added it.
  dialogs.files = {Path("Chosen")};
  EXPECT_TRUE(manager->ExecuteActionSelf(save));
  manager->AfterMessage();
  ASSERT_EQ(dialogs.captions.size(), 1);
  EXPECT_EQ(dialogs.captions[0], "Export Blendshape Set Up");
  EXPECT_TRUE(dialogs.starts[0].endsWith("/Hero")) << dialogs.starts[0].toStdString();
  EXPECT_TRUE(QFileInfo::exists(Path("Chosen.bsu"))) << "the extension is added";

  OtherDocument();
  EXPECT_FALSE(manager->ExecuteActionSelf(load)) << "offered without the Face window";
  // A combo on the stack stands in for the one of the Face window. Load needs both the static
  // pointer and a mesh text in the combo, so the two refusals around it are checked before the
  // text Head makes the command available.
  CRenderComboTextString combo(nullptr, CLocalString(0), {});
  CActionLoadBlendshapeSetUp::_comboBlendshapeMesh = &combo;
  EXPECT_FALSE(manager->ExecuteActionSelf(load)) << "offered with an empty mesh combo";
  combo.SetString(0, QStringLiteral("Head"));
  dialogs.files = {Path("Chosen.bsu")};
  EXPECT_TRUE(manager->ExecuteActionSelf(load));
  manager->AfterMessage();
  EXPECT_EQ(dialogs.captions.last(), "Import Blendshape Set Up");
  const std::vector<CBlendshapeController*> imported = Controllers(_other);
  ASSERT_EQ(imported.size(), 1u);
  EXPECT_EQ(imported[0]->GetName().GetName(), "Mouth");
  EXPECT_EQ(imported[0]->GetMesh().Get(), _head);
}

// The last selected object counts as a mesh when it is one under the current character.
TEST_F(BlendshapeSetUpTest, TheLastSelectedMeshUnderTheCurrentCharacterIsFound) {
  // No character is passed, so this mesh lies outside Hero and must not be found even when it is
  // the last selected object.
  CMesh* outside = NewMesh("Prop", 3, {{0, 1, 2}});
  Finalize("Prop");
  const struct {
    const char* what;
    CDataObject* selected;
    CObject3D* found;
  } cases[] = {{"the face", _face, _face},
               {"a mesh outside the character", outside, nullptr},
               {"the character", _hero, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SelectOnly({c.selected});
    EXPECT_EQ(CBlendshapeFn::GetLastSelectedUnderCurrentCharacterIfMesh(), c.found);
    // SelectOnly does not clear earlier objects, so each case removes its own. Otherwise the
    // selection would grow from case to case and no longer hold the tested object alone.
    CSelection::DeselectObject(c.selected);
    Finalize("Deselect");
  }
}

}  // namespace
