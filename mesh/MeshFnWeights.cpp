// Skin weight post-processes: averages over vertex sets, same weights for nearby vertices of one
// bone, the sweep of small influences and the smoothing of weights over the two-ring.
#include "app/services/LogProgressManager.h"
#include "mesh/MeshFn.h"

#include <glm/geometric.hpp>

#include <algorithm>

namespace {

// An empty flag list lets every vertex take part. A list that is shorter than the mesh leaves out
// the vertices past its end instead of reading beyond it.
bool TakesPart(const std::vector<uint32_t>& flags, size_t vertex) {
  return flags.empty() || (vertex < flags.size() && flags[vertex] != 0);
}

// The sort is stable, so bones of equal weight keep their order and a later cut to the heaviest
// few gives the same choice on each run.
void SortHeaviestFirst(std::vector<CVertexWeight>& weights) {
  std::stable_sort(weights.begin(), weights.end(),
                   [](const CVertexWeight& a, const CVertexWeight& b) { return a.Weight > b.Weight; });
}

// Scales the weights to a sum of 1: 2 and 6 become 0.25 and 0.75. A zero sum leaves the list as it
// is, which avoids dividing by zero.
void Normalise(std::vector<CVertexWeight>& weights) {
  float sum = 0.f;
  for (const CVertexWeight& w : weights) sum += w.Weight;
  if (sum == 0.f) return;
  for (CVertexWeight& w : weights) w.Weight /= sum;
}

// Adds to the bone's entry when there is one and appends otherwise, so a list built through it
// holds each bone once.
void AddTo(std::vector<CVertexWeight>& list, uint32_t bone, float weight) {
  for (CVertexWeight& entry : list)
    if (entry.BoneIndex == bone) {
      entry.Weight += weight;
      return;
    }
  list.emplace_back(bone, weight);
}

}  // namespace

// Sums the weights per bone, keeps the heaviest maxInfluences and scales them to a sum of 1, so no
// division by the number of vertices is needed. Two vertices with A 1.0 and with A 0.5, B 0.5 sum
// to A 1.5, B 0.5 and give A 0.75, B 0.25. The result is appended to average, whose earlier
// entries stay unchanged.
void CMeshFn::ComputeAverageWeightValue(const std::set<uint32_t>& vertices,
                                        const std::vector<CVertexWeightArray>& weights,
                                        uint32_t maxInfluences, std::vector<CVertexWeight>& average) {
  std::vector<CVertexWeight> running;
  for (uint32_t v : vertices) {
    if (v >= weights.size()) continue;
    for (const CVertexWeight& w : weights[v].WeightArray) AddTo(running, w.BoneIndex, w.Weight);
  }
  if (running.empty()) return;
  SortHeaviestFirst(running);
  const size_t kept = std::min<size_t>(maxInfluences, running.size());
  const size_t start = average.size();
  average.insert(average.end(), running.begin(), running.begin() + static_cast<std::ptrdiff_t>(kept));
  // Normalise works on a whole list, so the new entries are scaled in a copy and written back over
  // their own places.
  std::vector<CVertexWeight> added(average.begin() + static_cast<std::ptrdiff_t>(start), average.end());
  Normalise(added);
  std::copy(added.begin(), added.end(), average.begin() + static_cast<std::ptrdiff_t>(start));
}

void CMeshFn::SetWeightAtValue(const std::set<uint32_t>& vertices, const std::vector<CVertexWeight>& value,
                               const std::vector<uint32_t>& flags, CArrayAccessor<CVertexWeightArray>& out) {
  const size_t count = out.Array().size();
  for (uint32_t v : vertices)
    if (v < count && TakesPart(flags, v)) out.GetElement(v)->WeightArray = value;
}

// Groups vertices greedily: each joins the first representative that has the same bone and lies
// within the tolerance. The distance is taken to the representative, not to other members, so
// groups do not grow in chains. With a tolerance of 1 and vertices at 0, 0.8 and 1.6, the second
// joins the first and the third starts its own group. The result therefore depends on vertex
// order.
void CMeshFn::SameWeightPostProcess(const std::vector<uint32_t>& flags, const std::vector<Vec4f>& positions,
                                    float distanceFactor, uint32_t maxInfluences,
                                    const std::vector<CVertexWeightArray>& weightsToAverage,
                                    const std::vector<CVertexWeightArray>& dominantWeights,
                                    const NeighbourLists& neighbours,
                                    CArrayAccessor<CVertexWeightArray>& out) {
  const float tolerance = ComputeAverageDistanceToNeighbour(positions, neighbours) * distanceFactor;
  constexpr uint32_t kNoBone = 0xFFFFFFFFu;
  // The first entry of dominantWeights counts as the vertex's bone. Vertices without one share
  // kNoBone and can be grouped with each other.
  auto boneOf = [&dominantWeights](size_t v) {
    return v < dominantWeights.size() && !dominantWeights[v].WeightArray.empty()
               ? dominantWeights[v].WeightArray.front().BoneIndex
               : kNoBone;
  };
  struct Representative {
    Vec4f position;
    uint32_t bone;
    std::set<uint32_t> group;
  };
  std::vector<Representative> representatives;
  for (size_t v = 0; v < positions.size(); ++v) {
    const uint32_t bone = boneOf(v);
    bool placed = false;
    if (TakesPart(flags, v))
      for (Representative& r : representatives)
        if (r.bone == bone && glm::length(positions[v] - r.position) < tolerance) {
          r.group.insert(static_cast<uint32_t>(v));
          placed = true;
          break;
        }
    // A vertex that takes no part still becomes a representative. Later vertices can join it and
    // its weights enter their average, but SetWeightAtValue leaves its own weights alone.
    if (!placed) representatives.push_back({positions[v], bone, {static_cast<uint32_t>(v)}});
  }
  for (const Representative& r : representatives) {
    std::vector<CVertexWeight> average;
    ComputeAverageWeightValue(r.group, weightsToAverage, maxInfluences, average);
    SetWeightAtValue(r.group, average, flags, out);
  }
}

