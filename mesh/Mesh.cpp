/*
 * Keeps a polygon mesh's flat arrays consistent with one another: polygons index corners, corners
 * index vertices and layer values, and skin weights run parallel to the vertices and name joints
 * by index. Edits go through accessors; OnAdd, OnRemove and OnReorder repeat a change of corners
 * or vertices in the dependent arrays, and OnMemberChanged invalidates derived members, which
 * UpdateMemberValue recomputes when they are asked for. The mesh also registers on its character's
 * joint array, so that joint edits renumber its influences. On loading, OnChildrenLoaded rejects
 * bad indices, while OnFileLoaded completes skin weights and converts the layers of older
 * documents.
 */
#include "mesh/Mesh.h"

#include "app/selection/SelectionManager.h"
#include "app/services/LogProgressManager.h"
#include "app/text/LocalString.h"
#include "blendshapes/Blendshape.h"
#include "blendshapes/BlendshapeController.h"
#include "blendshapes/BlendshapeFace.h"
#include "blendshapes/BlendshapeFaceController.h"
#include "mesh/LargeArrays.h"
#include "mesh/MeshDrawCaches.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/NotifyDispatcher.h"
#include "objectmodel/ObjectIcon.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/Material.h"
#include "scene/Object3DHiddenInTree.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"

#include <glm/matrix.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numeric>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <utility>

POM_DATA_OBJECT_CLASS(CMesh, CObject3D, "Mesh", 0, "Mesh");
// The code below refers to a member's descriptor by the second argument with two more underscores
// in front: VertexArray becomes __VertexArray, and _compiledSkinning becomes ___compiledSkinning,
// with three.
POM_MEMBER(CMesh, VertexArray, _vertexArray, 0);
POM_MEMBER(CMesh, PolygonArray, _polygonArray, 0);
POM_MEMBER(CMesh, VertexIArray, _vertexIArray, 0);
POM_MEMBER(CMesh, NormalArray, _normalArray, 0);
POM_MEMBER(CMesh, NormalIArray, _normalIArray, 0);
POM_MEMBER(CMesh, NormalLayersCount, _normalLayersCount, 0);
POM_MEMBER(CMesh, TangentArray, _tangentArray, 0);
POM_MEMBER(CMesh, TangentIArray, _tangentIArray, 0);
POM_MEMBER(CMesh, TangentLayersCount, _tangentLayersCount, 0);
POM_MEMBER(CMesh, BinormalArray, _binormalArray, 0);
POM_MEMBER(CMesh, BinormalIArray, _binormalIArray, 0);
POM_MEMBER(CMesh, BinormalLayersCount, _binormalLayersCount, 0);
POM_MEMBER(CMesh, SmoothingArray, _smoothingArray, 0);
POM_MEMBER(CMesh, SmoothingLayersCount, _smoothingLayersCount, 0);
POM_MEMBER(CMesh, ColorArray, _colorArray, 0);
POM_MEMBER(CMesh, ColorIArray, _colorIArray, 0);
POM_MEMBER(CMesh, ColorLayersCount, _colorLayersCount, 0);
POM_MEMBER(CMesh, UVArray, _uvArray, 0);
POM_MEMBER(CMesh, UVIArray, _uvIArray, 0);
POM_MEMBER(CMesh, UVLayersCount, _uvLayersCount, 0);
POM_MEMBER(CMesh, UVLayersNameArray, _uvLayersNameArray, 0);
POM_MEMBER(CMesh, MaterialArray, _materialArray, 0);
POM_MEMBER(CMesh, Skinned, _skinned, 0);
POM_MEMBER(CMesh, SkinnedWithPomelia, _skinnedWithPomelia, 0);
POM_MEMBER(CMesh, SmoothSkinningProcessed, _smoothSkinningProcessed, 0);
POM_MEMBER(CMesh, SkinnedMeshIsLocked, _skinnedMeshIsLocked, 0);
POM_MEMBER(CMesh, SkinWeightArray, _skinWeightArray, 0);
POM_MEMBER(CMesh, RigidSkinWeightArray, _rigidSkinWeightArray, 0);
// The members registered with a non-zero last argument are the derived ones, and UpdateMemberValue
// has a branch for each. A new derived member needs such a branch, and an InvalidateMember call
// wherever one of its inputs changes.
POM_MEMBER(CMesh, BlendshapeInteractiveFacesArrayLeftClick, _blendshapeInteractiveFacesArrayLeftClick, 0x5D);
POM_MEMBER(CMesh, BlendshapeInteractiveFacesArrayMiddleClick, _blendshapeInteractiveFacesArrayMiddleClick,
           0x5D);
POM_MEMBER(CMesh, BlendshapeInteractiveFacesArrayRightClick, _blendshapeInteractiveFacesArrayRightClick,
           0x5D);
POM_MEMBER(CMesh, EdgeArray, _edgeArray, 0x1D);
POM_MEMBER(CMesh, BindPose, _bindPose, 0);
POM_MEMBER(CMesh, _compiledSkinning, _compiledSkinning, 0x5D);
POM_MEMBER(CMesh, _compiledBlendshapes, _compiledBlendshapes, 0x5D);
POM_MEMBER(CMesh, _compiledBlendshapesInteractiveFaces, _compiledBlendshapesInteractiveFaces, 0x5D);
POM_MEMBER(CMesh, _optimizedRenderInfo, _optimizedRenderInfo, 0x5D);
POM_MEMBER(CMesh, _optimizedRenderSelectionInfo, _optimizedRenderSelectionInfo, 0x5D);
POM_MEMBER(CMesh, SavedSelectedVerticesToHide, _savedSelectedVerticesToHide, 0);
POM_MEMBER(CMesh, BlendshapeTargetArray, _blendshapeTargetArray, 0);
POM_MEMBER(CMesh, BlendshapeCameraPositionFromAnchor, _blendshapeCameraPositionFromAnchor, 0);
POM_MEMBER(CMesh, BlendshapeCameraDistanceFromAnchor, _blendshapeCameraDistanceFromAnchor, 0);
POM_MEMBER(CMesh, BlendshapeCameraAnchor, _blendshapeCameraAnchor, 0x5D);
POM_MEMBER(CMesh, BlendshapeFaces, _blendshapeFaces, 0);

namespace {
CObjectIcon s_skinnedIcon{QStringLiteral("Skinned_Mesh")};
CObjectIcon s_lockedSkinnedIcon{QStringLiteral("L_Skinned_Mesh")};
CObjectIcon s_unpickableIcon{QStringLiteral("Unpickable_Mesh")};
}  // namespace

// OnAfterConstruction looks for children with these names and creates the ones it does not find.
// With a changed string, the children of existing documents would no longer be recognised and new
// ones would appear beside them.
const char* const CMesh::BlendshapesDummyName = "Blendshapes";
const char* const CMesh::BlendshapeFacesDummyName = "__BlendshapeFaces";
// Shared by all meshes and keyed by address: the meshes whose last check found a vertex with too
// many influences. It lets the all-clear message appear once, when such a mesh is back within the
// limit.
std::set<const CMesh*> CMesh::_sMeshesWithTroubledSkinning;

namespace {

// Exact, component-wise order of layer values (x, y, z, w).
struct ValueLess {
  // Strict, so equal values are less in neither direction. -0 and +0 count as equal here although
  // their bits differ, which is why the merging code turns -0 into +0 before it compares bits.
  bool operator()(const Vec4f& a, const Vec4f& b) const {
    return std::tie(a.x, a.y, a.z, a.w) < std::tie(b.x, b.y, b.z, b.w);
  }
  bool operator()(const Vec2f& a, const Vec2f& b) const { return std::tie(a.x, a.y) < std::tie(b.x, b.y); }
};

// The current arrays are passed beside their descriptors so that they can be read before an
// accessor is opened. Values and indices have to change together: merging reorders the values, and
// old indices would then point at other ones.
template <class T>
void MergeLayer(CMesh* mesh, const CMemberArrayStructAtom<T>& valuesMember,
                const CMemberArrayStructAtom<uint32_t>& indicesMember, const std::vector<T>& currentValues,
                const std::vector<uint32_t>& currentIndices) {
  // A layer merged already (an importer may merge while it builds the mesh) is left untouched,
  // which spares a pass over every corner and an undo copy of both arrays.
  if (AreValuesMerged(currentValues, currentIndices)) return;
  CArrayAccessor<T> values(mesh, valuesMember);
  CArrayAccessor<uint32_t> indices(mesh, indicesMember);
  // Merged in place: the accessors have kept whatever the undo step needs of the old arrays.
  MergeEqualValues(values.Array(), indices.Array());
}

// Copies `source[index[i]]` into position i (index arrays of documents older than 1.0.7 pointed
// into shared values); an index outside the old values keeps the position's old value.
template <class T>
void ExpandLayer(CMesh* mesh, const CMemberArrayStructAtom<T>& valuesMember,
                 const CMemberArrayStructAtom<uint32_t>& indicesMember) {
  CArrayAccessor<T> values(mesh, valuesMember);
  CArrayAccessor<uint32_t> indices(mesh, indicesMember);
  // The old values are read from a copy, because a slot may be overwritten before a later corner
  // needs it. Values {a, b} with indices {1, 0, 1} become values {b, a, b} with indices {0, 1, 2}.
  const std::vector<T> old = values.Array();
  std::vector<T> expanded = old;
  // Positions past the end of the old values start at zero and keep it when their index is out of
  // range.
  expanded.resize(indices.Array().size(), T(0.f));
  std::vector<uint32_t>& index = indices.Array();
  for (size_t i = 0; i < index.size(); ++i) {
    if (index[i] < old.size()) expanded[i] = old[index[i]];
    index[i] = static_cast<uint32_t>(i);
  }
  values.Array() = std::move(expanded);
}

// Throws, so a check ends at its first bad entry. The three texts go into one arg call, which
// fills all placeholders in a single pass: a "%2" inside a mesh name is not taken for a
// placeholder.
[[noreturn]] void Refuse(const CMesh& mesh, const char* member, const QString& detail) {
  throw std::runtime_error(QStringLiteral("The mesh \"%1\" has a damaged \"%2\": %3.")
                               .arg(mesh.GetName().GetName(), QString::fromLatin1(member), detail)
                               .toStdString());
}

// An empty index array means that the layer is absent and passes. Otherwise there must be one
// block of corner entries per layer, a layer count of 0 being read as 1: with 24 corners, 2 layers
// need 48 entries, and 0 or 1 layers need 24. Each entry must then lie below the number of values.
void CheckLayer(const CMesh& mesh, const char* member, const std::vector<uint32_t>& indices, size_t corners,
                uint32_t layers, size_t values) {
  if (indices.empty()) return;
  if (indices.size() != corners * std::max<uint32_t>(layers, 1))
    Refuse(mesh, member,
           QStringLiteral("%1 entries for %2 corners in %3 layers")
               .arg(indices.size())
               .arg(corners)
               .arg(layers));
  for (size_t i = 0; i < indices.size(); ++i)
    if (indices[i] >= values)
      Refuse(mesh, member,
             QStringLiteral("entry %1 is %2, past the %3 values").arg(i).arg(indices[i]).arg(values));
}

// Vertices without influences pass. With `joints` at 0, the first influence found is refused.
void CheckWeights(const CMesh& mesh, const char* member, const std::vector<CVertexWeightArray>& weights,
                  size_t joints) {
  for (size_t v = 0; v < weights.size(); ++v)
    for (const CVertexWeight& influence : weights[v].WeightArray)
      if (influence.BoneIndex >= joints)
        Refuse(mesh, member,
               QStringLiteral("vertex %1 names joint %2 of %3").arg(v).arg(influence.BoneIndex).arg(joints));
}

}  // namespace

