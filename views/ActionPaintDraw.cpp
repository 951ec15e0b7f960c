// The weight brush drawn over the views: the disc in the brush profile's picture, the centre dot,
// the paint mode's icon, the resize mark, the weight scanner's read-out and the outline.

#include "animation/ControllerIterator.h"
#include "app/preferences/SkinWorkshopPreferences.h"
#include "app/services/HeldModifiers.h"
#include "mesh/Mesh.h"
#include "mesh/VertexWeightArray.h"
#include "render/DrawingContext.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "render/RenderingFont.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "ui/core/ControlHost.h"
#include "ui/core/ControlPaint.h"
#include "ui/core/HostServices.h"
#include "ui/host/CustomControlGL.h"
#include "ui/host/GLHostAccess.h"
#include "views/ActionPaint.h"
#include "views/PomeliaViewPainter.h"

#include <cmath>
#include <memory>

namespace {

// The interface text font.
constexpr int kInterfaceFont = 3;

// The rendering host wins over the main one while it exists. The result can still be null when
// neither exists, so callers test it before use.
CCustomControlGL* Host() {
  return RenderingGLHost() ? RenderingGLHost() : MainGLHost();
}

// Replaces the alpha and keeps red, green and blue. The value is cast without clamping; this file
// passes 127 for half-transparent marks and 255 for opaque ones.
RGBAi WithAlpha(RGBAi colour, int alpha) {
  colour.a = static_cast<decltype(colour.a)>(alpha);
  return colour;
}

// `textureId`'s picture over the rectangle from (left, top) to (right, bottom), tinted.
void DrawImage(unsigned textureId, const QRectangle& rect, const RGBAi& colour) {
  controlpaint::DrawTextureTinted(CPomeliaViewPainter::BrushTexture(textureId), rect, colour);
}

// A picture that has no texture counts as 0 x 0, so the layout arithmetic built on it still works
// without a null test at each call.
QSize ImageSize(unsigned textureId) {
  const InterfaceTexture* texture = CPomeliaViewPainter::BrushTexture(textureId);
  return texture ? QSize(texture->width, texture->height) : QSize(0, 0);
}

}  // namespace

// The cut can lengthen a name: 11 characters become 10 plus three dots, 13 in all, while a
// 10-character name stays whole.
QString CActionPaint::ScannerLabel(const QString& name) {
  return name.size() >= 11 ? name.left(10) + QStringLiteral("...") : name;
}

// Rounds to three decimals, then drops the leading zero and the third decimal: 0.2574 gives
// "0.257", shown as ".25". Rounding first means 0.9996 becomes exactly 1 and shows as "1.",
// whereas 0.9994 shows as ".99". Values that round above 1 keep all their digits, such as "1.250".
QString CActionPaint::ScannerWeightText(float weight) {
  const double rounded = std::nearbyint(static_cast<double>(weight) * 1000.0) / 1000.0;
  if (rounded == 1.0) return QStringLiteral("1.");
  const QString text = QString::number(rounded, 'f', 3);
  if (rounded < 1.0) return text.mid(1, 3);
  return text;
}

// Steps 9 degrees at a time, truncating each offset toward zero. The reach of radius + 1 and the
// centre shifted to x - 1 cancel out on the right: with radius 10 the first point is x - 1 + 11 =
// x + 10, at height y. DrawBrushBorder relies on that to close the outline.
std::vector<QPoint> CActionPaint::BorderPoints(int x, int y, int radius) {
  std::vector<QPoint> points;
  points.reserve(40);
  const float reach = static_cast<float>(radius + 1);
  for (int i = 0; i < 40; ++i) {
    const float angle = 2.f * 3.14159265f * static_cast<float>(i) / 40.f;
    points.emplace_back(x - 1 + static_cast<int>(std::cos(angle) * reach),
                        y + static_cast<int>(std::sin(angle) * reach));
  }
  return points;
}

void CActionPaint::DrawBrushBorder(int x, int y, int radius, const RGBAi& colour) {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine) return;
  // The unique_ptr takes ownership of the drawer, so it is released on every way out of this
  // function.
  std::unique_ptr<CLineDrawer> drawer(engine->GetLineDrawer());
  if (!drawer) return;
  drawer->SetWidth(1.f);
  drawer->Begin();
  const std::vector<QPoint> points = BorderPoints(x, y, radius);
  // Draws the 39 segments between neighbouring points; the 40th, back to the start, is drawn
  // separately below.
  for (size_t i = 0; i + 1 < points.size(); ++i)
    drawer->DrawLine(points[i].x(), points[i].y(), points[i + 1].x(), points[i + 1].y(), colour);
  // The last segment closes on the rightmost point of the circle.
  drawer->DrawLine(points.back().x(), points.back().y(), x + radius, y, colour);
  drawer->End();
  drawer->SetWidth(1.f);
}

