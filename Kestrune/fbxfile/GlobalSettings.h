#pragma once

#include <cstdint>
#include <string>

namespace fbxfile {

class Document;

// 1 second in FBX time ticks.
inline constexpr int64_t kTicksPerSecond = 46186158000;

// The GlobalSettings of a file: axes (0 = X, 1 = Y, 2 = Z, signs +1/-1), units (centimetres per
// file unit) and time. The defaults are those of a Y-up, right-handed, centimetre file.
struct GlobalSettings {
  int upAxis = 1, upAxisSign = 1;
  int frontAxis = 2, frontAxisSign = 1;
  int coordAxis = 0, coordAxisSign = 1;
  int originalUpAxis = -1, originalUpAxisSign = 1;
  double unitScaleFactor = 1.0;
  double originalUnitScaleFactor = 1.0;
  double ambientColor[3] = {0.0, 0.0, 0.0};
  std::string defaultCamera = "Producer Perspective";
  int timeMode = 0;
  int timeProtocol = 2;
  int snapOnFrameMode = 0;
  int64_t timeSpanStart = 0;
  int64_t timeSpanStop = kTicksPerSecond;
  double customFrameRate = -1.0;
  int currentTimeMarker = -1;

  // Frames per second of the time mode; the custom rate for mode 14, and for mode 0 when one is
  // set; 0 when the rate is not known.
  double FrameRate() const;
};

// Frames per second of a TimeMode value (0 when the mode has no fixed rate).
double FrameRateOfTimeMode(int timeMode);
// The TimeMode value of a frame rate, 14 (custom) when no mode has exactly that rate.
int TimeModeOfFrameRate(double fps);

// Reads GlobalSettings/Properties70; missing values keep the defaults above.
GlobalSettings ReadGlobalSettings(const Document& doc);
// Replaces (or adds) the top-level GlobalSettings node with Version 1000 and these values, typed
// as readers require (int / enum as Int32, doubles as Double, times as Int64).
void WriteGlobalSettings(Document& doc, const GlobalSettings& settings);

}  // namespace fbxfile
