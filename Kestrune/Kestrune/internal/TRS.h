#pragma once

// One node's local transform at one time, as the animation readers sample it. It never leaves the
// library.
#include "Kestrune/fbxsdk/FbxVector4.h"

struct TRS {
  fbxsdk::FbxVector4 translation;
  fbxsdk::FbxVector4 rotation;
  fbxsdk::FbxVector4 scaling;
  TRS() = default;
  TRS(const TRS&) = default;
  TRS& operator=(const TRS&) = default;
};

static_assert(sizeof(TRS) == 3 * sizeof(fbxsdk::FbxVector4), "TRS layout");
