// Stored faces and their thumbnail data: the picture's pixels and PNG, the move, delete and apply
// commands, applying a face by the Spinner's quadrants, and the face following its controllers.
#include "blendshapes/BlendshapeFace.h"
#include "blendshapes/BlendshapeFaceHooks.h"
#include "blendshapes/ThumbnailData.h"
#include "blendshapes/tests/BlendshapeFixture.h"

#include "app/actions/ParamList.h"
#include "app/actions/Parameter.h"
#include "app/actions/UserActionManager.h"
#include "render/Texture.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

namespace {

using blendshapetest::BlendshapeFixture;

// Runs the thumbnail actions through the user action manager and compares pixels, animation keys
// and undo results with values computed here. The selected quadrants reach the code through a
// function pointer in BlendshapeFaceHooks, which SetUp points at ReadZones and TearDown restores.
// Zones holds the vector that ReadZones copies out, so a test selects quadrants by assigning to it
// before Run. Tests that apply a face call FourControllers first, since it fills the controllers,
// the layer and the face that KeyOf and the checks use.
std::vector<bool>& Zones() {
  static std::vector<bool> zones;
  return zones;
}
// The hook is a plain function pointer and cannot carry a test object, which is why the zones live
// in a static vector.
void ReadZones(std::vector<bool>& out) {
  out = Zones();
}

// Adds the replaced hook, the action manager and a ready set of controllers to the blendshape
// fixture.
class ThumbnailDataTest : public BlendshapeFixture {
 protected:
  // The static zones outlive a test, so they are cleared here; otherwise one test's quadrants
  // would still be selected in the next.
  void SetUp() override {
    BlendshapeFixture::SetUp();
    _savedZones = BlendshapeFaceHooks().selectedBlendshapeZones;
    BlendshapeFaceHooks().selectedBlendshapeZones = &ReadZones;
    Zones().clear();
  }
  // Undoes SetUp in reverse: the hook and the action manager go while the fixture's document still
  // stands, and the base class comes last.
  void TearDown() override {
    BlendshapeFaceHooks().selectedBlendshapeZones = _savedZones;
    CUserActionManager::Release();
    BlendshapeFixture::TearDown();
  }
  // Expectations and Undo belong after both calls; a direct SetIndex is likewise followed by
  // AfterMessage.
  static void Run(const CUserActionInfoBase& info, CParamList params) {
    CUserActionManager::Get()->ExecuteAction(info, params, nullptr);
    CUserActionManager::Get()->AfterMessage();
  }
  // A square picture of `side` pixels whose pixel (x, y) is (x, y, 7, 255 - x).
  CTexture* Picture(int side, CDataObject* parent) {
    CTexture* texture = Make<CTexture>("Thumbnail", parent);
    std::vector<unsigned char> pixels;
    // Rows form the outer loop, so the bytes run from the top row down, four per pixel. SetData
    // gets no width: the side has to follow from the number of bytes.
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x)
        pixels.insert(pixels.end(), {uint8_t(x), uint8_t(y), 7, uint8_t(255 - x)});
    texture->SetData(pixels);
    return texture;
  }
  // Four face controllers classified by name: upper left, upper right, lower left, no side.
  void FourControllers() {
    // The order matters: the tests address these controllers by index, and their expected flags
    // are listed in the same order.
    for (const char* name : {"U_Brow_L", "U_Brow_R", "D_Lip_L", "Jaw"}) {
      CBlendshapeFaceController* controller = FaceController(name);
      // All four directions get a shape, so no channel of a controller is left empty.
      for (size_t channel = 0; channel < 4; ++channel) Connect(Channel(controller, channel), Shape(name));
      _controllers.push_back(controller);
    }
    _character->BuildRigAnimation();
    _rig = _character->GetRigPseudoAnim()->GetStackList().GetAt(0);
    // Tracks are made on the layer before any face is applied, because the keys that KeyOf reads
    // sit on them.
    for (CBlendshapeFaceController* controller : _controllers) controller->CreateTrack(_rig);
    _rig->CleanTrackList();
    _face = Make<CBlendshapeFace>("Smile", _head);
    for (size_t i = 0; i < _controllers.size(); ++i) {
      CKeyBlendshape key;
      // Values differ per controller, so a key written to the wrong one is noticed: the first gets
      // 0.1 and -0.2, the third 0.3 and -0.6.
      key._values = {0.1f * float(i + 1), -0.2f * float(i + 1)};
      // The face keeps controllers and keys as parallel lists, one entry in each per call.
      _face->AppendEntry(_controllers[i], key);
    }
    Finalize("Build");
  }
  // A missing key gives an empty vector, which differs from {0, 0}, the values of a key that
  // exists but was not written.
  std::vector<float> KeyOf(size_t controller, uint32_t key = 0) const {
    const CKeyBlendshape* k = Track(_controllers[controller], _rig)->GetKeyBlendshape(key);
    return k ? std::vector<float>{k->GetValue(0), k->GetValue(1)} : std::vector<float>{};
  }