namespace {

// Sorts `entries` by their keys (`key[0]`, then `key[1]`, ... as unsigned words), the order of
// equal keys kept: a radix sort by bytes, the last word's lowest byte first, which reads each
// entry a few times in sequence instead of comparing it some twenty times. A byte that every entry
// shares moves nothing and is skipped (values of one sign and similar size share many).
template <class Entry>
void SortByKey(std::vector<Entry>& entries) {
  // The number of key words is taken from the entry type: one for two floats, two for four floats.
  // The key must consist of 64-bit words, since the loops below read eight bytes from each.
  constexpr size_t kWords = std::extent_v<decltype(Entry::key)>;
  if (entries.size() < 2) return;
  // Target of each scatter pass. It has to have its full size, not just room, because entries are
  // written by position; the room reserved beforehand lets the resize stay within the same block.
  std::vector<Entry> buffer;
  largearrays::ReserveFresh(buffer, entries.size());
  buffer.resize(entries.size());
  for (size_t w = kWords; w-- > 0;) {
    // Every byte's counts in one pass over the entries.
    std::array<std::array<size_t, 256>, 8> counts{};
    for (const Entry& entry : entries)
      for (size_t b = 0; b < 8; ++b) ++counts[b][(entry.key[w] >> (8 * b)) & 0xFF];
    // Counting once for eight passes is enough: a pass moves entries but leaves unchanged how
    // often a byte value occurs.
    for (size_t b = 0; b < 8; ++b) {
      const unsigned shift = static_cast<unsigned>(8 * b);
      std::array<size_t, 256>& count = counts[b];
      // If the first entry's byte value accounts for the whole list, the pass would copy the
      // entries in the order they already have.
      if (count[(entries[0].key[w] >> shift) & 0xFF] == entries.size()) continue;
      size_t start = 0;
      // Turns counts into start positions: {3, 0, 2} becomes {0, 3, 3}. The exchange stores the
      // running start and hands back the old count, which is then added for the next byte value.
      for (size_t& c : count) start += std::exchange(c, start);
      // Entries are read front to back and each start position moves on by one, so entries with
      // the same byte keep their order. The sort depends on this: a pass over a higher byte must
      // not undo the order made by the lower ones.
      for (const Entry& entry : entries) buffer[count[(entry.key[w] >> shift) & 0xFF]++] = entry;
      // After the swap `entries` holds the latest order again, so the result ends up there whether
      // the number of passes done is odd or even.
      entries.swap(buffer);
    }
  }
}

// MergeEqualValues for values that indices share (fewer values than indices, none NaN): the
// referenced values are sorted once by a key whose unsigned order is the values' order, which
// needs no table and reads the values in sequence. False, with nothing changed, when a referenced
// value holds a NaN, whose order no key gives.
template <class T>
bool MergeSharedValuesBySorting(std::vector<T>& values, std::vector<uint32_t>& indices) {
  constexpr size_t kFloats = sizeof(T) / sizeof(float);
  // Components 0 and 1 in the high and low halves of `key[0]`, 2 and 3 in `key[1]`.
  struct Entry {
    // Zeroed because the component keys are ORed into the halves of each word.
    uint64_t key[(kFloats + 1) / 2] = {};
    uint32_t value = 0;
  };
  // Marks the values that at least one index refers to; the others are dropped from the result.
  // Counting them at the same time gives the exact length of the list to sort. Indices past the
  // end are ignored here and left as they are below.
  std::vector<uint8_t> used(values.size(), 0);
  size_t usedCount = 0;
  for (uint32_t index : indices)
    if (index < values.size() && !used[index]) {
      used[index] = 1;
      ++usedCount;
    }
  // Reserved at once: grown entry by entry, a large layer's list would be copied again and again.
  std::vector<Entry> order;
  largearrays::ReserveFresh(order, usedCount);
  for (uint32_t v = 0; v < values.size(); ++v) {
    if (!used[v]) continue;
    Entry entry;
    entry.value = v;
    for (size_t c = 0; c < kFloats; ++c) {
      // -0 counts as +0; a float's bits, the sign bit flipped for a positive value and every bit
      // flipped for a negative one, order as the float does.
      const float component = values[v][static_cast<int>(c)] + 0.f;
      // Leaving here is still harmless for the caller: `values` and `indices` have only been read
      // so far, so MergeEqualValues can go on with its table.
      if (std::isnan(component)) return false;
      uint32_t bits;
      std::memcpy(&bits, &component, sizeof(bits));
      // Worked through: -2 (0xC0000000) gives 0x3FFFFFFF, -1 (0xBF800000) gives 0x407FFFFF and 1
      // (0x3F800000) gives 0xBF800000, which ascend as the floats do. Flipping every bit of a
      // negative value is needed because a larger magnitude must come earlier.
      const uint64_t key = (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
      entry.key[c / 2] |= (c % 2 == 0) ? key << 32 : key;
    }
    order.push_back(entry);
  }
  // Swapping with an empty vector gives the memory back, which clear() would not do. The large
  // arrays of the next steps are then not held at the same time as this one.
  std::vector<uint8_t>().swap(used);
  SortByKey(order);
  auto sameKey = [](const Entry& a, const Entry& b) { return std::equal(a.key, std::end(a.key), b.key); };
  // New position of each old value. Unreferenced values keep the 0, which is not read, since no
  // index leads to them.
  std::vector<uint32_t> rank = largearrays::Filled(values.size(), 0u);
  std::vector<T> merged;
  largearrays::ReserveFresh(merged, order.size());
  for (size_t k = 0; k < order.size(); ++k) {
    // Equal keys stand next to each other after the sort, so comparing with the previous entry
    // finds the start of a new distinct value. Different values cannot share a key, because the
    // float-to-key mapping loses nothing once -0 has become +0.
    if (k == 0 || !sameKey(order[k], order[k - 1])) {
      T value = values[order[k].value];
      // The stored value loses its -0 as well, not just its key: AreValuesMerged rejects a layer
      // that contains one.
      for (size_t c = 0; c < kFloats; ++c) value[static_cast<int>(c)] += 0.f;
      merged.push_back(value);
    }
    // With one-component values {5, 2, 5}, the sorted entries come from positions 1, 0 and 2;
    // `merged` becomes {2, 5} and `rank` {1, 0, 1}. Indices {0, 1, 2} turn into {1, 0, 1}, and
    // each still reaches an equal value.
    rank[order[k].value] = static_cast<uint32_t>(merged.size() - 1);
  }
  std::vector<Entry>().swap(order);
  for (uint32_t& index : indices)
    if (index < values.size()) index = rank[index];
  values = std::move(merged);
  return true;
}

}  // namespace

// Leaves in `values` the distinct values that indices refer to, ascending by ValueLess, and
// rewrites `indices` so that each valid entry still reaches an equal value. Unreferenced values
// disappear, and indices past the end stay as they were. Six values for 24 corners take the
// sorting path (6 < 12); 24 values for 24 corners take the table. T must consist of floats alone,
// as both paths work on its raw bits.
template <class T>
void MergeEqualValues(std::vector<T>& values, std::vector<uint32_t>& indices) {
  // Values shared by several indices (a layer read through the file's own index array) are
  // fewer than the indices: sorting them costs less than a table look-up per value.
  if (values.size() < indices.size() / 2 && MergeSharedValuesBySorting(values, indices)) return;
  // Each stored value is hashed once by its bits (-0 made +0, so that equal values share bits)
  // into an open-addressing table of distinct values; only the distinct values are then sorted.
  constexpr size_t kFloats = sizeof(T) / sizeof(float);
  // Marks an empty table slot, a value that has no group yet, and the state before the first value
  // was placed.
  const uint32_t kNone = 0xFFFFFFFFu;
  // Adding +0 changes -0 into +0 and leaves other numbers as they are. Without it, two values that
  // compare equal could differ in their bits and end up in separate groups.
  auto canonical = [](const T& value) {
    T copy = value;
    for (size_t c = 0; c < kFloats; ++c) copy[static_cast<int>(c)] += 0.f;
    return copy;
  };
  // Two floats per 64-bit word, each word folded in and mixed through every bit (the final mix of
  // MurmurHash3): the slot bits depend on all the value's bits, so that values on a regular grid,
  // whose low mantissa bits are alike, do not crowd into runs of neighbouring slots.
  auto hash = [](const T& value) {
    uint64_t words[(kFloats + 1) / 2] = {};
    std::memcpy(words, &value, sizeof(T));
    uint64_t h = 0x9E3779B97F4A7C15ull;
    for (uint64_t word : words) {
      h ^= word;
      h ^= h >> 33;
      h *= 0xFF51AFD7ED558CCDull;
      h ^= h >> 33;
      h *= 0xC4CEB9FE1A85EC53ull;
      h ^= h >> 33;
    }
    return h;
  };
  // The table grows with the distinct values found (kept at most half full), not with the stored
  // ones: a layer of millions of corners often holds few distinct values, and a small table stays
  // in the cache.
  size_t capacity = 1024;
  // The capacity must stay a power of two, because a slot is taken from the hash with `& (capacity
  // - 1)`; doubling keeps it one. The table stores positions in `distinct`, not the values
  // themselves.
  std::vector<uint32_t> table(capacity, kNone);
  std::vector<T> distinct;
  std::vector<uint32_t> groupOfValue(values.size(), kNone);
  // Returns the slot that holds an equal value or, failing that, the first empty slot of the probe
  // run, where the value belongs. The search ends because at least half of the slots are empty.
  // The argument must be canonical already, since the comparison is by bits.
  auto place = [&](const T& value) {
    size_t slot = hash(value) & (capacity - 1);
    while (table[slot] != kNone && std::memcmp(&distinct[table[slot]], &value, sizeof(T)) != 0)
      slot = (slot + 1) & (capacity - 1);
    return slot;
  };
  // Neighbouring corners often share a value (the normals of a flat or smooth region): a value
  // equal to the one before takes its group without a look-up.
  T last{};
  uint32_t lastGroup = kNone;
  for (uint32_t index : indices) {
    // A value shared by several indices is handled at its first appearance; later ones find its
    // group set.
    if (index >= values.size() || groupOfValue[index] != kNone) continue;
    const T value = canonical(values[index]);
    // The test for kNone is needed for the first value: `last` starts as zeros, and a first value
    // of zero would otherwise match it and take a group that does not exist.
    if (lastGroup != kNone && std::memcmp(&value, &last, sizeof(T)) == 0) {
      groupOfValue[index] = lastGroup;
      continue;
    }
    size_t slot = place(value);
    if (table[slot] == kNone) {
      // The 513th distinct value makes 2 * 513 exceed 1024, so the table doubles to 2048 before it
      // is stored. Slots depend on the capacity: the known values are placed anew, and the slot
      // found before the growth has to be looked up again.
      if (2 * (distinct.size() + 1) > capacity) {
        capacity *= 2;
        table.assign(capacity, kNone);
        for (uint32_t d = 0; d < distinct.size(); ++d) table[place(distinct[d])] = d;
        slot = place(value);
      }
      // The group number is the position the value is about to take in `distinct`, so it is read
      // before the push.
      table[slot] = static_cast<uint32_t>(distinct.size());
      distinct.push_back(value);
    }
    groupOfValue[index] = table[slot];
    last = value;
    lastGroup = table[slot];
  }
  // The distinct values are sorted beside their group numbers, which keeps the comparisons in
  // the cache.
  std::vector<std::pair<T, uint32_t>> order(distinct.size());
  for (uint32_t d = 0; d < distinct.size(); ++d) order[d] = {distinct[d], d};
  const ValueLess less;
  std::sort(order.begin(), order.end(),
            [&](const std::pair<T, uint32_t>& a, const std::pair<T, uint32_t>& b) {
              return less(a.first, b.first);
            });
  std::vector<uint32_t> rank(distinct.size());
  std::vector<T> merged(distinct.size());
  // Inverts the sort. If 5 was found first and 2 second, the groups are 0 and 1, and sorting puts
  // group 1 in front: rank[1] is 0, rank[0] is 1 and `merged` is {2, 5}.
  for (uint32_t k = 0; k < order.size(); ++k) {
    rank[order[k].second] = k;
    merged[k] = order[k].first;
  }
  // Two steps: the old position leads to the group of equal values, and the group to its sorted
  // position.
  for (uint32_t& index : indices)
    if (index < values.size()) index = rank[groupOfValue[index]];
  values = std::move(merged);
}

// Tests for the form that MergeEqualValues produces: strictly ascending values free of -0 and NaN,
// valid indices, and no value without an index. Nothing is written, so a caller can ask before it
// opens an accessor. Two empty arrays count as merged.
template <class T>
bool AreValuesMerged(const std::vector<T>& values, const std::vector<uint32_t>& indices) {
  constexpr size_t kFloats = sizeof(T) / sizeof(float);
  const ValueLess less;
  for (size_t i = 0; i < values.size(); ++i) {
    for (size_t c = 0; c < kFloats; ++c) {
      const float component = values[i][static_cast<int>(c)];
      // The sign bit has to be asked for, since -0 == 0 is true.
      if ((component == 0.f && std::signbit(component)) || std::isnan(component)) return false;
    }
    // One strict comparison of neighbours finds both wrong order and duplicates: two equal values
    // are not less than each other.
    if (i > 0 && !less(values[i - 1], values[i])) return false;
  }
  std::vector<bool> used(values.size(), false);
  size_t usedCount = 0;
  for (uint32_t index : indices) {
    if (index >= values.size()) return false;
    if (!used[index]) {
      used[index] = true;
      ++usedCount;
    }
  }
  // Fewer means that some value has no index, and merging would still shorten the array.
  return usedCount == values.size();
}

// The two templates are defined in a source file, so code elsewhere can link to just the element
// types instantiated here. Another type needs its own pair of lines.
template bool AreValuesMerged<Vec4f>(const std::vector<Vec4f>&, const std::vector<uint32_t>&);
template bool AreValuesMerged<Vec2f>(const std::vector<Vec2f>&, const std::vector<uint32_t>&);
template void MergeEqualValues<Vec4f>(std::vector<Vec4f>&, std::vector<uint32_t>&);
template void MergeEqualValues<Vec2f>(std::vector<Vec2f>&, std::vector<uint32_t>&);

// Collects undirected edges: the lower vertex goes first, so that an edge shared by two polygons,
// which may run along it in opposite directions, enters the set once. Vertex indices are used
// without a range check, and polygons with fewer than two corners contribute nothing.
void ComputeEdgeArray(std::set<CEdge>& edges, const std::vector<CPolygon>& polygons,
                      const std::vector<uint32_t>& vertexIndices, const std::vector<Vec4f>&) {
  edges.clear();
  for (const CPolygon& polygon : polygons) {
    const std::vector<uint32_t>& corners = polygon.IndexArray;
    if (corners.size() < 2) continue;
    for (size_t k = 0; k < corners.size(); ++k) {
      // The first corner is paired with the last, which closes the polygon. A triangle on vertices
      // 7, 3 and 5 gives the edges (5, 7), (3, 7) and (3, 5).
      const uint32_t a = vertexIndices[corners[k == 0 ? corners.size() - 1 : k - 1]];
      const uint32_t b = vertexIndices[corners[k]];
      edges.insert(CEdge(std::min(a, b), std::max(a, b)));
    }
  }
}

// Gives the edges ComputeEdgeArray would collect, as a flat list ascending by lower and then
// higher vertex. Each corner must have an entry in `vertexIndices`; CheckIndexArrays establishes
// that for loaded meshes.
std::vector<CEdge> ComputeSortedEdges(const std::vector<CPolygon>& polygons,
                                      const std::vector<uint32_t>& vertexIndices) {
  // Packing each edge into one 64-bit key sorts and deduplicates in flat memory.
  std::vector<uint64_t> keys;
  // A polygon has one edge per corner, so the corner total is an upper bound and the key list does
  // not grow while it is filled.
  size_t total = 0;
  for (const CPolygon& polygon : polygons) total += polygon.IndexArray.size();
  keys.reserve(total);
  for (const CPolygon& polygon : polygons) {
    const std::vector<uint32_t>& corners = polygon.IndexArray;
    if (corners.size() < 2) continue;
    uint32_t previous = vertexIndices[corners.back()];
    for (uint32_t corner : corners) {
      const uint32_t current = vertexIndices[corner];
      const uint32_t low = std::min(previous, current), high = std::max(previous, current);
      // With the lower vertex in the upper half, the order of the keys is the order of the edges:
      // edge (3, 7) becomes 0x0000000300000007.
      keys.push_back((uint64_t(low) << 32) | high);
      previous = current;
    }
  }
  // Sorting comes first because std::unique drops equal keys only where they are neighbours.
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  std::vector<CEdge> edges;
  edges.reserve(keys.size());
  for (uint64_t key : keys) edges.emplace_back(uint32_t(key >> 32), uint32_t(key & 0xFFFFFFFFu));
  return edges;
}

// These subscriptions belong to the object's lifetime: the destructor withdraws them with the same
// arguments, and a new one here needs its counterpart there.
CMesh::CMesh() {
  // The polygons a face controller reacts to, and the selection order that its highlighting
  // follows, may change anywhere in the document.
  CFileObject::RegisterGeneralSubscriptor(&CBlendshapeFaceController::__InteractiveFaces, this, nullptr);
  CFileObject::RegisterGeneralSubscriptor(&CSelectionManager::___maxIndex, this, nullptr);
}

CMesh::~CMesh() {
  CFileObject::UnregisterGeneralSubscriptor(&CBlendshapeFaceController::__InteractiveFaces, this, nullptr);
  CFileObject::UnregisterGeneralSubscriptor(&CSelectionManager::___maxIndex, this, nullptr);
  // A later mesh may get this address: it must not inherit this one's report.
  _sMeshesWithTroubledSkinning.erase(this);
  // The mesh owns its draw caches through a plain pointer, so they have to be deleted by hand.
  delete _drawCaches;
  LeaveCharacter();
}

void CMesh::OnValueChanged(const CDataObject* object, const CAtom&) {
  InvalidateInteractiveFaces(object);
}

void CMesh::OnValueAccessed(const CDataObject* object, const CAtom&) {
  InvalidateInteractiveFaces(object);
}

// The filter looks at the type of the object, not at the mesh it concerns: a controller that
// drives another mesh invalidates these members too. What is invalidated gets recomputed at the
// next request. Null and objects of other kinds are ignored.
void CMesh::InvalidateInteractiveFaces(const CDataObject* object) {
  if (!object || !(object->IsKindOf(CBlendshapeController::ClassReg()) ||
                   object->IsKindOf(CSelectionManager::ClassReg())))
    return;
  InvalidateMember(___compiledBlendshapesInteractiveFaces);
  InvalidateMember(__BlendshapeInteractiveFacesArrayLeftClick);
  InvalidateMember(__BlendshapeInteractiveFacesArrayMiddleClick);
  InvalidateMember(__BlendshapeInteractiveFacesArrayRightClick);
}

// The skin decides first: a skinned mesh shows its skinned or locked icon even when the background
// flag is set.
CObjectIcon* CMesh::GetIcon() const {
  if (_skinned) return _skinnedMeshIsLocked ? &s_lockedSkinnedIcon : &s_skinnedIcon;
  if (GetFlags() & FlagBackground) return &s_unpickableIcon;
  return CObject3D::GetIcon();
}

void CMesh::Erase() {
  // Looked up before the base class erases the mesh, because the scene is found through the mesh.
  CScene* scene = scenedocument::SceneOf(this);
  CObject3D::Erase();
  // The mesh is gone: what only it used goes with it.
  if (!scene) return;
  scene->DeleteMaterialCopy();
  scene->DeleteTextureCopy();
}

CDataObjectRegBase* CMesh::GetPOANSaveClassReg() const {
  return CObject3D::ClassReg();
}

CCharacterPose* CMesh::GetBindPose() const {
  return _bindPose.Get();
}

void CMesh::SetVertexArray(const std::vector<Vec4f>& vertices) {
  SetMemberValue(this, __VertexArray, vertices);
}

void CMesh::SetSkinWeightArray(const std::vector<CVertexWeightArray>& weights) {
  SetMemberValue(this, __SkinWeightArray, weights);
}

// Appends, so the material numbers stored in the existing polygons keep their meaning.
void CMesh::AddMaterial(CMaterial* material) {
  CRefArrayAccessor<CMaterial> accessor(this, __MaterialArray);
  accessor.Insert(static_cast<uint32_t>(_materialArray.GetCount()), material);
}

// Brings the edges up to date first. The reference is to the member itself, so its contents may
// change after the next edit of the polygons.
const std::vector<CEdge>& CMesh::GetEdgeArray() {
  DoUpdateMemberValue(__EdgeArray);
  return _edgeArray;
}

// Moving to another character unbinds the skin (see OnAncestorModified), so a mesh whose skin is
// locked has to stay where it is.
bool CMesh::CanReparent() const {
  return CObject3D::CanReparent() && !_skinnedMeshIsLocked;
}

// Searches direct children alone. Name and kind must both match, so a child of another kind that
// happens to bear the name is passed over.
CDataObject* CMesh::GetBlendshapesDummy() const {
  const CAtom name(QString::fromLatin1(BlendshapesDummyName));
  for (CDataObject* child : GetChildren())
    if (child->IsObject3D() && child->GetName() == name) return child;
  return nullptr;
}

CDataObject* CMesh::GetBlendshapeFacesDummy() const {
  const CAtom name(QString::fromLatin1(BlendshapeFacesDummyName));
  for (CDataObject* child : GetChildren())
    if (child->IsKindOf(CDummy::ClassReg()) && child->GetName() == name) return child;
  return nullptr;
}

// Each helper child is created only if the lookup finds none, so a mesh that has them already gets
// no second set.
void CMesh::OnAfterConstruction() {
  CObject3D::OnAfterConstruction();
  UpdateBlendshapesIndices();
  FollowCharacter();
  if (!GetBlendshapesDummy()) {
    CObject3D* holder = CObject3D::Create_();
    holder->SetParent(this);
    holder->ModifyFlags(0xF8, 0);
    holder->SetName(CAtom(QString::fromLatin1(BlendshapesDummyName)));
  }
  if (!GetBlendshapeFacesDummy()) {
    CDummy* folder = CDummy::Create_();
    folder->SetParent(this);
    folder->SetName(CAtom(QString::fromLatin1(BlendshapeFacesDummyName)));
  }
}

// Throws at the first index that leads outside its array. Code such as ComputeSortedEdges and
// UpdateHiddenVerticesData reads through these indices without a check of its own and relies on
// this one. The corners come first, because the layer and polygon checks are measured against
// their number.
void CMesh::CheckIndexArrays() const {
  const size_t corners = _vertexIArray.size();
  for (size_t c = 0; c < corners; ++c)
    if (_vertexIArray[c] >= _vertexArray.size())
      Refuse(*this, "VertexIArray",
             QStringLiteral("corner %1 names vertex %2 of %3")
                 .arg(c)
                 .arg(_vertexIArray[c])
                 .arg(_vertexArray.size()));
  const CFileObject* document = GetFileRoot();
  // Documents before 1.0.7 index values differently; their upgrade follows only valid indices.
  const bool oldLayers = document && document->VersionNumberIsStrictlyPreviousTo(1, 0, 7, 0);
  if (!oldLayers) {
    CheckLayer(*this, "NormalIArray", _normalIArray, corners, _normalLayersCount, _normalArray.size());
    CheckLayer(*this, "UVIArray", _uvIArray, corners, _uvLayersCount, _uvArray.size());
  }
  CheckLayer(*this, "TangentIArray", _tangentIArray, corners, _tangentLayersCount, _tangentArray.size());
  CheckLayer(*this, "BinormalIArray", _binormalIArray, corners, _binormalLayersCount, _binormalArray.size());
  CheckLayer(*this, "ColorIArray", _colorIArray, corners, _colorLayersCount, _colorArray.size());
  // A mesh without materials still accepts material number 0 in its polygons; with three materials
  // the numbers 0 to 2 are valid.
  const size_t materials = std::max<size_t>(1, _materialArray.GetCount());
  for (size_t p = 0; p < _polygonArray.size(); ++p) {
    const CPolygon& polygon = _polygonArray[p];
    for (uint32_t corner : polygon.IndexArray)
      if (corner >= corners)
        Refuse(*this, "PolygonArray",
               QStringLiteral("polygon %1 names corner %2 of %3").arg(p).arg(corner).arg(corners));
    if (polygon.MatIndex >= materials)
      Refuse(
          *this, "PolygonArray",
          QStringLiteral("polygon %1 names material %2 of %3").arg(p).arg(polygon.MatIndex).arg(materials));
  }
  const CCharacter* character = CCharacter::FindCharacter(this);
  const size_t joints = character ? character->GetJointArray().GetCount() : 0;
  // A skinned mesh outside any character has no joints to refer to, so a single influence is
  // enough to refuse it. Weights of a mesh that is neither skinned nor under a character are not
  // looked at.
  if (character || _skinned) {
    CheckWeights(*this, "SkinWeightArray", _skinWeightArray, joints);
    CheckWeights(*this, "RigidSkinWeightArray", _rigidSkinWeightArray, joints);
  }
}

// Can be called at any time: it does nothing if the mesh already follows the right character. The
// registration itself is checked too, since a matching `_followed` alone does not show that the
// joint array still reports to this mesh. Without that link, influences would keep old joint
// numbers after a joint edit.
void CMesh::FollowCharacter() {
  CCharacter* character = CCharacter::FindCharacter(this);
  if (character == _followed.Get() &&
      (!character || character->HasArrayDep(CCharacter::__JointArray.GetNameAtom(), this)))
    return;
  LeaveCharacter();
  _followed = character;
  if (character) character->RegisterArrayDep(CCharacter::__JointArray.GetNameAtom(), this);
}

// Withdraws the registration from the character that was followed, which need not be the one the
// mesh is under now. Does nothing harmful when none was followed.
void CMesh::LeaveCharacter() {
  if (CCharacter* followed = _followed.Get())
    followed->UnregisterArrayDep(CCharacter::__JointArray.GetNameAtom(), this);
  _followed = nullptr;
}

namespace {

// Once no mesh of the character refers to a bind pose any more, the pose the skin was bound in
// becomes the character's reference pose (made when missing) and the bind pose goes.
void TurnUnusedBindPoseIntoReferencePose(CCharacter* character) {
  if (character->HasAUsefullBindPose()) return;
  CCharacterPose* bindPose = character->FindBindPose();
  if (!bindPose) return;
  CCharacterPose* refPose = character->FindRefPose();
  if (!refPose) {
    refPose = CCharacterPose::Create_();
    refPose->SetParent(character);
    refPose->SetName(CCharacter::RefPoseName());
    // The new pose is recorded in the character as well as parented to it, so that the character
    // refers to it.
    SetMemberValue(character, CCharacter::__RefPose, refPose);
  }
  // The matrices have to be copied before the bind pose is erased on the next line.
  SetMemberValue(refPose, CCharacterPose::__Matrices, std::vector<Mat4f>(bindPose->GetMatrices()));
  bindPose->Erase();
}

// The character's start mode once `leaving` no longer counts as skinned: on while its other skinned
// meshes were all bound here and none has had its smooth skin computed; off when none of them was
// bound here; otherwise unchanged.
void SettleStartMode(CCharacter* character, const CMesh* leaving) {
  // Looks at the meshes at any depth below the character.
  std::vector<CMesh*> meshes;
  character->GetChildrenOfKindRec(meshes);
  bool withPomelia = false, withoutPomelia = false, smoothProcessed = false;
  for (const CMesh* mesh : meshes) {
    if (mesh == leaving || !mesh->IsSkinned()) continue;
    withPomelia = withPomelia || mesh->IsSkinnedWithPomelia();
    withoutPomelia = withoutPomelia || !mesh->IsSkinnedWithPomelia();
    smoothProcessed = smoothProcessed || (mesh->IsSkinnedWithPomelia() && mesh->IsSmoothSkinningProcessed());
  }
  bool startMode = character->GetStartMode();
  // The order of the two tests decides the case without another skinned mesh: the first turns the
  // mode on, the second turns it off again, and off is the result. With one mesh bound here and
  // one bound elsewhere, neither applies and the mode stays.
  if (!withoutPomelia && !smoothProcessed) startMode = true;
  if (!withPomelia) startMode = false;
  if (startMode != character->GetStartMode()) SetMemberValue(character, CCharacter::__StartMode, startMode);
}

}  // namespace

bool CMesh::IsStartMode() const {
  const CCharacter* character = CCharacter::FindCharacter(this);
  return character && character->IsStartMode();
}

// The weights that are in force: the rigid set in start mode, otherwise the smooth set, which also
// serves a mesh without a character. Code that edits or checks the current skin asks here and need
// not test the mode.
const CMemberArrayStructAtom<CVertexWeightArray>& CMesh::GetActiveWeightsMember() const {
  return IsStartMode() ? __RigidSkinWeightArray : __SkinWeightArray;
}

// Useful even when the state does not change: both weight arrays are brought to one entry per
// vertex, or emptied. The log message and the changes to the character, by contrast, depend on a
// skinned mesh becoming unskinned.
void CMesh::SetSkinned(bool skinned) {
  // Has to be worked out before `_skinned` is written below.
  const bool unbinding = _skinned && !skinned;
  if (skinned) ModifyFlags(0, 0x200);
  if (unbinding)
    CLogProgressManager::Get()->PostLogMessage(QString(CLocalString(1006)).arg(GetName().GetName()),
                                               CLogProgressManager::LogInformation, false);
  if (_skinned != skinned) SetMemberValue(this, __Skinned, skinned);
  const size_t size = skinned ? _vertexArray.size() : 0;
  // Adjusts the end of each array, so existing weights stay with their vertices. For 10 vertices,
  // 8 entries get 2 more at position 8, and 12 entries lose the 2 from position 10. When the skin
  // goes, the target size is 0 and the whole array is removed.
  for (auto* weights : {&__SkinWeightArray, &__RigidSkinWeightArray}) {
    CArrayAccessor<CVertexWeightArray> accessor(this, *weights);
    const size_t now = accessor.Array().size();
    if (now < size)
      accessor.Insert(static_cast<uint32_t>(now), static_cast<uint32_t>(size - now));
    else if (now > size)
      accessor.Remove(static_cast<uint32_t>(size), static_cast<uint32_t>(now - size));
  }
  if (!skinned) {
    // This reference goes before the character is asked, further down, whether its bind pose is
    // still in use; otherwise the mesh that is leaving could itself keep the pose in use.
    if (_bindPose.Get()) SetMemberValue(this, __BindPose, static_cast<CCharacterPose*>(nullptr));
    // The character the skin was bound to: a mesh leaving its character is unbound before it
    // follows the new one. A mesh that was not skinned leaves the character's poses and start
    // mode alone: every mesh placed under a character passes here.
    CCharacter* character = _followed.Get() ? _followed.Get() : CCharacter::FindCharacter(this);
    if (unbinding && character) {
      TurnUnusedBindPoseIntoReferencePose(character);
      SettleStartMode(character, this);
    }
    if (_skinnedWithPomelia) SetMemberValue(this, __SkinnedWithPomelia, false);
    if (_smoothSkinningProcessed) SetMemberValue(this, __SmoothSkinningProcessed, false);
  }
  // Comes last, because the steps above reach the old character through `_followed`, which this
  // call may replace.
  FollowCharacter();
}

// Setting the mark also binds the mesh. Clearing it leaves the skin in place.
void CMesh::SetSkinnedWithPomelia(bool value) {
  SetMemberValue(this, __SkinnedWithPomelia, value);
  if (value) SetSkinned(true);
}

// Scales the active weights of each vertex to a sum of 1: weights 0.5 and 1.5 become 0.25 and
// 0.75. Vertices without influences are skipped.
void CMesh::HandleSkinningWeightsNormalization() {
  CArrayAccessor<CVertexWeightArray> accessor(this, GetActiveWeightsMember());
  for (CVertexWeightArray& vertex : accessor.Array()) {
    if (vertex.WeightArray.empty()) continue;
    float sum = 0.f;
    for (const CVertexWeight& influence : vertex.WeightArray) sum += influence.Weight;
    // A sum this close to zero would blow the weights up in the division, so such a vertex keeps
    // them.
    if (std::abs(sum) < 1e-5f) continue;
    // Sums within the tolerance are left alone, so that repeated calls do not alter weights that
    // are already normalised.
    if (sum - 1.f <= -0.00001f || sum - 1.f >= 0.00001f)
      for (CVertexWeight& influence : vertex.WeightArray) influence.Weight /= sum;
  }
}

// Reports on the active weights. The warning comes with each call that finds a vertex over the
// limit; the all-clear comes once, because erase returns 1 only for a mesh that was in the set.
void CMesh::HandleSkinningMaxNbInfluencesLogWarning() {
  const std::vector<CVertexWeightArray>& weights = GetActiveWeightsMember().Value(this);
  const bool troubled = std::any_of(weights.begin(), weights.end(), [](const CVertexWeightArray& vertex) {
    return vertex.WeightArray.size() > _sSkinMaxNbJointsPerVertex;
  });
  if (troubled) {
    _sMeshesWithTroubledSkinning.insert(this);
    LogSkinningMaxNbInfluencesWarning(weights);
  } else if (_sMeshesWithTroubledSkinning.erase(this)) {
    CLogProgressManager::Get()->PostLogMessage(
        QString(CLocalString(1012)).arg(GetName().GetName()).arg(_sSkinMaxNbJointsPerVertex),
        CLogProgressManager::LogInformation, false);
  }
}

// Posts a heading and then one line per vertex over the limit with the names of its joints.
// Without a character there are no names to show, and nothing is posted.
void CMesh::LogSkinningMaxNbInfluencesWarning(const std::vector<CVertexWeightArray>& weights) {
  const CCharacter* character = CCharacter::FindCharacter(this);
  if (!character) return;
  CLogProgressManager* log = CLogProgressManager::Get();
  log->PostLogMessage(QString(CLocalString(1011))
                          .arg(GetName().GetName())
                          .arg(_sSkinMaxNbJointsPerVertex)
                          .arg(_sSkinMaxNbJointsPerVertex),
                      CLogProgressManager::LogWarning, false);
  const CReferenceArray<CJoint>& joints = character->GetJointArray();
  for (size_t v = 0; v < weights.size(); ++v) {
    if (weights[v].WeightArray.size() <= _sSkinMaxNbJointsPerVertex) continue;
    QString line = QStringLiteral("Vertex #%1: ").arg(v);
    for (const CVertexWeight& influence : weights[v].WeightArray) {
      // A joint number outside the array or an empty slot yields a blank name instead of a failed
      // access.
      const CJoint* joint = influence.BoneIndex < joints.GetCount() ? joints[influence.BoneIndex] : nullptr;
      line += QStringLiteral("%1 ").arg(joint ? joint->GetName().GetName() : QString());
    }
    log->PostLogMessage(line, CLogProgressManager::LogWarning, false);
  }
}

// Tells each blendshape its position among the targets and gives it influences of 1 for itself and
// 0 for the others: the second of three gets {0, 1, 0}. Empty slots are skipped but still count,
// so positions match the array. It has to run again whenever the target array changes, as
// OnMemberChanged does.
void CMesh::UpdateBlendshapesIndices() {
  DoUpdateMemberValue(__BlendshapeTargetArray);
  const size_t count = _blendshapeTargetArray.GetCount();
  for (size_t i = 0; i < count; ++i)
    if (CBlendshape* target = _blendshapeTargetArray[i]) {
      std::vector<float> influences(count, 0.f);
      influences[i] = 1.f;
      target->SetIndexInMesh(static_cast<uint32_t>(i), std::move(influences));
    }
}

void CMesh::OnRefDeleted(CReferenceBase* reference, CDataObject* target) {
  CObject3D::OnRefDeleted(reference, target);
  if (reference == &_blendshapeTargetArray) {
    CRefArrayAccessor<CBlendshape> accessor(this, __BlendshapeTargetArray);
    // Removal is repeated until it reports nothing more to remove, since the same object may be
    // listed more than once.
    while (accessor.Remove(target)) {
    }
  } else if (reference == &_blendshapeFaces) {
    CRefArrayAccessor<CBlendshapeFace> accessor(this, __BlendshapeFaces);
    while (accessor.Remove(target)) {
    }
  }
}

void CMesh::OnAncestorChanged(CDataObject* oldParent, CDataObject* newParent) {
  CObject3D::OnAncestorChanged(oldParent, newParent);
  FollowCharacter();
}

// Settles what happens to the skin when a move changes the character: the mesh is unbound, and the
// old character's blendshape controllers for this mesh are erased. A move within one character
// leaves both untouched.
void CMesh::OnAncestorModified(CDataObject* oldParent, CDataObject* newParent) {
  CObject3D::OnAncestorModified(oldParent, newParent);
  CCharacter* now = CCharacter::FindCharacter(this);
  // The character moved with the mesh: it keeps its skin.
  if (now && now != newParent && newParent && newParent->IsAncestor(now)) return;
  // The old parent may be the character itself or lie somewhere below it, so it is tested before
  // the search starts from it.
  CCharacter* old = oldParent ? (dynamic_cast<CCharacter*>(oldParent) ? static_cast<CCharacter*>(oldParent)
                                                                      : CCharacter::FindCharacter(oldParent))
                              : nullptr;
  if (old == now) return;
  SetSkinned(false);
  if (!old) return;
  if (CDataObject* folder = old->GetBlendshapeControllersDummy()) {
    // The controllers are collected first, because erasing one changes the list of children that
    // the loop walks through.
    std::vector<CBlendshapeController*> erased;
    for (CDataObject* child : folder->GetChildren())
      if (auto* controller = dynamic_cast<CBlendshapeController*>(child))
        if (controller->GetMesh().Get() == this) erased.push_back(controller);
    for (CBlendshapeController* controller : erased) controller->Erase();
  }
}

void CMesh::OnMemberModified(const CAtom& name) {
  CObject3D::OnMemberModified(name);
  CCharacter* character = CCharacter::FindCharacter(this);
  // The flag spares a single invalidation: the next change that leaves the array non-empty clears
  // it and does not reach the character, and the one after that does. A change to an empty array
  // neither uses up the flag nor invalidates anything. The smooth weights below work the same way.
  if (name == __RigidSkinWeightArray.GetNameAtom() && !_rigidSkinWeightArray.empty()) {
    if (_doNotInvalidateRigidModified)
      _doNotInvalidateRigidModified = false;
    else if (character)
      character->InvalidateMember(CCharacter::__RigidModified);
  } else if (name == __SkinWeightArray.GetNameAtom() && !_skinWeightArray.empty()) {
    if (_doNotInvalidateSmoothModified)
      _doNotInvalidateSmoothModified = false;
    else if (character)
      character->InvalidateMember(CCharacter::__SmoothModified);
  }
}

// Both weight sets use the same joint numbers, so a renumbering has to reach the two of them,
// whichever is active.
void CMesh::EditWeights(const std::function<void(CVertexWeightArray&)>& edit) {
  for (auto* weights : {&__SkinWeightArray, &__RigidSkinWeightArray}) {
    CArrayAccessor<CVertexWeightArray> accessor(this, *weights);
    for (CVertexWeightArray& vertex : accessor.Array()) edit(vertex);
  }
}

// Joints inserted in front push the later ones back. After two joints are inserted at 3, an
// influence on joint 3 names joint 5, and one on joint 2 stays.
void CMesh::OnDepAdd(CDataObject* source, const CAtom& name, uint32_t index, uint32_t count) {
  CObject3D::OnDepAdd(source, name, index, count);
  if (!_skinned || name != CCharacter::__JointArray.GetNameAtom()) return;
  EditWeights([&](CVertexWeightArray& vertex) {
    for (CVertexWeight& influence : vertex.WeightArray)
      if (influence.BoneIndex >= index) influence.BoneIndex += count;
  });
}

// Influences on removed joints disappear, and those behind them move down. The lost weight goes to
// the first influence that remains, which preserves the vertex's sum: removing joint 2 from {1:
// 0.5, 2: 0.3, 4: 0.2} gives {1: 0.8, 3: 0.2}. A vertex that loses its whole weight is bound fully
// to joint 0 if the character has joints, and is otherwise left without influences.
void CMesh::OnDepRemove(CDataObject* source, const CAtom& name, uint32_t index, uint32_t count) {
  CObject3D::OnDepRemove(source, name, index, count);
  if (!_skinned || name != CCharacter::__JointArray.GetNameAtom()) return;
  const CCharacter* character = dynamic_cast<const CCharacter*>(source);
  const bool jointsLeft = character && character->GetJointArray().GetCount() > 0;
  EditWeights([&](CVertexWeightArray& vertex) {
    float removed = 0.f;
    std::vector<CVertexWeight> kept;
    for (const CVertexWeight& influence : vertex.WeightArray) {
      if (influence.BoneIndex >= index + count)
        kept.emplace_back(influence.BoneIndex - count, influence.Weight);
      else if (influence.BoneIndex >= index)
        removed += influence.Weight;
      else
        kept.push_back(influence);
    }
    if (removed > 0.00001f) {
      if (!kept.empty())
        kept.front().Weight += removed;
      else if (jointsLeft)
        kept.emplace_back(0, 1.f);
    }
    vertex.WeightArray = std::move(kept);
    vertex.Sort();
  });
}

void CMesh::OnDepReorder(CDataObject* source, const CAtom& name, const std::vector<uint32_t>& order) {
  CObject3D::OnDepReorder(source, name, order);
  if (!_skinned || name != CCharacter::__JointArray.GetNameAtom()) return;
  // Joint i moved to order[i]: each influence follows its joint.
  EditWeights([&](CVertexWeightArray& vertex) {
    // A number outside the permutation is left as it is.
    for (CVertexWeight& influence : vertex.WeightArray)
      if (influence.BoneIndex < order.size()) influence.BoneIndex = order[influence.BoneIndex];
  });
}

void CMesh::OnDepReorderRCP(CDataObject* source, const CAtom& name, const std::vector<uint32_t>& sources) {
  CObject3D::OnDepReorderRCP(source, name, sources);
  if (!_skinned || name != CCharacter::__JointArray.GetNameAtom()) return;
  // Position i took the joint that was at sources[i].
  std::vector<uint32_t> order(sources.size(), 0xFFFFFFFFu);
  for (uint32_t i = 0; i < sources.size(); ++i)
    if (sources[i] < order.size()) order[sources[i]] = i;
  EditWeights([&](CVertexWeightArray& vertex) {
    for (CVertexWeight& influence : vertex.WeightArray)
      if (influence.BoneIndex < order.size() && order[influence.BoneIndex] != 0xFFFFFFFFu)
        influence.BoneIndex = order[influence.BoneIndex];
  });
}

void CMesh::OnChildrenLoaded() {
  CObject3D::OnChildrenLoaded();
  CheckIndexArrays();
}

void CMesh::OnFileLoaded() {
  CObject3D::OnFileLoaded();
  const size_t n = _vertexArray.size();
  // A mesh under a character that has just one complete set of weights gets the other as a copy.
  // This has to come before SetSkinned, which would fill the missing entries up without copying
  // anything.
  if (n > 0 && CCharacter::FindCharacter(this) &&
      (_skinWeightArray.size() == n || _rigidSkinWeightArray.size() == n)) {
    if (_skinWeightArray.size() != n)
      SetMemberValue(this, __SkinWeightArray, std::vector<CVertexWeightArray>(_rigidSkinWeightArray));
    if (_rigidSkinWeightArray.size() != n)
      SetMemberValue(this, __RigidSkinWeightArray, std::vector<CVertexWeightArray>(_skinWeightArray));
    if (!_skinned) SetSkinned(true);
  }
  const CFileObject* document = GetFileRoot();
  if (!document) return;
  if (document->VersionNumberIsStrictlyPreviousTo(-1, 3, 9, 9) && _skinnedWithPomelia)
    SetMemberValue(this, __SmoothSkinningProcessed, true);
  if (document->VersionNumberIsStrictlyPreviousTo(1, 0, 7, 0)) {
    // The conversion gives every index entry its own value, which multiplies shared ones; merging
    // afterwards brings the equal ones together again.
    UVandNormalsLayersAscendantCompatibility_V_1_0_7();
    OptimizeStorage();
  }
  if (document->VersionNumberIsStrictlyPreviousTo(20, 3, 9, 5)) {
    // These documents get generated names, one per UV layer: two layers become DiffuseUV_0 and
    // DiffuseUV_1.
    std::vector<QString> names(_uvLayersCount);
    for (uint32_t i = 0; i < _uvLayersCount; ++i) names[i] = QStringLiteral("DiffuseUV_%1").arg(i);
    SetMemberValue(this, __UVLayersNameArray, std::move(names));
  }
}

void CMesh::UVandNormalsLayersAscendantCompatibility_V_1_0_7() {
  ExpandLayer(this, __UVArray, __UVIArray);
  ExpandLayer(this, __NormalArray, __NormalIArray);
}

// Merges normals, colours and UVs. Tangents and binormals are not touched. Layers that are merged
// already cost one read and no change.
void CMesh::OptimizeStorage() {
  MergeLayer(this, __NormalArray, __NormalIArray, _normalArray, _normalIArray);
  MergeLayer(this, __ColorArray, __ColorIArray, _colorArray, _colorIArray);
  MergeLayer(this, __UVArray, __UVIArray, _uvArray, _uvIArray);
}

// Adds `count` new corners to a polygon and returns the number of the first, or 0xFFFFFFFF when
// there is nothing to add or no such polygon. New corners go to the end of the corner array, so
// the numbers other polygons hold stay right. In a mesh of 6 corners, adding 2 at position 1 of
// {0, 1, 2} gives {0, 6, 7, 1, 2} and returns 6.
uint32_t CMesh::AddPolygonVertex(uint32_t polygon, uint32_t position, uint32_t count) {
  if (count == 0 || polygon >= _polygonArray.size()) return 0xFFFFFFFFu;
  const uint32_t first = static_cast<uint32_t>(_vertexIArray.size());
  {
    // The corners are created in their own scope, finished before a polygon refers to them. OnAdd
    // extends the per-corner layers to match.
    CArrayAccessor<uint32_t> corners(this, __VertexIArray);
    corners.Insert(first, count);
  }
  CArrayAccessor<CPolygon> polygons(this, __PolygonArray);
  std::vector<uint32_t>& indices = polygons.GetElement(polygon)->IndexArray;
  // 0xFFFFFFFF asks for the end of the polygon, and a position past the end is cut back to it.
  const size_t at = position == 0xFFFFFFFFu ? indices.size() : std::min<size_t>(position, indices.size());
  std::vector<uint32_t> added(count);
  std::iota(added.begin(), added.end(), first);
  indices.insert(indices.begin() + static_cast<std::ptrdiff_t>(at), added.begin(), added.end());
  return first;
}

// Recomputes one derived member, recognised by the address of its descriptor. Members without a
// branch here are left to the base class.
void CMesh::UpdateMemberValue(const CMemberAtomBase& member) {
  CObject3D::UpdateMemberValue(member);
  if (&member == &__EdgeArray) {
    // The inputs are brought up to date before the edges are built from them.
    DoUpdateMemberValue(__PolygonArray);
    DoUpdateMemberValue(__VertexIArray);
    CAccessor accessor(this, __EdgeArray);
    accessor.Value() = ComputeSortedEdges(_polygonArray, _vertexIArray);
    return;
  }
  if (&member == &__BlendshapeCameraAnchor) return ComputeCameraAnchor();
  if (&member == &__BlendshapeInteractiveFacesArrayLeftClick)
    return ComputeInteractiveFaces(__BlendshapeInteractiveFacesArrayLeftClick, 0);
  if (&member == &__BlendshapeInteractiveFacesArrayMiddleClick)
    return ComputeInteractiveFaces(__BlendshapeInteractiveFacesArrayMiddleClick, 1);
  if (&member == &__BlendshapeInteractiveFacesArrayRightClick)
    return ComputeInteractiveFaces(__BlendshapeInteractiveFacesArrayRightClick, 2);
  for (auto* compiled :
       {&___compiledSkinning, &___compiledBlendshapes, &___compiledBlendshapesInteractiveFaces,
        &___optimizedRenderInfo, &___optimizedRenderSelectionInfo})
    if (&member == compiled) {
      // These members hold a counter, not compiled data. It goes up by one with each update, so
      // code that remembers an earlier number can tell that its own data is out of date.
      CAccessor accessor(this, *compiled);
      ++accessor.Value();
    }
}

// Links inputs to what is derived from them. A null name stands for a change of the whole object
// and invalidates everything listed; the log check and the notification are tied to a named member
// and do not run then. A new input of a derived member has to be entered here, or the old result
// stays in use.
void CMesh::OnMemberChanged(const CAtom& name, CChunk* oldValue) {
  CObject3D::OnMemberChanged(name, oldValue);
  const bool all = name.IsNull();
  auto is = [&](const CMemberAtomBase& member) { return all || name == member.GetNameAtom(); };
  if (is(__PolygonArray) || is(__RigidSkinWeightArray) || is(__SkinWeightArray) || is(__Skinned))
    InvalidateMember(___compiledSkinning);
  if (!all && name == __SkinWeightArray.GetNameAtom()) HandleSkinningMaxNbInfluencesLogWarning();
  if (is(__PolygonArray)) InvalidateMember(__EdgeArray);
  if (is(__PolygonArray) || is(__VertexArray)) InvalidateMember(___optimizedRenderInfo);
  // Second link of a chain: polygons or vertices invalidate the render information, and a change
  // of that invalidates the selection information built on it.
  if (is(___optimizedRenderInfo)) InvalidateMember(___optimizedRenderSelectionInfo);
  // What the skinning tools offer depends on the selected meshes' skinned state.
  if (!all && (name == __Skinned.GetNameAtom() || name == __SmoothSkinningProcessed.GetNameAtom()))
    CNotifyDispatcher::Get()->Post(CSelectionManager::SelectionChangedNotifier);
  // Positions within the target array enter the blendshapes themselves, so they are renumbered
  // here as well.
  if (is(__BlendshapeTargetArray)) {
    InvalidateMember(___compiledBlendshapes);
    InvalidateMember(___compiledBlendshapesInteractiveFaces);
    InvalidateMember(__BlendshapeInteractiveFacesArrayLeftClick);
    InvalidateMember(__BlendshapeInteractiveFacesArrayMiddleClick);
    InvalidateMember(__BlendshapeInteractiveFacesArrayRightClick);
    InvalidateMember(__BlendshapeCameraAnchor);
    UpdateBlendshapesIndices();
  }
  // The anchor is chosen from the smooth weights in ComputeCameraAnchor.
  if (is(__SkinWeightArray)) InvalidateMember(__BlendshapeCameraAnchor);
  if (!all && (name == __VertexArray.GetNameAtom() || name == __NormalArray.GetNameAtom()))
    InvalidateMember(___compiledBlendshapes);
}

// ---- Per-corner and per-vertex arrays follow the corner and vertex arrays ----

namespace {

// A per-corner array holds one block of C entries per layer; a change of corners at position p
// applies at k * C + p in every block k. An array whose length is not C times its layer count does
// not follow the corners and is left alone.
template <class T>
void InsertInBlocks(CMesh* mesh, const CMemberArrayStructAtom<T>& member, uint32_t layers, size_t oldCorners,
                    uint32_t position, uint32_t count) {
  CArrayAccessor<T> accessor(mesh, member);
  if (accessor.Array().size() != oldCorners * layers) return;
  // Works from the last block to the first, so that an insertion does not shift the positions
  // still to come. With 4 corners and 2 layers, one corner added at 2 goes in at 6 and then at 2.
  for (uint32_t k = layers; k-- > 0;)
    accessor.Insert(static_cast<uint32_t>(k * oldCorners + position), count);
}

template <class T>
void RemoveFromBlocks(CMesh* mesh, const CMemberArrayStructAtom<T>& member, uint32_t layers,
                      size_t oldCorners, uint32_t position, uint32_t count) {
  CArrayAccessor<T> accessor(mesh, member);
  if (accessor.Array().size() != oldCorners * layers || layers == 0) return;
  // Also from the back: with 4 corners before the removal and 2 layers, removing corner 1 takes
  // out entry 5 and then entry 1. `oldCorners` has to be the count before the removal, since the
  // layers still have that length.
  for (uint32_t k = layers; k-- > 0;)
    accessor.Remove(static_cast<uint32_t>(k * oldCorners + position), count);
}

// `order` moves corner i to order[i] (direct) or takes corner order[i] into i (reciprocal), in
// every block.
template <class T>
void ReorderBlocks(CMesh* mesh, const CMemberArrayStructAtom<T>& member, uint32_t layers,
                   const std::vector<uint32_t>& order, bool reciprocal) {
  CArrayAccessor<T> accessor(mesh, member);
  const size_t corners = order.size();
  if (corners == 0 || accessor.Array().size() != corners * layers) return;
  // Repeats the corner permutation for each block, shifted by the block's start: {1, 0} over 2
  // layers becomes {1, 0, 3, 2}. Entries stay within their layer, so the same list works in either
  // direction.
  std::vector<uint32_t> full(corners * layers);
  for (uint32_t k = 0; k < layers; ++k)
    for (size_t i = 0; i < corners; ++i)
      full[k * corners + i] = static_cast<uint32_t>(k * corners + order[i]);
  if (reciprocal)
    accessor.ReorderRCP(full);
  else
    accessor.Reorder(full);
}

}  // namespace

void CMesh::OnAdd(const CAtom& name, uint32_t index, uint32_t count) {
  CObject3D::OnAdd(name, index, count);
  if (name == __VertexIArray.GetNameAtom()) {
    // The corner array has already grown at this point, while the layers have their old length;
    // the old count is needed to find their blocks.
    const size_t old = _vertexIArray.size() - count;
    InsertInBlocks(this, __NormalIArray, _normalLayersCount, old, index, count);
    InsertInBlocks(this, __TangentIArray, _tangentLayersCount, old, index, count);
    InsertInBlocks(this, __BinormalIArray, _binormalLayersCount, old, index, count);
    // Smoothing has no index array: its values are stored per corner and follow the corners
    // directly.
    InsertInBlocks(this, __SmoothingArray, _smoothingLayersCount, old, index, count);
    InsertInBlocks(this, __ColorIArray, _colorLayersCount, old, index, count);
    InsertInBlocks(this, __UVIArray, _uvLayersCount, old, index, count);
  } else if (name == __VertexArray.GetNameAtom() && _skinned) {
    for (auto* weights : {&__SkinWeightArray, &__RigidSkinWeightArray}) {
      // Keeps one weight entry per vertex at the same position as the vertex.
      CArrayAccessor<CVertexWeightArray> accessor(this, *weights);
      accessor.Insert(index, count);
    }
  }
}

void CMesh::OnRemove(const CAtom& name, uint32_t index, uint32_t count) {
  CObject3D::OnRemove(name, index, count);
  if (name == __VertexIArray.GetNameAtom()) {
    // The corner array has already shrunk, so the removed corners are added back to get the block
    // length the layers still have.
    const size_t old = _vertexIArray.size() + count;
    RemoveFromBlocks(this, __NormalIArray, _normalLayersCount, old, index, count);
    RemoveFromBlocks(this, __TangentIArray, _tangentLayersCount, old, index, count);
    RemoveFromBlocks(this, __BinormalIArray, _binormalLayersCount, old, index, count);
    RemoveFromBlocks(this, __SmoothingArray, _smoothingLayersCount, old, index, count);
    RemoveFromBlocks(this, __ColorIArray, _colorLayersCount, old, index, count);
    RemoveFromBlocks(this, __UVIArray, _uvLayersCount, old, index, count);
  } else if (name == __VertexArray.GetNameAtom() && _skinned) {
    for (auto* weights : {&__SkinWeightArray, &__RigidSkinWeightArray}) {
      CArrayAccessor<CVertexWeightArray> accessor(this, *weights);
      accessor.Remove(index, count);
    }
  }
}

void CMesh::OnReorder(const CAtom& name, const std::vector<uint32_t>& order) {
  CObject3D::OnReorder(name, order);
  FollowReorder(name, order, false);
}

void CMesh::OnReorderRCP(const CAtom& name, const std::vector<uint32_t>& sources) {
  CObject3D::OnReorderRCP(name, sources);
  FollowReorder(name, sources, true);
}

// Common to both directions: `reciprocal` says whether `order` names the targets of the elements
// or their sources. A reordering of corners permutes the layers, and one of vertices permutes both
// sets of weights.
void CMesh::FollowReorder(const CAtom& name, const std::vector<uint32_t>& order, bool reciprocal) {
  if (name == __VertexIArray.GetNameAtom()) {
    ReorderBlocks(this, __NormalIArray, _normalLayersCount, order, reciprocal);
    ReorderBlocks(this, __TangentIArray, _tangentLayersCount, order, reciprocal);
    ReorderBlocks(this, __BinormalIArray, _binormalLayersCount, order, reciprocal);
    ReorderBlocks(this, __SmoothingArray, _smoothingLayersCount, order, reciprocal);
    ReorderBlocks(this, __ColorIArray, _colorLayersCount, order, reciprocal);
    ReorderBlocks(this, __UVIArray, _uvLayersCount, order, reciprocal);
  } else if (name == __VertexArray.GetNameAtom() && _skinned) {
    for (auto* weights : {&__SkinWeightArray, &__RigidSkinWeightArray}) {
      CArrayAccessor<CVertexWeightArray> accessor(this, *weights);
      if (reciprocal)
        accessor.ReorderRCP(order);
      else
        accessor.Reorder(order);
    }
  }
}

// ---- Copies without the hidden vertices ----

bool CMesh::HasHiddenVertices() const {
  // The array may be filled with zeros, so its being non-empty does not show that anything is
  // hidden.
  return std::any_of(_savedSelectedVerticesToHide.begin(), _savedSelectedVerticesToHide.end(),
                     [](uint32_t hide) { return hide != 0; });
}

// Builds copies that leave out polygons touching a hidden vertex, and vertices no remaining
// polygon uses. Everything is cleared first, so after a call without hidden vertices the copies
// are empty, and HasHiddenVertices tells the two cases apart.
void CMesh::UpdateHiddenVerticesData() {
  _visibleVertexRemap.clear();
  _visiblePolygonIndices.clear();
  _visiblePolygonArray.clear();
  _visibleVertexArray.clear();
  _visibleVertexIArray.clear();
  _visibleSkinWeightArray.clear();
  _visibleRigidSkinWeightArray.clear();
  DoUpdateMemberValue(__SavedSelectedVerticesToHide);
  if (!HasHiddenVertices()) return;
  DoUpdateMemberValue(__PolygonArray);
  DoUpdateMemberValue(__VertexIArray);
  DoUpdateMemberValue(__VertexArray);
  const size_t vertexCount = _vertexArray.size();
  // Vertices past the end of the saved array count as visible, so a shorter array is accepted.
  auto hidden = [&](uint32_t vertex) {
    return vertex < _savedSelectedVerticesToHide.size() && _savedSelectedVerticesToHide[vertex] != 0;
  };
  std::vector<bool> used(vertexCount, false);
  for (size_t p = 0; p < _polygonArray.size(); ++p) {
    const CPolygon& polygon = _polygonArray[p];
    bool visible = true;
    // One hidden vertex is enough to drop the polygon.
    for (uint32_t corner : polygon.IndexArray) visible = visible && !hidden(_vertexIArray[corner]);
    if (!visible) continue;
    _visiblePolygonIndices.push_back(static_cast<uint32_t>(p));
    // The copy keeps its original corner numbers, so they still fit the per-corner layers, which
    // are not copied.
    _visiblePolygonArray.push_back(polygon);
    for (uint32_t corner : polygon.IndexArray) used[_vertexIArray[corner]] = true;
  }
  // Old vertex number to new one, with 0xFFFFFFFF for vertices left out. If vertices 0, 2 and 3 of
  // five are used, they become 0, 1 and 2, and entries 1 and 4 keep the marker.
  _visibleVertexRemap.assign(vertexCount, 0xFFFFFFFFu);
  for (size_t v = 0; v < vertexCount; ++v)
    if (used[v]) {
      _visibleVertexRemap[v] = static_cast<uint32_t>(_visibleVertexArray.size());
      _visibleVertexArray.push_back(_vertexArray[v]);
    }
  // Stays as long as the full corner array, because the visible polygons use the original corner
  // numbers. Corners on dropped vertices receive the marker; no visible polygon refers to them.
  _visibleVertexIArray.resize(_vertexIArray.size());
  for (size_t c = 0; c < _vertexIArray.size(); ++c)
    _visibleVertexIArray[c] = _visibleVertexRemap[_vertexIArray[c]];
  // Runs through the vertices in the same ascending order as the copy above, so the weights line
  // up with the visible vertices.
  for (size_t v = 0; v < _skinWeightArray.size() && v < vertexCount; ++v)
    if (_visibleVertexRemap[v] != 0xFFFFFFFFu) {
      _visibleSkinWeightArray.push_back(_skinWeightArray[v]);
      if (v < _rigidSkinWeightArray.size()) _visibleRigidSkinWeightArray.push_back(_rigidSkinWeightArray[v]);
    }
  if (_visibleSkinWeightArray.empty()) {
    _visibleSkinWeightArray = _skinWeightArray;
    _visibleRigidSkinWeightArray = _rigidSkinWeightArray;
  }
}

// ---- The blendshape point of view and the interactive faces ----

CObject3D* CMesh::GetBlendshapeCameraAnchor() {
  DoUpdateMemberValue(__BlendshapeCameraAnchor);
  return _blendshapeCameraAnchor.Get();
}

// The camera is stored relative to the anchor, so that the view moves along with it. With pure
// translations, a camera at x = 15 and an anchor at 10 store 5; once the anchor is at 20,
// GetBlendShapesPointOfView returns 25. Without an anchor the identity is used, and the matrix is
// stored as given.
void CMesh::SetBlendShapesPointOfView(const Mat4f& cameraMatrix) {
  const CObject3D* anchor = GetBlendshapeCameraAnchor();
  const Mat4f anchorMatrix = anchor ? anchor->GetRenderGTM() : Mat4f(1.f);
  SetMemberValue(this, __BlendshapeCameraPositionFromAnchor, glm::inverse(anchorMatrix) * cameraMatrix);
}

Mat4f CMesh::GetBlendShapesPointOfView() {
  const CObject3D* anchor = GetBlendshapeCameraAnchor();
  const Mat4f anchorMatrix = anchor ? anchor->GetRenderGTM() : Mat4f(1.f);
  return anchorMatrix * _blendshapeCameraPositionFromAnchor;
}

// Picks the object the blendshape camera follows. For a skinned mesh under a character it is the
// deepest joint whose own weight, plus what its lighter descendants passed up, exceeds the
// threshold. If none does, the deepest joint with any influence is used, and in the other cases
// the mesh itself.
void CMesh::ComputeCameraAnchor() {
  CObject3D* anchor = this;
  const CCharacter* character = CCharacter::FindCharacter(this);
  if (_skinned && character) {
    const CReferenceArray<CJoint>& joints = character->GetJointArray();
    // Summed weight per joint index over every corner.
    std::vector<double> sums(joints.GetCount(), 0.0);
    // Kept apart from the sums, because a joint may be named by influences whose weights add up to
    // zero.
    std::vector<bool> present(joints.GetCount(), false);
    for (uint32_t vertex : _vertexIArray) {
      if (vertex >= _skinWeightArray.size()) continue;
      for (const CVertexWeight& influence : _skinWeightArray[vertex].WeightArray)
        if (influence.BoneIndex < sums.size()) {
          sums[influence.BoneIndex] += influence.Weight;
          present[influence.BoneIndex] = true;
        }
    }
    // Deepest joints first (ties by index), each passing a sum too small to its parent joint: the
    // walk no longer depends on where the joints happen to sit in memory.
    auto depth = [](const CDataObject* object) {
      int d = 0;
      for (const CDataObject* up = object ? object->GetParent() : nullptr; up; up = up->GetParent()) ++d;
      return d;
    };
    std::vector<uint32_t> order(joints.GetCount());
    std::iota(order.begin(), order.end(), 0u);
    std::vector<int> depths(order.size());
    for (uint32_t j : order) depths[j] = depth(joints[j]);
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return depths[a] > depths[b]; });
    const double threshold = 0.6 * static_cast<double>(_vertexArray.size());
    CObject3D* found = nullptr;
    CObject3D* first = nullptr;
    // A parent lies one level higher and comes after its children, so their sums have arrived when
    // it is examined. With a threshold of 60, children at 30 and 40 fall short, pass their sums to
    // a parent at 5, and the parent is chosen with 75.
    for (uint32_t j : order) {
      if (!present[j] || !joints[j]) continue;
      if (!first) first = joints[j];
      if (sums[j] > threshold) {
        found = joints[j];
        break;
      }
      if (auto* parent = dynamic_cast<CJoint*>(joints[j]->GetParent())) {
        uint32_t at = 0;
        // A parent outside the character's joint array has no sum to add to, and the weight is not
        // passed on.
        if (character->GetJointIndex(parent, at)) {
          sums[at] += sums[j];
          present[at] = true;
        }
      }
    }
    if (found)
      anchor = found;
    else if (first)
      anchor = first;
  }
  CAccessor accessor(this, __BlendshapeCameraAnchor);
  accessor.Value() = anchor;
}

