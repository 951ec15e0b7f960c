#pragma once

#include "objectmodel/ValueTypes.h"

#include <vector>

class CMRSKey;
struct IKBaseRefInfo;

// The FABRIK chain solver of the IK controllers: a damped FABRIK iteration on the joint positions
// of a chain built from reference records, a twist of the solved chain about the root-to-goal line,
// and the conversion of the solved positions back into local rotations. Pure functions: they keep
// no state between calls, so the same input always solves to the same chain.
//
// Points are four-component floats with w = 1 (differences have w = 0), so that every vector
// operation of the passes runs on one packed register.
//
// Directions of zero length never produce NaN: where a pass finds two coincident positions, where a
// solved bone has no length, or where a direction of the rotation recovery is undefined, the solver
// keeps the direction the bone already had (see each function).
namespace Fabrik {

// Bit of Solve's flags: keep the end object's present local rotation (keepRotation) instead of
// turning it to the goal's rotation.
constexpr unsigned KeepEndRotation = 0x1000;

// The iteration limit: the iterations run with a counter from MaxIterationCounter down to 0, so at
// most MaxIterationCounter + 1 of them.
constexpr int MaxIterationCounter = 300;

// The stop distance of the iterations: the end within it of the goal, or moved less than it.
constexpr float StopDistance = 1e-5f;

// What a solve did, for tests and benchmarks.
struct FabrikStats {
  int iterations = 0;  // iterations run (one backward and one forward pass each), 0 to 301
};

// One damped FABRIK pass over positions[start] .. positions[end] (step +1 or -1; start may equal
// end): positions[start] is set to target, then each next position is placed at the bone's length
// from the previous one, in a direction taken mostly (by 1 - 1/N, N = positions.size()) from the
// joint's position before the pass and by 1/N from its moved position. The bone between cur and
// next has length lengths[cur + lengthOffset] (lengthOffset -1 for a backward pass, 0 for a forward
// one). When that direction has no length, the bone keeps the direction it had before the pass,
// or else the direction of the bone placed just before it. Indices must lie inside the vectors.
void Step(std::vector<Vec4f>& positions, const std::vector<float>& lengths, const Vec4f& target, int start,
          int end, int step, int lengthOffset);

// Solves one chain. base: the character-space key of the chain root's parent; refs: the reference
// records, root first (at least one); angle: the twist in radians about the root-to-goal line;
// goal: the controller's character-space key; out (resized to refs.size()) receives one local key per
// record (the record's translation and scale, the solved rotation); endRotation receives the end
// object's character-space rotation. flags: KeepEndRotation gives the end record keepRotation as its
// local rotation, 0 turns the end to the goal's rotation. inheritsScale: one entry per record but
// the last, true when the object's children take its accumulated scale, false when they take its own
// scale only; missing entries count as true. Never fails: an unreachable goal leaves the chain
// stretched toward it.
void Solve(const CMRSKey& base, const std::vector<IKBaseRefInfo>& refs, float angle, const CMRSKey& goal,
           std::vector<CMRSKey>& out, Quatf& endRotation, unsigned flags, const Quatf& keepRotation,
           const std::vector<bool>& inheritsScale, FabrikStats* stats = nullptr);

// Whether a chain is straight: false for fewer than three positions; false as soon as two
// consecutive bones, both longer than 1e-5, bend by more than about 0.57 degrees (|sine| >= 0.01).
bool IsAligned(const std::vector<Vec4f>& positions);
// The same on the positions of the reference records, each record's translation scaled by the
// previous record's own scale (no accumulation).
bool IsAligned(const std::vector<IKBaseRefInfo>& refs);

// Bends the rotations of refs toward the axes of sourceRotations (one per record; extra entries of
// either are ignored): each record's rotation gains a tenth of the unit axis of its source rotation
// (taken on the record's hemisphere) and is normalised. A source rotation without an axis (the
// identity) leaves its record unchanged. This gives a straight chain a bending plane.
void PrimeWithRotations(std::vector<IKBaseRefInfo>& refs, const std::vector<Quatf>& sourceRotations);

// The rotation Rz(45°)·Ry(45°)·Rx(45°), by which the rig rotations are turned to prime a chain that
// is still straight when primed with the rig rotations themselves.
Quatf ArbitraryPrimingRotation();

}  // namespace Fabrik
