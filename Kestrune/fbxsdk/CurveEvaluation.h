#pragma once

#include "Kestrune/fbxsdk/FbxAnimCurveKey.h"

// Evaluation of animation curve keys, free of any scene.
//
// Between key k and key k + 1 the interpolation of key k applies: constant keys hold their value
// (or jump to the next value with the constant-next mode), linear keys interpolate linearly, and
// cubic keys follow a Bezier segment in (time, value) whose control points sit at
// (t0 + wR * dt, v0 + sR * wR * dt) and (t1 - wL * dt, v1 - sL * wL * dt); the weights wR and wL
// are 1/3 unless the key is weighted. Before the first key and after the last key the curve holds
// the end value.
//
// Slopes: user (and user break) keys use their stored right slope and next-left slope. Auto and
// TCB keys take the slope of the line through their two neighbours, 0 at the first and last key;
// with the clamp bits a key that is a local extreme (or equals a neighbour) gets slope 0.
namespace fbxsdk {

// Value of the curve at `time`. `count` may be 0 (the result is 0). `lastIndex`, when given, is a
// search hint that receives the index of the segment used.
double EvaluateCurveKeys(const FbxAnimCurveKey* keys, int count, FbxTime time, int* lastIndex = nullptr);
// Slope (value units per second) leaving key `index` to the right, and arriving at key `index`
// from the left; 0 for an index outside the keys.
double KeyRightDerivative(const FbxAnimCurveKey* keys, int count, int index);
double KeyLeftDerivative(const FbxAnimCurveKey* keys, int count, int index);

}  // namespace fbxsdk