  // The hook found in SetUp, put back in TearDown.
  void (*_savedZones)(std::vector<bool>&) = nullptr;
  std::vector<CBlendshapeFaceController*> _controllers;
  // The first layer of the character's rig animation; applied faces are read back from it.
  CAnimStack* _rig = nullptr;
  CBlendshapeFace* _face = nullptr;
};

TEST_F(ThumbnailDataTest, AThumbnailOf128By128IsA128By128RgbaPng) {
  auto* data = Make<CThumbnailData>("Face", _head);
  CTexture* texture = Picture(128, data);
  data->SetTexture(texture);
  Finalize("Picture");
  EXPECT_EQ(data->GetTextureObject(), texture);
  // 128 x 128 pixels of 4 bytes are 65536 bytes.
  EXPECT_EQ(texture->GetData().size(), 65536u);
  EXPECT_EQ(CThumbnailData::SideOfPixelBytes(texture->GetData().size()), 128);

  const QByteArray png = CThumbnailData::EncodePng(texture);
  // The PNG signature takes 8 bytes and the header chunk 25, together 33, so the index below stays
  // inside the data.
  ASSERT_GT(png.size(), 33);
  // Offset 25 follows the signature (8), chunk length (4), chunk type (4), width (4), height (4)
  // and bit depth (1); colour type 6 is truecolour with alpha.
  EXPECT_EQ(png[25], char(6)) << "colour type RGBA";
  const QImage decoded = QImage::fromData(png, "PNG");
  ASSERT_EQ(decoded.size(), QSize(128, 128));
  // Unequal coordinates reveal swapped axes or a flipped picture; the alpha is 255 - 3 = 252.
  EXPECT_EQ(decoded.pixelColor(3, 100), QColor(3, 100, 7, 252)) << "top row first, bytes in RGBA order";

  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  QFile file(folder.filePath(QStringLiteral("face.png")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(png);
  file.close();
  QProcess identify;
  // A second decoder checks the file, since Qt reading its own output back would not show an error
  // shared by both directions.
  identify.start(QStringLiteral("/usr/bin/identify"),
                 {QStringLiteral("-format"), QStringLiteral("%m %w %h %[channels]"), file.fileName()});
  ASSERT_TRUE(identify.waitForFinished(20000)) << "ImageMagick's identify (Debian package imagemagick)";
  EXPECT_EQ(QString::fromLatin1(identify.readAllStandardOutput()).trimmed(),
            QStringLiteral("PNG 128 128 srgba"));

  // Side of the raw pixels: the integer part of the square root of a quarter of the bytes.
  const std::pair<size_t, int> sides[] = {{0, 0}, {3, 0}, {4, 1}, {16, 2}, {65535, 127}, {65536, 128}};
  // 65535 bytes are one short of a full 128-pixel square, so the root lies just below 128 and is
  // cut to 127, not rounded up. Fewer than 4 bytes do not make one pixel and give 0.
  for (const auto& [bytes, side] : sides) EXPECT_EQ(CThumbnailData::SideOfPixelBytes(bytes), side) << bytes;
  // No texture, or no pixels: no picture, no PNG.
  EXPECT_TRUE(CThumbnailData::EncodePng(nullptr).isEmpty());
  EXPECT_TRUE(CThumbnailData::PictureOf(Make<CTexture>("Empty", data)).isNull());
  // Without a render engine there is no interface texture, and asking does not fail.
  EXPECT_EQ(data->GetTexture(), nullptr);
}

TEST_F(ThumbnailDataTest, MovesAndDeletionsAreCommandsThatUndo) {
  auto* data = Make<CThumbnailData>("Face", _head);
  Finalize("Data");
  // A new object has no place yet, shown by -1.
  EXPECT_EQ(data->GetIndex(), -1);
  // SetIndex records its own undo step, so no Finalize is needed before Undo.
  data->SetIndex(5);
  CUserActionManager::Get()->AfterMessage();
  EXPECT_EQ(data->GetIndex(), 5);
  EXPECT_EQ(data->GetThumbnailIndex(), 5);
  Undo(data);
  EXPECT_EQ(data->GetIndex(), -1);
  Redo(data);
  EXPECT_EQ(data->GetIndex(), 5);

  // Searches the head's children afresh at each call, because undoing a deletion may bring back
  // another object than the one `data` points to.
  const auto dataUnderHead = [this] {
    std::vector<CThumbnailData*> found;
    for (CDataObject* child : _head->GetChildren())
      if (auto* typed = dynamic_cast<CThumbnailData*>(child)) found.push_back(typed);
    return found;
  };
  Run(CActionDeleteThumbnailData::ActionInfo, CParamList(1, new CParameterDirect<CThumbnailData*>(data)));
  EXPECT_TRUE(dataUnderHead().empty());
  Undo(_head);
  ASSERT_EQ(dataUnderHead().size(), 1u);
  // The restored object keeps the index set before the deletion.
  EXPECT_EQ(dataUnderHead()[0]->GetIndex(), 5);
  // A null object is no failure.
  Run(CActionDeleteThumbnailData::ActionInfo, CParamList(1, new CParameterDirect<CThumbnailData*>(nullptr)));
  Run(CActionApplyThumbnailData::ActionInfo, CParamList(1, new CParameterDirect<CThumbnailData*>(nullptr)));
}

TEST_F(ThumbnailDataTest, AFaceAppliedWithTheUpperLeftQuadrantWritesOnlyMatchingControllers) {
  FourControllers();
  struct Case {
    const char* name;
    // In the order upper left, upper right, lower left, lower right.
    std::vector<bool> zones;
    // One flag per controller in the order of FourControllers, not per quadrant. "Jaw" has no side
    // and no height, so it is written only when all four quadrants are selected.
    std::vector<bool> written;
  } cases[] = {
      {"upper left", {true, false, false, false}, {true, false, false, false}},
      {"left side", {true, false, true, false}, {true, false, true, false}},
      {"all four", {true, true, true, true}, {true, true, true, true}},
      {"none", {false, false, false, false}, {false, false, false, false}},
      {"Spinner closed", {}, {false, false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Zones() = c.zones;
    Run(CActionApplyThumbnailData::ActionInfo, CParamList(1, new CParameterDirect<CThumbnailData*>(_face)));
    for (size_t i = 0; i < _controllers.size(); ++i) {
      // The same float expression as in FourControllers, so the exact comparison below holds
      // without a tolerance.
      const std::vector<float> expected = c.written[i]
                                              ? std::vector<float>{0.1f * float(i + 1), -0.2f * float(i + 1)}
                                              : std::vector<float>{0.f, 0.f};
      EXPECT_EQ(KeyOf(i), expected) << _controllers[i]->GetName().GetName().toStdString();
    }
    // Rows that wrote keys are taken back so that the next one starts from zeros; a row that wrote
    // nothing has nothing to undo, and an Undo there could reach an earlier step.
    if (std::find(c.written.begin(), c.written.end(), true) != c.written.end()) Undo(_rig);
  }
}

TEST_F(ThumbnailDataTest, TheLastTimeEntryAndEmptyLayersAreNeverWritten) {
  FourControllers();
  // With every quadrant selected all controllers match, so whatever stays unwritten below is due
  // to the time entries.
  Zones() = {true, true, true, true};
  const auto apply = [this] {
    Run(CActionApplyThumbnailData::ActionInfo, CParamList(1, new CParameterDirect<CThumbnailData*>(_face)));
  };
  // A layer of one entry: key 0 is its last entry.
  _rig->TimeArrayResize(1);
  Finalize("One entry");
  apply();
  // "Jaw" would have received 0.4 and -0.8; the zeros show that the last time entry was left
  // alone.
  EXPECT_EQ(KeyOf(3), (std::vector<float>{0.f, 0.f}));
  // An empty time array stops the face before any key is read.
  _rig->TimeArrayResize(0);
  Finalize("Empty");
  apply();
  // The layer has no entries, so the track must have no keys either; applying must not add one.
  EXPECT_EQ(Track(_controllers[0], _rig)->GetKeyList().size(), 0u);
  // A face without entries, and a face whose controllers have no character, write nothing.
  auto* empty = Make<CBlendshapeFace>("Empty", _head);
  Finalize("Empty face");
  Run(CActionApplyThumbnailData::ActionInfo, CParamList(1, new CParameterDirect<CThumbnailData*>(empty)));
  // Without a character there is no animation, whatever the index. With one, 0 selects the rig
  // animation and 1 the current animation.
  EXPECT_EQ(CBlendshapeFace::AnimationFor(nullptr, 1), nullptr);
  EXPECT_EQ(CBlendshapeFace::AnimationFor(_character, 0), _character->GetRigPseudoAnim());
  EXPECT_EQ(CBlendshapeFace::AnimationFor(_character, 1), _character->GetCurrentAnim());
}

TEST_F(ThumbnailDataTest, ADeletedControllerTakesItsStoredKeyAlong) {
  FourControllers();
  // Taken from the middle, so the entries behind it have to move up in both lists.
  _controllers[1]->Erase();
  Finalize("Delete");
  ASSERT_EQ(_face->GetKeyList().size(), 3u);
  ASSERT_EQ(_face->GetBlendshapeFaceControllerArray().GetCount(), 3u);
  // Old indices of the remaining entries. Position 1 now belongs to old index 2, so its key must
  // read 0.1 * 3 = 0.3; a list that dropped the wrong key would show 0.2 there.
  const size_t kept[] = {0, 2, 3};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(_face->GetBlendshapeFaceControllerArray().GetAt(i), _controllers[kept[i]]);
    EXPECT_FLOAT_EQ(_face->GetKeyList()[i].GetValue(0), 0.1f * float(kept[i] + 1));
  }
  // A single undo has to restore the controller, the reference to it and its key.
  Undo(_face);
  ASSERT_EQ(_face->GetKeyList().size(), 4u);
  ASSERT_EQ(_face->GetBlendshapeFaceControllerArray().GetCount(), 4u);
  // Undo brings the controller back as a new object, referred to again.
  ASSERT_NE(_face->GetBlendshapeFaceControllerArray().GetAt(1), nullptr);
  // Compared by name, since the old pointer in _controllers[1] no longer stands for the restored
  // controller.
  EXPECT_EQ(_face->GetBlendshapeFaceControllerArray().GetAt(1)->GetName().GetName(),
            QStringLiteral("U_Brow_R"));
  // The key is back at its old position, beside its controller and not at the end of the list.
  EXPECT_FLOAT_EQ(_face->GetKeyList()[1].GetValue(0), 0.2f);
}

}  // namespace
