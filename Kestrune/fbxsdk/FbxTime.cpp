/*
 * Converts between tick counts, seconds and frame numbers through one table of rates per mode.
 * SetFrame and GetFrameCount take their rate from RateOf, which uses the caller's rate for eCustom
 * and GetFrameRate for the others. A shared global mode stands in for eDefaultMode, so changing it
 * alters later default-mode conversions but not ticks already stored.
 */
#include "Kestrune/fbxsdk/FbxTime.h"

#include <cmath>

namespace fbxsdk {
namespace {

FbxTime::EMode gGlobalMode = FbxTime::eFrames30;

// Indexed by EMode, so entries must follow the enum's order; 0.0 marks the default and custom
// modes.
constexpr double kRates[FbxTime::eModesCount] = {
    0.0,  120.0, 100.0,  60.0,         50.0, 48.0, 30.0, 30.0,         30.0 / 1.001, 30.0 / 1.001,
    25.0, 24.0,  1000.0, 24.0 / 1.001, 0.0,  96.0, 72.0, 60.0 / 1.001, 120.0 / 1.001};

// The nearest 64-bit count to `value`, saturating at the ends of the range (NaN gives 0).
FbxLongLong ClampToLongLong(double value) {
  if (!(value == value)) return 0;
  // The literal becomes 2^63 as a double, which the cast could not hold, hence >= rather than >.
  if (value >= 9223372036854775807.0) return FbxTime::kHighest;
  if (value <= -9223372036854775808.0) return FbxTime::kLowest;
  return static_cast<FbxLongLong>(value);
}

double RateOf(FbxTime::EMode mode, double customRate) {
  if (mode == FbxTime::eCustom) return customRate;
  return FbxTime::GetFrameRate(mode);
}

}  // namespace

void FbxTime::SetSecondDouble(double seconds) {
  mTime = ClampToLongLong(std::round(seconds * static_cast<double>(kTicksPerSecond)));
}

void FbxTime::SetFrame(FbxLongLong frame, EMode mode, double customRate) {
  const double rate = RateOf(mode, customRate);
  if (rate <= 0.0) {
    mTime = 0;
    return;
  }
  mTime = ClampToLongLong(std::round(static_cast<double>(frame) * kTicksPerSecond / rate));
}

FbxLongLong FbxTime::GetFrameCount(EMode mode, double customRate) const {
  const double rate = RateOf(mode, customRate);
  if (rate <= 0.0) return 0;
  // A small tolerance keeps frames whose tick count was rounded (NTSC rates) on their frame.
  return ClampToLongLong(std::trunc(GetSecondDouble() * rate + (mTime >= 0 ? 1e-6 : -1e-6)));
}

double FbxTime::GetFrameRate(EMode mode) {
  if (mode == eDefaultMode) mode = gGlobalMode;
  if (mode < 0 || mode >= eModesCount) return 0.0;
  return kRates[mode];
}

FbxTime::EMode FbxTime::ConvertFrameRateToTimeMode(double rate) {
  // Exact rates first so that 30 answers eFrames30 and not the drop-frame mode.
  static const EMode kOrder[] = {eFrames120,     eFrames100,     eFrames60, eFrames50,      eFrames48,
                                 eFrames30,      eNTSCFullFrame, ePAL,      eFrames24,      eFrames1000,
                                 eFilmFullFrame, eFrames96,      eFrames72, eFrames59dot94, eFrames119dot88};
  for (EMode m : kOrder) {
    if (std::abs(kRates[m] - rate) < 1e-3) return m;
  }
  return eCustom;
}

void FbxTime::SetGlobalTimeMode(EMode mode) {
  // Refusing eDefaultMode and eCustom keeps the global rate positive.
  if (mode > eDefaultMode && mode < eModesCount && mode != eCustom) gGlobalMode = mode;
}

FbxTime::EMode FbxTime::GetGlobalTimeMode() {
  return gGlobalMode;
}

}  // namespace fbxsdk