// Lists the joints that influence the vertex last scanned by the view painter, one per line
// downward from y. The outer loop runs over the character's controllers, so lines appear in
// controller order, not in the order the influences are stored. Nothing is drawn without a scanned
// vertex, a character or joints.
void CActionPaint::DrawWeightInfos(int x, int y, const RGBAi& colour) {
  CMesh* mesh = CPomeliaViewPainter::_sScannedMesh;
  const int vertex = CPomeliaViewPainter::_sScannedMeshVertexIndex;
  if (!mesh || vertex < 0) return;
  CCharacter* character = mesh->FindCharacter_Tmp();
  if (!character || character->GetJointArray().IsEmpty()) return;
  // Start mode shows the rigid weights and otherwise the smooth ones, so the read-out matches the
  // skin being painted.
  const std::vector<CVertexWeightArray>& weights =
      mesh->IsStartMode() ? mesh->GetRigidSkinWeightArray() : mesh->GetSkinWeightArray();
  // The scanned index is kept outside the mesh, so it is checked against the array chosen here
  // before it is used.
  if (static_cast<size_t>(vertex) >= weights.size()) return;
  const std::vector<CVertexWeight>& influences = weights[static_cast<size_t>(vertex)].WeightArray;
  CRenderingFont* font = CHostServices::GetFont(kInterfaceFont);
  if (!font) return;
  const int lineStep = font->GetLineHeight() + CRenderEngine::SkinWorkshopDrawWeightInfoLinesGap;
  int line = y;
  for (CControllerIterator it(character->GetControllers(), nullptr); !it.finished(); ++it) {
    auto* joint = dynamic_cast<CJoint*>(*it);
    if (!joint) continue;
    uint32_t index = 0;
    if (!character->GetJointIndex(joint, index)) continue;
    for (const CVertexWeight& influence : influences) {
      // Influences name a joint by its index in the character, hence the lookup above. The line
      // advances only after a match, so joints without influence leave no gaps.
      if (influence.BoneIndex != index) continue;
      const QString label = ScannerLabel(joint->GetName().GetName());
      QRectangle box;
      font->ComputeTextBox(label, box);
      // Subtracting the text width right-aligns the names against a fixed gap left of x, while the
      // weights start at x and form a second column.
      font->PaintText(label, x - box.Width() - CRenderEngine::SkinWorkshopDrawWeightInfoLeftOffset, line,
                      colour);
      font->PaintText(ScannerWeightText(influence.Weight), x, line, colour);
      line += lineStep;
    }
  }
}

// Places the scanner icon centred under the brush and the weights below it. A radius under 56
// drops only the icon; the weights keep the same position. They are drawn opaque even though the
// icon's colour arrives half transparent.
void CActionPaint::DrawScannerInfos(int radius, int x, int y, const RGBAi& colour, bool weights) {
  const CSkinWorkshopPreferences* preferences = painttool::Preferences();
  if (!preferences || !preferences->GetScanner()) return;
  const QSize size = ImageSize(CPomeliaViewPainter::_sScanner);
  const int left = x - size.width() / 2;
  const int top = y + CRenderEngine::SkinWorkshopScannerInfoIconOffsetHeight;
  if (radius >= 56)
    DrawImage(CPomeliaViewPainter::_sScanner,
              QRectangle(left, top, left + size.width() - 1, top + size.height() - 1), colour);
  if (weights)
    DrawWeightInfos(left, top + size.height() + CRenderEngine::SkinWorkshopScannerInfoWeightOffsetHeight,
                    WithAlpha(colour, 255));
}

bool CActionPaint::DrawToolCommon(const QRectangle&, int manipMode, bool suppress, bool zones) {
  if (!CRenderEngine::GetOrNot()) return false;
  // Hiding removes the centre dot and the read-out only; the disc and outline are still drawn, so
  // the brush stays visible while navigating or selecting.
  const bool hide = IsCamNavigating() || manipMode != 0 || IsSelectingVerticesWithoutPainter() || suppress;
  const QPoint centre = ComputeRefXRefY(IsResizingBrush());
  CCustomControlGL* host = Host();
  return DrawBrushAt(centre, host ? host->height() : 0, hide, zones);
}