// Updates the array before handing it out. The reference is to the member and shows later updates.
const std::vector<uint32_t>& CMesh::GetInteractiveFaces(const CMemberArrayStructAtom<uint32_t>& clickArray) {
  DoUpdateMemberValue(clickArray);
  return clickArray.Value(this);
}

// For each polygon, stores the position of the controller that reacts to `click`, or 0xFFFFFFFF
// for none. Positions count all face controllers found under the character, including those of
// other meshes and clicks, so a reader has to use the same unfiltered list. If two controllers
// claim a face, the later one gets it.
void CMesh::ComputeInteractiveFaces(const CMemberArrayStructAtom<uint32_t>& clickArray, uint32_t click) {
  CArrayAccessor<uint32_t> accessor(this, clickArray);
  std::vector<uint32_t>& faces = accessor.Array();
  // Done before the search for a character, so the array has one entry per polygon even when the
  // mesh has none.
  faces.assign(_polygonArray.size(), 0xFFFFFFFFu);
  const CCharacter* character = CCharacter::FindCharacter(this);
  if (!character) return;
  std::vector<CBlendshapeFaceController*> controllers;
  character->GetChildrenOfKindRec(controllers);
  for (size_t p = 0; p < controllers.size(); ++p) {
    const CBlendshapeFaceController* controller = controllers[p];
    if (controller->GetMesh().Get() != this || controller->GetClick() != click) continue;
    for (uint32_t face : controller->GetInteractiveFaces())
      if (face < faces.size()) faces[face] = static_cast<uint32_t>(p);
  }
}
