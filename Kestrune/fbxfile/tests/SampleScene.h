#pragma once

#include <cstdint>

namespace fbxfile {
class Document;
}

namespace fbxfile::test {

// What BuildSampleScene puts in the document, for the checks against the peers.
struct SampleSceneCounts {
  int meshes = 1;
  int materials = 1;
  int bones = 2;   // LimbNode models, each with a skin cluster
  int models = 4;  // Body (mesh), Armature (null), Hips, Spine
  int animationStacks = 1;
  int64_t triangles = 0;
  int64_t vertices = 0;  // control points
};

// A complete scene written from scratch through the document helpers: a wavy grid mesh of
// `quadsPerSide`^2 quads split into triangles (normals, UVs, one material), a two-bone skeleton under
// a Null with a skin (two clusters) and a bind pose, a phong material, and one animation stack with a
// rotation curve on the second bone.
SampleSceneCounts BuildSampleScene(Document& doc, int quadsPerSide);

}  // namespace fbxfile::test