// Paints back to front: disc, centre dot, mode icon, then either the resize mark or the scanner,
// and the outline last so that nothing covers it. The brush images must be loaded before any of
// their textures or sizes are used. Returns false only without a render engine.
bool CActionPaint::DrawBrushAt(const QPoint& centre, int clientHeight, bool hide, bool zones) {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine) return false;
  CPomeliaViewPainter::LoadBrushImages();
  const bool resizing = IsResizingBrush();
  const bool navigating = IsCamNavigating();
  const int x = centre.x();
  const int y = centre.y();
  const CSkinWorkshopPreferences* preferences = painttool::Preferences();
  // Without preferences the factor is 0, which shrinks the brush to radius 0 instead of failing.
  const float factor =
      preferences ? (zones ? preferences->GetBlendshapeRadiusFactor() : preferences->GetRadiusFactor()) : 0.f;
  // For example, factor 0.5 in a window 1000 pixels high gives 1000 x 0.5 / 5 = 100 pixels.
  const int r = ComputeBrushRadius(factor, clientHeight);
  CCustomControlGL* host = Host();

  // The disc: the soft profile only for the weight brush on the smooth skin with the soft brush.
  const bool soft =
      !zones && !painttool::CurrentInStartMode() && preferences && preferences->GetBrushType() != 1;
  engine->EnableBlend(true);
  DrawImage(soft ? CPomeliaViewPainter::_sBrushDiffuseTexId : CPomeliaViewPainter::_sBrushHardTexId,
            QRectangle(x - r, y - r, x + r - 1, y + r - 1),
            soft ? CPomeliaViewPainter::_sBrushColorDiffuse : CPomeliaViewPainter::_sBrushColorHard);
  const RGBAi tool = WithAlpha(GetToolColor(), 255);
  if (!hide && !zones) {
    const int c = CRenderEngine::SkinWorkshopAttenuatedBrushCenter;
    DrawImage(CPomeliaViewPainter::_sBrushCenter, QRectangle(x - c, y - c, x + c - 1, y + c - 1), tool);
  }
  // Below 56 pixels the icon is left out, the same limit as the scanner icon. It does not depend
  // on `hide`.
  if (r >= 56 && !zones) {
    unsigned icon = 0;
    switch (painttool::CurrentPaintMode()) {
      case CSkinWorkshopPreferences::PaintModeAdd:
        icon = CPomeliaViewPainter::_sBrushAddActionTexId;
        break;
      case CSkinWorkshopPreferences::PaintModeAim:
        icon = CPomeliaViewPainter::_sBrushAimActionTexId;
        break;
      case CSkinWorkshopPreferences::PaintModeSmooth:
        icon = CPomeliaViewPainter::_sBrushSmoothActionTexId;
        break;
      default:
        // Every mode not named above gets a selection icon. Control is tested first, so it wins
        // over Alt and over the preference's Alt mode when both apply.
        if (heldmodifiers::IsHeld(Qt::ControlModifier))
          icon = CPomeliaViewPainter::_sBrushSelectAddActionTexId;
        else if ((preferences && preferences->GetIsAltMode()) || heldmodifiers::IsHeld(Qt::AltModifier))
          icon = CPomeliaViewPainter::_sBrushSelectRemoveActionTexId;
        else
          icon = CPomeliaViewPainter::_sBrushSelectActionTexId;
        break;
    }
    // The icon's far corner touches the outline at 45 degrees.
    const QSize size = ImageSize(icon);
    // 0.7071 is the cosine of 45 degrees: radius 100 gives d = 70, so the icon's last pixel lies
    // at x + 69, y + 69.
    const int d = static_cast<int>(static_cast<float>(r) * 0.70710677f);
    DrawImage(icon, QRectangle(x + d - size.width(), y + d - size.height(), x + d - 1, y + d - 1),
              WithAlpha(tool, 127));
  }
  // The resize mark takes the scanner's place, and shows for both brushes even when `hide` is set.
  if (resizing) {
    const QSize size = ImageSize(CPomeliaViewPainter::_sBrushResizeTexId);
    const QPoint offset = CPomeliaViewPainter::_sBrushResizeTexOffset;
    DrawImage(CPomeliaViewPainter::_sBrushResizeTexId,
              QRectangle(x + offset.x(), y + offset.y(), x + offset.x() + size.width() - 1,
                         y + offset.y() + size.height() - 1),
              tool);
  } else if (!hide && !zones) {
    // While the mouse is captured the weights are left out and only the scanner icon can remain.
    DrawScannerInfos(r, x, y, WithAlpha(tool, 127), !HasCapture());
  }
  // The pictures leave their tint and texture set on the engine; both are reset before the plain
  // lines of the outline.
  engine->SetColor(CRenderEngine::_colorReset);
  engine->SetTexture(0, 0);
  DrawBrushBorder(x, y, r, tool);
  // Renewed on every draw, so the pointer follows the state: the camera cursor while navigating,
  // otherwise an empty one because the brush itself marks the position. Skipped until cursor files
  // have been read.
  if (host && !CRenderEngine::_cursorFilesRead.isEmpty()) {
    CControlHost::CursorOwner owner;
    owner.mode = 4;
    owner.kind = navigating ? 5 : 6;
    owner.cursor = navigating ? CRenderEngine::_cursorCamNav : CRenderEngine::_cursorEmpty;
    host->GetControlHost()->RefreshCursorOwner(2, owner);
  }
  return true;
}
