// Colour box and colour picker: the RGB, HSV and hexadecimal rules (also against Python's colorsys
// over a grid), the gizmos of known colours, typing and validating, triangle drags that leave the
// triangle, restoring a default, and the box and picker outliving each other safely.
#include "app/preferences/ColorsPreferences.h"
#include "objectmodel/AccessorBase.h"
#include "tests/support/ActionTestSupport.h"
#include "ui/controls/ColorBox.h"
#include "ui/controls/ColorPicker.h"
#include "ui/controls/ColorPickerHexadecimal.h"
#include "ui/controls/ColorPickerMath.h"
#include "ui/controls/ColorPickerParts.h"
#include "ui/core/ControlHost.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/tests/TestFonts.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTextStream>

#include <glm/vec3.hpp>

#include <cmath>

namespace {

// Alpha counts too, so a conversion that leaves it at 0 fails even when the three colour channels
// match.
bool Same(const RGBAi& a, const RGBAi& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Gives the channels as decimal numbers, such as "255,0,0,255", so a failed comparison prints both
// colours in full.
std::string Text(const RGBAi& c) {
  return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
         std::to_string(c.a);
}

// The rectangle is relative to the picker, not to the window, so results compare directly with the
// wheel geometry. Halving to whole pixels is one reason the tests allow a difference of 1.
QPointF Centre(const CRenderControl* control) {
  const QRectangle& r = control->GetLocalRect();
  return QPointF(r.left + r.Width() / 2, r.top + r.Height() / 2);
}

// RGB goes in as 0 to 255; hue comes out in degrees, saturation and value as 0 to 1.
TEST(ColorPickerRules, KnownColoursGiveTheirHSVAndText) {
  struct Case {
    uint8_t r, g, b;
    float h, s, v;
    const char* text;
  };
  // For 7, 199, 107 the value is 199 / 255 = 0.780392, the saturation (199 - 7) / 199 = 0.964824,
  // and the hue 120 + 60 * (107 - 7) / 192 = 151.25, as green is the largest channel. Greys have
  // no hue of their own and must report 0.
  const Case cases[] = {
      {255, 255, 255, 0.f, 0.f, 1.f, "FFFFFF"},   {255, 0, 0, 0.f, 1.f, 1.f, "FF0000"},
      {8, 8, 8, 0.f, 0.f, 8.f / 255.f, "080808"}, {0, 0, 0, 0.f, 0.f, 0.f, "000000"},
      {0, 255, 0, 120.f, 1.f, 1.f, "00FF00"},     {0, 0, 255, 240.f, 1.f, 1.f, "0000FF"},
      {255, 0, 255, 300.f, 1.f, 1.f, "FF00FF"},   {7, 199, 107, 151.25f, 0.964824f, 0.780392f, "07C76B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    glm::vec3 hsv;
    CRenderColorPicker::RGBtoHSV(c.r, c.g, c.b, hsv);
    EXPECT_NEAR(hsv.x, c.h, 1e-3);
    EXPECT_NEAR(hsv.y, c.s, 1e-5);
    EXPECT_NEAR(hsv.z, c.v, 1e-5);
    EXPECT_EQ(colorpicker::HexadecimalFromColor(RGBAi{c.r, c.g, c.b, 255}), QLatin1String(c.text));
  }
}

TEST(ColorPickerRules, HexadecimalTexts) {
  // Results have at least two digits, so 10 becomes "0A", and negative numbers count as 0. 171 is
  // 10 * 16 + 11, hence "AB".
  const std::pair<int, const char*> digits[] = {{0, "00"}, {-4, "00"}, {10, "0A"}, {171, "AB"}, {255, "FF"}};
  for (const auto& [n, text] : digits)
    EXPECT_EQ(CRenderColorPicker::DecimalToHexadecimal(n), QLatin1String(text));
  // Either letter case is read, an empty text is 0, and the length is not fixed at two: "0A0" is
  // 10 * 16 = 160.
  const std::pair<const char*, int> values[] = {{"", 0}, {"ff", 255}, {"1a", 26}, {"0A0", 160}, {"7", 7}};
  for (const auto& [text, n] : values)
    EXPECT_EQ(CRenderColorPicker::HexadecimalToDecimal(QLatin1String(text)), n);
  // Pairs are taken from the left and missing ones count as 0: "00FF" is red 00, green FF and no
  // blue. Read as one number it would have been blue instead.
  EXPECT_TRUE(Same(colorpicker::ColorFromHexadecimal(QStringLiteral("00FF")), RGBAi{0, 255, 0, 255}));
  EXPECT_TRUE(Same(colorpicker::ColorFromHexadecimal(QStringLiteral("")), RGBAi{0, 0, 0, 255}));
  EXPECT_TRUE(
      Same(colorpicker::ColorFromHexadecimal(QStringLiteral("12aBcD")), RGBAi{0x12, 0xAB, 0xCD, 255}));
}

// The grid was computed with Python's colorsys.rgb_to_hsv; back to RGB must land within one level.
TEST(ColorPickerRules, ConversionsAgreeWithColorsys) {
  QFile file(QStringLiteral(POM_SOURCE_DIR "/ui/tests/data/ColorsysGrid.txt"));
  // Stops the test here, since without the file the loop would have nothing to compare.
  ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
  QTextStream stream(&file);
  int rows = 0;
  while (!stream.atEnd()) {
    const QString line = stream.readLine();
    if (line.startsWith(QLatin1Char('#')) || line.isEmpty()) continue;
    const QStringList f = line.split(QLatin1Char(' '));
    // A row holds red, green, blue, hue, saturation and value; the indexing below relies on all
    // six being there.
    ASSERT_EQ(f.size(), 6);
    const float r = f[0].toFloat(), g = f[1].toFloat(), b = f[2].toFloat();
    SCOPED_TRACE(line.toStdString());
    glm::vec3 hsv;
    CRenderColorPicker::RGBtoHSV(r, g, b, hsv);
    const float hueError = std::fabs(hsv.x - f[3].toFloat());
    // Hue is a circle, so the shorter way round is measured: 359.9995 against 0.0003 differs by
    // 0.0008, not by almost 360.
    EXPECT_LT(std::min(hueError, 360.f - hueError), 1e-3f);
    EXPECT_NEAR(hsv.y, f[4].toFloat(), 1e-5);
    EXPECT_NEAR(hsv.z, f[5].toFloat(), 1e-5);
    glm::vec3 rgb;
    // Starts from the file's HSV and not from the result above, so an error in one conversion
    // cannot cancel an error in the other.
    CRenderColorPicker::HSVtoRGB(f[3].toFloat(), f[4].toFloat(), f[5].toFloat(), rgb);
    EXPECT_LE(std::fabs(rgb.x - r), 1.f);
    EXPECT_LE(std::fabs(rgb.y - g), 1.f);
    EXPECT_LE(std::fabs(rgb.z - b), 1.f);
    ++rows;
  }
  // Guards against a shortened or empty file, which would otherwise pass with few comparisons or
  // none.
  EXPECT_EQ(rows, 216);
}

// Offsets are measured from the triangle's centre with y growing downwards. For a radius of 50 the
// top corner is at (0, -50) and the lower two at (-43.3, 25) and (43.3, 25).
TEST(ColorPickerRules, TriangleCornersAndClamping) {
  const float r = 50.f;
  struct Case {
    float dx, dy;  // drag offset
    float cx, cy;  // after clamping
  };
  // 0.8660254 is the sine of 60 degrees, so this is half the length of the bottom side: 43.3 for a
  // radius of 50.
  const float half = r * 0.8660254f;
  // The height is limited first, then x to the width the triangle has at that height. So (500,
  // -50) goes to the top corner, where the width is 0, and not to the nearest point of the
  // triangle. At height 0 the half width is 25 / 0.8660254 = 28.87.
  const Case cases[] = {
      {0.f, 0.f, 0.f, 0.f},
      {0.f, 500.f, 0.f, r / 2},
      {-500.f, 500.f, -half, r / 2},
      {500.f, 500.f, half, r / 2},
      {0.f, -500.f, 0.f, -r},
      {500.f, -r, 0.f, -r},
      {500.f, 0.f, r / 2 / 0.8660254f * 0.5f * 2.f, 0.f},
  };
  for (const Case& c : cases) {
    // ClampToTriangle changes its arguments in place, so copies are passed and the case keeps its
    // input for the failure message.
    float dx = c.dx, dy = c.dy;
    colorpicker::ClampToTriangle(r, dx, dy);
    EXPECT_NEAR(dx, c.cx, 1e-3) << c.dx << " " << c.dy;
    EXPECT_NEAR(dy, c.cy, 1e-3) << c.dx << " " << c.dy;
  }
  float s = 0.f, v = 0.f;
  // The top corner is white (saturation 0, value 1), the bottom right the pure hue (1, 1) and the
  // bottom left black (value 0).
  colorpicker::SaturationValueAt(r, 0.f, -r, s, v);
  EXPECT_NEAR(s, 0.f, 1e-5);
  EXPECT_NEAR(v, 1.f, 1e-5);
  colorpicker::SaturationValueAt(r, half, r / 2, s, v);
  EXPECT_NEAR(s, 1.f, 1e-5);
  EXPECT_NEAR(v, 1.f, 1e-5);
  // The black corner has no defined saturation: it stays a number.
  colorpicker::SaturationValueAt(r, -half, r / 2, s, v);
  EXPECT_NEAR(v, 0.f, 1e-5);
  // At value 0 the saturation would be 0 divided by 0. A NaN here would carry on into any colour
  // or position computed from it.
  EXPECT_FALSE(std::isnan(s));
}

// Boxes made here edit colours of one preferences node. Tests act through the box and its picker,
// then read the stored colour back with Member, so they check what was written and not only what
// is shown.
class ColorPickerTest : public ActionTest {
 protected:
  void SetUp() override {
    ActionTest::SetUp();
    node = Make<CColorsPreferences>(QStringLiteral("couleurs"));
  }
  CRenderColorBox* MakeBox(const CMemberAtomBase& member, const RGBAi& defaultColor) {
    auto* box = new CRenderColorBox(host.GetRoot(), 1132, node, member, defaultColor);
    // Moves the box away from the origin so that window and local coordinates differ; the press in
    // Open, at (41, 31), lands one pixel inside it.
    box->MoveWindow(40, 30);
    return box;
  }
  CRenderColorPicker* Open(CRenderColorBox* box) {
    box->OnLButtonDown(0, QPoint(41, 31), 0);
    return box->GetPicker();
  }
  // The wheel geometry of an open picker in its own coordinates.
  static colorpicker::WheelGeometry Geometry(CRenderColorPicker* picker) {
    // Computed from the picker's actual wheel area, so the expected positions follow its size and
    // no pixel numbers are fixed in the tests.
    return colorpicker::GeometryFor(picker->GetWheelArea().Width(), picker->GetWheelArea().Height());
  }
  RGBAi Member(const CMemberAtomBase& member) {
    // Brings the member up to date before it is read through a raw pointer. The cast below is
    // unchecked, so `member` must be one that holds an RGBAi.
    node->DoUpdateMemberValue(member);
    return *static_cast<const RGBAi*>(member.GetPtr(static_cast<const CDataObjectBase*>(node)));
  }

  // Declared before the host because members are destroyed in reverse order: the fonts outlive the
  // host and its controls.
  TestFonts fonts;
  CControlHost host;
  CColorsPreferences* node = nullptr;
};

TEST_F(ColorPickerTest, WhiteAndRedPlaceTheGizmos) {
  CRenderColorBox* box = MakeBox(CColorsPreferences::__VertexLastSelectedColor, RGBAi{255, 255, 255, 255});
  EXPECT_GT(box->GetLocalRect().Width(), 50);
  CRenderColorPicker* picker = Open(box);
  ASSERT_NE(picker, nullptr);
  EXPECT_TRUE(picker->IsVisible());
  EXPECT_EQ(picker->GetWindowRect().left, box->GetWindowRect().left);
  // Rectangles include their last row, so the picker starts one pixel below the box's bottom
  // without overlapping it.
  EXPECT_EQ(picker->GetWindowRect().top, box->GetWindowRect().bottom + 1);
  EXPECT_EQ(host.GetPopups(CControlHost::PopupCloseOnOutsideClick).count(picker), 1u);
  EXPECT_TRUE(picker->HasFocus());
  EXPECT_FLOAT_EQ(picker->GetHue(), 0.f);
  EXPECT_FLOAT_EQ(picker->GetSaturation(), 0.f);
  EXPECT_FLOAT_EQ(picker->GetValue(), 1.f);
  EXPECT_EQ(picker->GetHexEdit()->GetText(), QStringLiteral("FFFFFF"));
  colorpicker::WheelGeometry g = Geometry(picker);
  QPointF at = Centre(picker->GetTriangleGizmo());
  // White has saturation 0 and value 1, which puts the gizmo on the top corner, straight above the
  // centre.
  EXPECT_NEAR(at.x(), g.cx, 1.0);
  EXPECT_NEAR(at.y(), g.cy - g.triangle, 1.0);

  picker->GetHexEdit()->SetText(QStringLiteral("FF0000"));
  // SetText only fills the field; validating with true is what writes the member and moves the
  // gizmos.
  picker->GetHexEdit()->ValidateValue(true);
  EXPECT_EQ(Text(Member(CColorsPreferences::__VertexLastSelectedColor)), "255,0,0,255");
  EXPECT_EQ(picker->GetHexEdit()->GetText(), QStringLiteral("FF0000"));
  at = Centre(picker->GetRingGizmo());
  // Hue 0 lies to the right of the centre, at the centre's own height.
  EXPECT_NEAR(at.x(), g.cx + g.RingGizmoRadius(), 1.0);
  EXPECT_NEAR(at.y(), g.cy, 1.0);
  at = Centre(picker->GetTriangleGizmo());
  // Pure red has saturation and value 1, so the gizmo goes to the bottom right corner.
  EXPECT_NEAR(at.x(), g.cx + g.triangle * 0.8660254, 1.0);
  EXPECT_NEAR(at.y(), g.cy + g.triangle / 2, 1.0);
}

TEST_F(ColorPickerTest, TheFieldTakesSixHexadecimalDigits) {
  CRenderColorPicker* picker =
      Open(MakeBox(CColorsPreferences::__WireframeBackColor, RGBAi{64, 64, 64, 255}));
  CRenderHexadecimalColor* field = picker->GetHexEdit();
  EXPECT_EQ(field->GetText(), QStringLiteral("404040"));
  EXPECT_FALSE(field->TestCharacter(QLatin1Char('A')));  // a seventh character
  // The two selected digits would be replaced by the typed one, so there is room again although
  // the field holds six.
  field->SetSelection(0, 2);
  EXPECT_TRUE(field->TestCharacter(QLatin1Char('a')));
  EXPECT_FALSE(field->TestCharacter(QLatin1Char('g')));
  field->SetText(QStringLiteral("00FF"));
  EXPECT_TRUE(field->TestCharacter(QLatin1Char('9')));
  EXPECT_FALSE(field->TestCharacter(QLatin1Char('G')));
  field->ValidateValue(false);  // losing the focus applies nothing
  EXPECT_EQ(Text(Member(CColorsPreferences::__WireframeBackColor)), "64,64,64,255");
  // The four digits "00FF" are accepted as they stand and give 0, 255, 0, the missing blue pair
  // counting as 0.
  field->ValidateValue(true);
  EXPECT_EQ(Text(Member(CColorsPreferences::__WireframeBackColor)), "0,255,0,255");
  // A change made elsewhere reaches the open field.
  SetMemberValue(node, CColorsPreferences::__WireframeBackColor, RGBAi{8, 8, 8, 255});
  // The open field must be current as soon as the step is closed; the text is read with no paint
  // in between.
  CloseSetUpStep();
  EXPECT_EQ(field->GetText(), QStringLiteral("080808"));
}

TEST_F(ColorPickerTest, TriangleDragsStayOnTheTriangle) {
  CRenderColorPicker* picker =
      Open(MakeBox(CColorsPreferences::__JointsColor, CColorsPreferences::DefaultJointsColor));
  const QRectangle window = picker->GetWindowRect();
  const QRectangle& area = picker->GetWheelArea();
  // Mouse calls take window coordinates while gizmo rectangles are relative to the picker, so the
  // centre is kept in both forms.
  const QPoint centre(window.left + (area.left + area.right) / 2, window.top + (area.top + area.bottom) / 2);
  const QPoint localCentre(centre.x() - window.left, centre.y() - window.top);
  const float r = Geometry(picker).triangle;
  // The point lies far below the triangle, so it is the part number 1, not the position, that
  // starts the triangle drag. The gizmo stops at the bottom side, half a radius under the centre.
  picker->OnLButtonDown(1, centre + QPoint(0, 400), 1);
  EXPECT_EQ(picker->GetDragMode(), CRenderColorPicker::DragTriangle);
  QPointF at = Centre(picker->GetTriangleGizmo());
  EXPECT_NEAR(at.x(), localCentre.x(), 1.0);
  EXPECT_NEAR(at.y(), localCentre.y() + static_cast<int>(r / 2), 1.0);
  // Past the left side at mid-height: on the left edge.
  picker->OnMouseMove(1, centre + QPoint(-400, 0), 1);
  at = Centre(picker->GetTriangleGizmo());
  // At the centre's height the left edge is r / (2 * 0.8660254), about 0.577 of the radius, from
  // the middle. The cast matches gizmo positions in whole pixels.
  EXPECT_NEAR(at.x(), localCentre.x() - static_cast<int>(r / (2 * 0.8660254f)), 1.0);
  EXPECT_NEAR(at.y(), localCentre.y(), 1.0);
  // The bottom-right corner: the pure hue at full value.
  picker->OnMouseMove(1, centre + QPoint(400, 400), 1);
  // The mouse moves in whole pixels, so the corner is reached only approximately, hence the wider
  // tolerance of 0.02.
  EXPECT_NEAR(picker->GetSaturation(), 1.f, 0.02f);
  EXPECT_NEAR(picker->GetValue(), 1.f, 0.02f);
  picker->OnLButtonUp(1, centre + QPoint(400, 400), 1);
  // A press on the background keeps the colour.
  const RGBAi before = Member(CColorsPreferences::__JointsColor);
  // Part 0 is the background: the press starts no drag, so the colour from the last drag must stay
  // as it was.
  picker->OnLButtonDown(1, QPoint(window.left + 1, window.top + 1), 0);
  picker->OnLButtonUp(1, QPoint(window.left + 1, window.top + 1), 0);
  EXPECT_EQ(picker->GetDragMode(), CRenderColorPicker::DragNone);
  EXPECT_EQ(Text(Member(CColorsPreferences::__JointsColor)), Text(before));
}

TEST_F(ColorPickerTest, RestoringTheJointsColourWritesItsDefault) {
  // Starts from a colour other than the default, so that the reset has something to change in the
  // member, the text and both gizmos.
  SetMemberValue(node, CColorsPreferences::__JointsColor, RGBAi{10, 20, 30, 255});
  CRenderColorPicker* picker =
      Open(MakeBox(CColorsPreferences::__JointsColor, CColorsPreferences::DefaultJointsColor));
  EXPECT_EQ(picker->GetHexEdit()->GetText(), QStringLiteral("0A141E"));
  // The field shows the stored colour's own digits, so validating it unchanged changes nothing.
  picker->GetHexEdit()->ValidateValue(true);
  // Going through HSV and back can shift a channel by one level; the exact 10, 20, 30 shows that
  // validating the same digits does not.
  EXPECT_EQ(Text(Member(CColorsPreferences::__JointsColor)), "10,20,30,255");
  const QPointF ringBefore = Centre(picker->GetRingGizmo());
  const QPointF triangleBefore = Centre(picker->GetTriangleGizmo());
  CColorPickerSetDefaultButton* reset = picker->GetDefaultButton();
  reset->OnLButtonDown(0, QPoint(0, 0), 0);
  reset->OnLButtonUp(0, QPoint(0, 0), 0);
  EXPECT_EQ(Text(Member(CColorsPreferences::__JointsColor)), "7,199,107,255");
  EXPECT_EQ(picker->GetHexEdit()->GetText(), QStringLiteral("07C76B"));
  // The hue goes from 210 to 151.25 degrees, which moves the ring gizmo; saturation and value
  // change as well, which moves the other one.
  EXPECT_NE(Centre(picker->GetRingGizmo()), ringBefore);
  EXPECT_NE(Centre(picker->GetTriangleGizmo()), triangleBefore);
}

// The box and the picker refer to each other, so whichever is destroyed first must be forgotten by
// the one that remains. Both orders are tried.
TEST_F(ColorPickerTest, BoxAndPickerOutliveEachOtherSafely) {
  CRenderColorBox* box =
      MakeBox(CColorsPreferences::__GridEdgeLinesColor, CColorsPreferences::DefaultGridEdgeLinesColor);
  CRenderColorPicker* first = Open(box);
  // Pressing again shows the same picker.
  EXPECT_EQ(Open(box), first);
  // Closed by a press elsewhere: the box forgets it and a later press makes a new one.
  first->DestroyWindow();
  // `first` may not be used after this call; the box is asked for its picker only now, when the
  // destruction has been carried out.
  host.DestroyControls();
  EXPECT_EQ(box->GetPicker(), nullptr);
  CRenderColorPicker* second = Open(box);
  ASSERT_NE(second, nullptr);
  // The box goes with its picker open: the picker goes too, and never reaches the box again.
  box->DestroyWindow();
  host.DestroyControls();
  // The picker is listed both as a popup and among the root's children, so it has to be gone from
  // both; an entry left behind would point to a destroyed control.
  EXPECT_TRUE(host.GetPopups(CControlHost::PopupCloseOnOutsideClick).empty());
  EXPECT_TRUE(host.GetRoot()->GetChildren().empty());
}

TEST_F(ColorPickerTest, ABoxWithoutItsObjectOpensNothing) {
  auto* box = new CRenderColorBox(host.GetRoot(), 1132, nullptr, CColorsPreferences::__JointsColor,
                                  CColorsPreferences::DefaultJointsColor);
  // With no member to read, the box reports opaque black and not the default colour it was given.
  EXPECT_EQ(Text(box->GetColor()), "0,0,0,255");
  box->OnLButtonDown(0, QPoint(1, 1), 0);
  EXPECT_EQ(box->GetPicker(), nullptr);
}

}  // namespace
