// The property page of the Skin Atelier preferences: the painter's weight and strength steps, the
// prune threshold, the manipulators while painting, mirroring between meshes, and the automatic
// binding's algorithm, voxel precision, influence count, smoothing strengths and negligible
// influence. The description is a static object that enters the page registry under the node's
// class.
#include "skinning/SkinWorkshopPreferencesPage.h"

#include "app/preferences/IntEditBounds.h"
#include "app/preferences/SkinWorkshopPreferences.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "render/RenderingFont.h"
#include "ui/core/ControlFactory.h"
#include "ui/core/HostServices.h"
#include "ui/edits/RenderComboTextData.h"
#include "ui/edits/RenderIntEditData.h"
#include "ui/pages/InterfaceInformation.h"

#include <cmath>

namespace {

constexpr int kLabelFont = 3;
constexpr unsigned kWeightStepLabel = 1242;    // "Activate/Deactivate Weight step"
constexpr unsigned kStrengthStepLabel = 1239;  // "Activate/Deactivate Strength step"

// The check box's own text placement, with another text.
void PaintCheckLabel(const CRenderControl& box, const QRectangle& square, const QString& text) {
  CRenderingFont* font = CHostServices::GetFont(kLabelFont);
  if (!font) return;
  const QRectangle draw = box.GetDrawRect();
  const int y = (draw.top + draw.bottom + 1) / 2 - CHostServices::GetFontHeight(kLabelFont) / 2;
  font->PaintText(text, square.right + CRenderEngine::CheckBoxToTextGap + 1, y,
                  CInterfaceDrawEngine::colorText);
}

// The characters after the first of a number printed with a leading digit ("0.250" -> ".25").
QString WithoutLeadingDigit(const QString& printed) {
  return printed.mid(1, 3);
}

template <class Edit>
CControlFactoryBase* Edit_(float minimum, float maximum) {
  return new CControlFactoryParam<Edit, CRenderFloatEditDataParam>(
      CRenderFloatEditDataParam{minimum, maximum, 0});
}

}  // namespace

void CRenderCheckBoxDataWeightStepOn::PaintText(const QRectangle& box) {
  PaintCheckLabel(*this, box, QString(CLocalString(kWeightStepLabel)));
}

void CRenderCheckBoxDataStrengthStepOn::PaintText(const QRectangle& box) {
  PaintCheckLabel(*this, box, QString(CLocalString(kStrengthStepLabel)));
}

QString CRenderFloatEditDataWeight::FormatText(float x) {
  if (std::fabs(x) < 0.00001f) return QStringLiteral("0.");
  if (std::fabs(x - 1.f) < 0.00001f) return QStringLiteral("1.");
  return WithoutLeadingDigit(QString::number(static_cast<double>(x), 'f', 3));
}

QString CRenderFloatEditDataStrength::FormatText(float x) {
  return QString::number(static_cast<double>(x), 'f', 2);
}

QString CRenderFloatEditDataPruneThreshold::FormatText(float x) {
  // Thresholds lie between 0.001 and 0.1: three significant digits keep 0.001 and 0.0015 apart.
  QString printed = QString::number(static_cast<double>(x), 'f', 6);
  while (printed.endsWith(QLatin1Char('0'))) printed.chop(1);
  if (printed.startsWith(QLatin1String("0."))) printed.remove(0, 1);
  if (printed == QLatin1String(".")) return QStringLiteral("0.");
  return printed;
}

class CInterfaceInformationCSkinWorkshopPreferences : public CInterfaceInformation {
 public:
  CInterfaceInformationCSkinWorkshopPreferences()
      : CInterfaceInformation(&CSkinWorkshopPreferences::ClassReg) {
    using C = CSkinWorkshopPreferences;
    Add(1243, C::__WeightStepOn, new CControlFactory<CRenderCheckBoxDataWeightStepOn>(), NoLabel);
    Add(1241, C::__WeightStep, Edit_<CRenderFloatEditDataWeight>(0.f, 1.f), 0);
    Add(1240, C::__StrengthStepOn, new CControlFactory<CRenderCheckBoxDataStrengthStepOn>(), NoLabel);
    Add(1238, C::__StrengthStep, Edit_<CRenderFloatEditDataStrength>(0.f, 1.f), 0);
    Add(1237, C::__PruneLimit, Edit_<CRenderFloatEditDataPruneThreshold>(0.001f, 0.1f), 0);
    Add(1236, C::__HideManipWhenPaint, new CControlFactory<CRenderCheckBoxData>(), NoLabel);
    Add(1208, C::__MirrorSkinOnDifferentMeshes, new CControlFactory<CRenderCheckBoxData>(), NoLabel);
    Add(1209, C::__RigidSkinningAlgorithm,
        new CControlFactoryParam<CRenderComboTextData, CRenderComboTextDataParam>(
            CRenderComboTextDataParam(2, 1210u, 1211u)),
        0);
    Add(1277, C::__VoxelAccuracy,
        new CControlFactoryParam<CRenderComboTextData, CRenderComboTextDataParam>(
            CRenderComboTextDataParam(3, 1278u, 1279u, 1280u)),
        0);
    Add(1230, C::__NbMaxJoints,
        new CControlFactoryParam<CRenderIntEditData<int32_t>, CRenderIntEditDataParam<int32_t>>(
            CRenderIntEditDataParam<int32_t>{1, 8, 0}),
        0);
    Add(1186, C::__FaceIteration,
        Edit_<CRenderFloatEditData>(0.f, CSkinWorkshopPreferences::kMaxSmoothIterations), 0);
    Add(1177, C::__BodyIteration,
        Edit_<CRenderFloatEditData>(0.f, CSkinWorkshopPreferences::kMaxSmoothIterations), 0);
    Add(1233, C::__AutoSweepValue, Edit_<CRenderFloatEditData>(0.f, 1.f), 0);
  }
  static CInterfaceInformationCSkinWorkshopPreferences _infoCSkinWorkshopPreferences;
};
CInterfaceInformationCSkinWorkshopPreferences
    CInterfaceInformationCSkinWorkshopPreferences::_infoCSkinWorkshopPreferences;
