#pragma once

#include "Kestrune/fbxsdk/FbxTypes.h"

namespace fbxsdk {

// A point in time counted in ticks of 1/46186158000 second, the unit of FBX files.
class FbxTime {
 public:
  // Frame-rate modes of a scene's time settings, numbered as in the file's TimeMode.
  enum EMode {
    eDefaultMode,
    eFrames120,
    eFrames100,
    eFrames60,
    eFrames50,
    eFrames48,
    eFrames30,
    eFrames30Drop,
    eNTSCDropFrame,
    eNTSCFullFrame,
    ePAL,
    eFrames24,
    eFrames1000,
    eFilmFullFrame,
    eCustom,
    eFrames96,
    eFrames72,
    eFrames59dot94,
    eFrames119dot88,
    eModesCount
  };

  static constexpr FbxLongLong kTicksPerSecond = 46186158000LL;
  static constexpr FbxLongLong kInfinite = 0x7fffffffffffffffLL;
  static constexpr FbxLongLong kMinusInfinite = -0x7fffffffffffffffLL;
  static constexpr FbxLongLong kHighest = 0x7fffffffffffffffLL;
  static constexpr FbxLongLong kLowest = -0x7fffffffffffffffLL - 1;

  constexpr FbxTime(FbxLongLong ticks = 0) : mTime(ticks) {}  // NOLINT(google-explicit-constructor)

  void Set(FbxLongLong ticks) { mTime = ticks; }
  FbxLongLong Get() const { return mTime; }
  void SetSecondDouble(double seconds);
  double GetSecondDouble() const { return static_cast<double>(mTime) / static_cast<double>(kTicksPerSecond); }
  // Frame number `frame` at the rate of `mode` (custom: `customRate` frames per second).
  void SetFrame(FbxLongLong frame, EMode mode = eDefaultMode, double customRate = 0.0);
  // Whole frames elapsed at the rate of `mode`, rounded toward zero.
  FbxLongLong GetFrameCount(EMode mode = eDefaultMode, double customRate = 0.0) const;

  // Frames per second of a mode; the default mode answers the global mode's rate, the custom
  // mode answers 0 (its rate lives in the scene's settings).
  static double GetFrameRate(EMode mode);
  // The mode whose rate equals `rate` (within 1e-3), or eCustom.
  static EMode ConvertFrameRateToTimeMode(double rate);
  // Mode that eDefaultMode stands for; 30 frames per second unless changed.
  static void SetGlobalTimeMode(EMode mode);
  static EMode GetGlobalTimeMode();

  // Sums and differences saturate at the smallest and largest tick counts instead of wrapping:
  // times read from files may lie anywhere in the 64-bit range.
  FbxTime operator+(const FbxTime& o) const {
    FbxLongLong sum;
    if (__builtin_add_overflow(mTime, o.mTime, &sum)) return FbxTime(o.mTime < 0 ? kLowest : kHighest);
    return FbxTime(sum);
  }
  FbxTime operator-(const FbxTime& o) const {
    FbxLongLong difference;
    if (__builtin_sub_overflow(mTime, o.mTime, &difference)) return FbxTime(o.mTime > 0 ? kLowest : kHighest);
    return FbxTime(difference);
  }
  FbxTime& operator+=(const FbxTime& o) {
    *this = *this + o;
    return *this;
  }
  bool operator==(const FbxTime& o) const { return mTime == o.mTime; }
  bool operator!=(const FbxTime& o) const { return mTime != o.mTime; }
  bool operator<(const FbxTime& o) const { return mTime < o.mTime; }
  bool operator<=(const FbxTime& o) const { return mTime <= o.mTime; }
  bool operator>(const FbxTime& o) const { return mTime > o.mTime; }
  bool operator>=(const FbxTime& o) const { return mTime >= o.mTime; }

 private:
  FbxLongLong mTime;
};

// A time interval [start, stop].
class FbxTimeSpan {
 public:
  FbxTimeSpan() = default;
  FbxTimeSpan(FbxTime start, FbxTime stop) : mStart(start), mStop(stop) {}
  void Set(FbxTime start, FbxTime stop) {
    mStart = start;
    mStop = stop;
  }
  FbxTime GetStart() const { return mStart; }
  FbxTime GetStop() const { return mStop; }
  FbxTime GetDuration() const { return mStop - mStart; }

 private:
  FbxTime mStart;
  FbxTime mStop;
};

}  // namespace fbxsdk

// Evaluating at the infinite time reads the static (non-animated) values.
#define FBXSDK_TIME_INFINITE fbxsdk::FbxTime(fbxsdk::FbxTime::kInfinite)
#define FBXSDK_TIME_MINUS_INFINITE fbxsdk::FbxTime(fbxsdk::FbxTime::kMinusInfinite)
#define FBXSDK_TIME_ZERO fbxsdk::FbxTime(0)
