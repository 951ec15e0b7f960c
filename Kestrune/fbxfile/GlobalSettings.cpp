/*
 * Converts between a document's GlobalSettings node and a plain struct, and between time modes and
 * frame rates. Reading starts from the struct's defaults and overlays the values found under
 * Properties70; writing discards the node's old content and builds it again from the struct. The
 * rate functions share one table indexed by time mode, in which 0 marks a mode without a fixed
 * rate.
 */
#include "Kestrune/fbxfile/GlobalSettings.h"

#include <cmath>

#include "Kestrune/fbxfile/Document.h"
#include "Kestrune/fbxfile/DocumentBuilder.h"
#include "Kestrune/fbxfile/Node.h"
#include "Kestrune/fbxfile/PropertyTable.h"

namespace fbxfile {

namespace {
// The position is the mode, so entries must not be reordered: kRates[11] is 24 and kRates[13] is
// 24 / 1.001, about 23.976. Modes 0 and 14 have no rate of their own.
constexpr double kRates[] = {0,  120, 100,  60,         50, 48, 30, 30,         30 / 1.001, 30 / 1.001,
                             25, 24,  1000, 24 / 1.001, 0,  96, 72, 60 / 1.001, 120 / 1.001};
}

double FrameRateOfTimeMode(int timeMode) {
  // The table has 19 entries, so modes 0 to 18 are looked up and others, which may come straight
  // from a file, give 0.
  if (timeMode < 0 || timeMode >= int(sizeof kRates / sizeof kRates[0])) return 0.0;
  return kRates[timeMode];
}

int TimeModeOfFrameRate(double fps) {
  // Exact rates first (30 before its drop-frame twin 7).
  static constexpr int kOrder[] = {1, 2, 3, 4, 5, 6, 10, 11, 12, 15, 16, 9, 13, 17, 18};
  // The tolerance only absorbs rounding in the division: 30 / 1.001 finds mode 9, while a typed
  // 29.97 is about 0.00003 away and ends up as 14. Modes 0 and 14 are not in the list, so a rate
  // of 0 also gives 14.
  for (int mode : kOrder)
    if (std::fabs(kRates[mode] - fps) < 1e-9) return mode;
  return 14;
}

double GlobalSettings::FrameRate() const {
  // The default customFrameRate of -1 means that none is set, so it yields 0 here rather than a
  // negative rate.
  if (timeMode == 14 || timeMode == 0) return customFrameRate > 0 ? customFrameRate : 0.0;
  return FrameRateOfTimeMode(timeMode);
}

GlobalSettings ReadGlobalSettings(const Document& doc) {
  GlobalSettings g;
  const Node* gs = doc.Find("GlobalSettings");
  if (!gs) return g;
  PropertyTable t(gs->FindChild("Properties70"), nullptr);
  // Passes the field's current value as the fallback, so a missing entry leaves the default in
  // place. The result is narrowed to int.
  auto i = [&](const char* name, int& v) { v = static_cast<int>(t.GetInt(name, v)); };
  i("UpAxis", g.upAxis);
  i("UpAxisSign", g.upAxisSign);
  i("FrontAxis", g.frontAxis);
  i("FrontAxisSign", g.frontAxisSign);
  i("CoordAxis", g.coordAxis);
  i("CoordAxisSign", g.coordAxisSign);
  i("OriginalUpAxis", g.originalUpAxis);
  i("OriginalUpAxisSign", g.originalUpAxisSign);
  g.unitScaleFactor = t.GetDouble("UnitScaleFactor", g.unitScaleFactor);
  g.originalUnitScaleFactor = t.GetDouble("OriginalUnitScaleFactor", g.originalUnitScaleFactor);
  t.GetVector3("AmbientColor", g.ambientColor);
  // An owning string is built before the assignment, because defaultCamera is also the fallback
  // passed to the call.
  g.defaultCamera = std::string(t.GetString("DefaultCamera", g.defaultCamera));
  i("TimeMode", g.timeMode);
  i("TimeProtocol", g.timeProtocol);
  i("SnapOnFrameMode", g.snapOnFrameMode);
  // Read without the int helper, as tick counts do not fit 32 bits: one second is already
  // 46186158000.
  g.timeSpanStart = t.GetInt("TimeSpanStart", g.timeSpanStart);
  g.timeSpanStop = t.GetInt("TimeSpanStop", g.timeSpanStop);
  g.customFrameRate = t.GetDouble("CustomFrameRate", g.customFrameRate);
  i("CurrentTimeMarker", g.currentTimeMarker);
  return g;
}

void WriteGlobalSettings(Document& doc, const GlobalSettings& g) {
  // Only the first node of this name is reused. Its old children and properties go, including
  // entries that GlobalSettings has no field for.
  Node* gs = doc.Find("GlobalSettings");
  if (gs) {
    // Rebuild in place so that the node keeps its position among the top-level nodes.
    while (gs->FirstChild()) gs->RemoveChild(gs->FirstChild());
    gs->ClearProperties();
  } else {
    gs = doc.Root().AddChild("GlobalSettings");
  }
  gs->AddChild("Version")->AddInt32(1000);
  Node* p = gs->AddChild("Properties70");
  AddPInt(p, "UpAxis", g.upAxis);
  AddPInt(p, "UpAxisSign", g.upAxisSign);
  AddPInt(p, "FrontAxis", g.frontAxis);
  AddPInt(p, "FrontAxisSign", g.frontAxisSign);
  AddPInt(p, "CoordAxis", g.coordAxis);
  AddPInt(p, "CoordAxisSign", g.coordAxisSign);
  AddPInt(p, "OriginalUpAxis", g.originalUpAxis);
  AddPInt(p, "OriginalUpAxisSign", g.originalUpAxisSign);
  AddPDouble(p, "UnitScaleFactor", g.unitScaleFactor);
  AddPDouble(p, "OriginalUnitScaleFactor", g.originalUnitScaleFactor);
  AddPVector(p, "AmbientColor", "ColorRGB", "Color", "", g.ambientColor);
  AddPString(p, "DefaultCamera", g.defaultCamera);
  AddPEnum(p, "TimeMode", g.timeMode);
  AddPEnum(p, "TimeProtocol", g.timeProtocol);
  AddPEnum(p, "SnapOnFrameMode", g.snapOnFrameMode);
  AddPTime(p, "TimeSpanStart", g.timeSpanStart);
  AddPTime(p, "TimeSpanStop", g.timeSpanStop);
  AddPDouble(p, "CustomFrameRate", g.customFrameRate);
  AddP(p, "TimeMarker", "Compound", "", "");
  AddPInt(p, "CurrentTimeMarker", g.currentTimeMarker);
}

}  // namespace fbxfile