// Drops the influences below the threshold and rescales the rest: with 0.1, weights 0.6, 0.35 and
// 0.05 become about 0.63 and 0.37. Returns how many participating vertices had nothing left to
// keep.
uint32_t CMeshFn::SweepPostProcess(const std::vector<uint32_t>& flags, float threshold,
                                   CArrayAccessor<CVertexWeightArray>& out) {
  uint32_t notSwept = 0;
  const size_t count = out.Array().size();
  for (size_t v = 0; v < count; ++v) {
    if (!TakesPart(flags, v)) continue;
    const std::vector<CVertexWeight>& current = out.Array()[v].WeightArray;
    std::vector<CVertexWeight> kept;
    float sum = 0.f;
    for (const CVertexWeight& w : current)
      if (w.Weight >= threshold) {
        kept.push_back(w);
        sum += w.Weight;
      }
    // A vertex whose influences all fall below the threshold keeps its old weights, since clearing
    // them would detach it from every bone. A vertex that had no weights is counted here too.
    if (current.empty() || sum == 0.f) {
      ++notSwept;
      continue;
    }
    Normalise(kept);
    if (kept.size() == current.size() && std::equal(kept.begin(), kept.end(), current.begin(),
                                                    [](const CVertexWeight& a, const CVertexWeight& b) {
                                                      return a.BoneIndex == b.BoneIndex &&
                                                             a.Weight == b.Weight;
                                                    }))
      continue;  // unchanged: no undo record
    out.GetElement(static_cast<uint32_t>(v))->WeightArray = std::move(kept);
  }
  if (notSwept > 0)
    CLogProgressManager::Get()->PostLogMessage(
        QStringLiteral("Skinning / %1 vertices have not been sweeped.\nPlease decrease the autoSweepValue "
                       "parameter to avoid this problem.")
            .arg(notSwept),
        CLogProgressManager::LogWarning, true);
  return notSwept;
}

// Moves each vertex towards the average of its two-ring. A fractional count ends in a partial
// pass: 2.5 iterations are two passes with step 1 and one with step 0.5.
void CMeshFn::SmoothPostProcess(const std::vector<uint32_t>& flags, const NeighbourLists& neighbours,
                                uint32_t maxInfluences, float iterations,
                                CArrayAccessor<CVertexWeightArray>& out) {
  // Written as a negation so that NaN is turned away as well as zero and negative counts.
  if (!(iterations > 0.f)) return;
  const size_t count = out.Array().size();
  // Whole passes counted in an integer: a huge count cannot stall the loop.
  for (uint32_t done = 0; static_cast<float>(done) < iterations; ++done) {
    std::vector<CVertexWeightArray> working = out.Array();
    const float step =
        static_cast<float>(done) + 1.f < iterations ? 1.f : iterations - static_cast<float>(done);
    for (size_t k = 0; k < count; ++k) {
      if (!TakesPart(flags, k) || k >= neighbours.size() || neighbours[k].empty()) continue;
      // The set counts a vertex once however many paths lead to it. The vertex itself enters only
      // if a neighbour lists it.
      std::set<uint32_t> ring;
      for (uint32_t n : neighbours[k]) {
        ring.insert(n);
        if (n < neighbours.size()) ring.insert(neighbours[n].begin(), neighbours[n].end());
      }
      std::vector<CVertexWeight> blended;
      ComputeAverageWeightValue(ring, working, maxInfluences, blended);
      // The ring average sums to 1, so step and 1 - step are the shares of the new and old
      // weights. With step 0.5, a ring all on A and a vertex all on B give 0.5 each.
      for (CVertexWeight& w : blended) w.Weight *= step;
      for (const CVertexWeight& w : working[k].WeightArray)
        AddTo(blended, w.BoneIndex, w.Weight * (1.f - step));
      // Mixing in the old weights can bring back bones beyond the limit, so the list is sorted,
      // cut and normalised again.
      SortHeaviestFirst(blended);
      if (blended.size() > maxInfluences) blended.resize(maxInfluences);
      Normalise(blended);
      // Vertices later in the same pass read this new value. The copy has to come before the move
      // on the next line empties blended.
      working[k].WeightArray = blended;
      out.GetElement(static_cast<uint32_t>(k))->WeightArray = std::move(blended);
    }
  }
}
