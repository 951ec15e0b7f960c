#include "skinning/VoxelManager.h"

#include "app/preferences/SkinWorkshopPreferences.h"
#include "app/services/LogProgressManager.h"
#include "mesh/Mesh.h"
#include "objectmodel/SingletonDestruction.h"
#include "render/RenderEngine.h"
#include "render/ShaderManager.h"
#include "render/ShaderProgram.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/Transform.h"
#include "skinning/internal/BindSupport.h"

#include <QCoreApplication>
#include <QThread>

#include <sys/mman.h>

#include <glm/geometric.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <queue>
#include <random>

VoxelManager* VoxelManager::_Instance = nullptr;
POM_SINGLETON_DESTRUCTOR(VoxelManager);

namespace {

constexpr float kFloatMax = std::numeric_limits<float>::max();

// Asks the kernel to back the untouched pages of a large new buffer with 2 MiB pages: a grid of tens
// of millions of cells is then faulted in once per 2 MiB instead of once per 4 KiB, which dominates
// its first filling. Small buffers and kernels that refuse are left as they are.
void AdviseHugePages(void* data, size_t bytes) {
  constexpr uintptr_t kHuge = uintptr_t{2} << 20;
  if (bytes < 2 * kHuge) return;
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(kHuge - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

// Whether `bytes` of values are worth 2 MiB pages (then also aligned to them).
constexpr size_t kHugePage = size_t{2} << 20;
bool WantsHugePages(size_t bytes) {
  return bytes >= 2 * kHugePage;
}

// Resolutions of the "VoxelAccuracy" preference: rough (and anything unknown), balanced, accurate.
int32_t ResolutionOfAccuracy(int32_t accuracy) {
  if (accuracy == 1) return 15000000;
  if (accuracy == 2) return 30000000;
  return 7000000;
}

int AxisShift(char axis, bool increasing) {
  const int base = axis == 'x' ? 0 : axis == 'y' ? 4 : axis == 'z' ? 8 : -1;
  return base < 0 ? -1 : base + (increasing ? 0 : 2);
}

void Progress(float percent) {
  CLogProgressManager::Get()->UpdateProgress(percent);
}

// Cells along one axis: extent over length, truncated, plus one.
uint32_t CountOf(float extent, float length) {
  const double count = std::floor(static_cast<double>(extent) / static_cast<double>(length)) + 1.0;
  if (!(count < 4294967295.0)) return 4294967295u;
  return count < 1.0 ? 1u : static_cast<uint32_t>(count);
}

double CellProduct(const float extent[3], float length) {
  return static_cast<double>(CountOf(extent[0], length)) * CountOf(extent[1], length) *
         CountOf(extent[2], length);
}

// The first cell index whose closed interval can reach `value` and the last (clamped to the grid).
void CellRange(float low, float high, float origin, float length, uint32_t count, uint32_t& first,
               uint32_t& last) {
  const double a = std::floor((static_cast<double>(low) - origin) / length) - 1.0;
  const double b = std::floor((static_cast<double>(high) - origin) / length) + 1.0;
  first = a <= 0.0 ? 0u : a >= count ? count : static_cast<uint32_t>(a);
  last = b < 0.0 ? 0u : b >= count - 1.0 ? count - 1 : static_cast<uint32_t>(b);
  if (!(b >= 0.0)) first = count;  // entirely below the grid
}

// Fisher-Yates with the minimal-standard generator seeded with 1: a fixed order per input.
template <class T>
void FixedShuffle(std::vector<T>& items) {
  if (items.size() < 2) return;
  std::minstd_rand generator(1);
  for (size_t i = 0; i + 1 < items.size(); ++i) {
    std::uniform_int_distribution<size_t> pick(i, items.size() - 1);
    std::swap(items[i], items[pick(generator)]);
  }
}

Vec4f GlobalPosition(const Mat4f& characterGlobal, const CObject3D& object) {
  Mat4f local(1.f);
  object.GetBindPoseOrBuildPoseCTM(local);
  return (characterGlobal * local)[3];
}

}  // namespace

template <class T>
void VoxelArray<T>::Resize(size_t count) {
  if (count > _capacity) {
    Release();
    if (count > std::numeric_limits<size_t>::max() / sizeof(T) - kHugePage) throw std::bad_alloc();
    const size_t bytes = count * sizeof(T);
    void* block = nullptr;
    if (WantsHugePages(bytes)) {
      block = std::aligned_alloc(kHugePage, (bytes + kHugePage - 1) & ~(kHugePage - 1));
      if (block) AdviseHugePages(block, bytes);
    } else {
      block = std::malloc(std::max<size_t>(bytes, 1));
    }
    if (!block) throw std::bad_alloc();
    _data = static_cast<T*>(block);
    _capacity = count;
  }
  _size = count;
}

template class VoxelArray<Voxel>;
template class VoxelArray<NearestJoint>;
template class VoxelArray<VoxelManager::DirectionRecord>;
template class VoxelArray<uint8_t>;

VoxelManager* VoxelManager::Get() {
  if (!_Instance) _Instance = new VoxelManager();
  return _Instance;
}

VoxelManager* VoxelManager::GetOrNot() {
  return _Instance;
}

void VoxelManager::Release() {
  delete _Instance;
  _Instance = nullptr;
}

int32_t VoxelManager::PreferredResolution() {
  CSkinWorkshopPreferences* preferences = CSkinWorkshopPreferences::Find();
  int32_t accuracy = 0;
  if (preferences) {
    preferences->DoUpdateMemberValue(CSkinWorkshopPreferences::__VoxelAccuracy);
    accuracy = preferences->GetVoxelAccuracy();
  }
  return ResolutionOfAccuracy(accuracy);
}

void VoxelManager::ComputeVoxelSize(const std::vector<Vec4f>& vertices, uint32_t resolution, float& originX,
                                    float& originY, float& originZ, uint32_t& countX, uint32_t& countY,
                                    uint32_t& countZ, float& length) {
  Vec3f low(kFloatMax), high(-kFloatMax);
  for (const Vec4f& v : vertices) {
    low = glm::min(low, Vec3f(v));
    high = glm::max(high, Vec3f(v));
  }
  if (vertices.empty()) low = high = Vec3f(0.f);
  low -= Vec3f(1e-5f);
  originX = low.x;
  originY = low.y;
  originZ = low.z;
  const float extent[3] = {high.x - low.x, high.y - low.y, high.z - low.z};
  if (resolution < 1) resolution = 1;
  const float volume = extent[0] * extent[1] * extent[2];
  const float resolutionRoot =
      static_cast<float>(std::pow(static_cast<double>(resolution), 0.3333333432674408));
  length = std::pow(volume, 0.33333334f) / resolutionRoot;
  // A flat or thin box makes the cube-root size far too small once every count gets its +1: grow
  // the cell until the grid holds at most the resolution (bisection on the monotone product).
  const float largest = std::max({extent[0], extent[1], extent[2]});
  if (!(length > 0.f) || !std::isfinite(length)) length = largest / resolutionRoot;
  if (CellProduct(extent, length) > resolution) {
    float fits = largest * 1.000001f;  // one cell per axis always fits
    float tooSmall = length;
    for (int i = 0; i < 64 && fits > tooSmall * 1.0000001f; ++i) {
      const float middle = tooSmall + (fits - tooSmall) * 0.5f;
      (CellProduct(extent, middle) > resolution ? tooSmall : fits) = middle;
    }
    length = fits;
  }
  countX = CountOf(extent[0], length);
  countY = CountOf(extent[1], length);
  countZ = CountOf(extent[2], length);
  _originX = originX;
  _originY = originY;
  _originZ = originZ;
  _length = length;
  _countX = countX;
  _countY = countY;
  _countZ = countZ;
}

namespace {

void ProjectionRange(const Vec3f* points, size_t count, const Vec3f& axis, float& min, float& max) {
  min = kFloatMax;
  max = -kFloatMax;
  for (size_t i = 0; i < count; ++i) {
    const float d = glm::dot(points[i], axis);
    if (d < min) min = d;
    if (d > max) max = d;
  }
}

}  // namespace

void VoxelManager::GetMinAndMaxProjectionOnAxis(const std::vector<Vec3f>& points, const Vec3f& axis,
                                                float& min, float& max) {
  ProjectionRange(points.data(), points.size(), axis, min, max);
}

namespace {

// The separating-axis test of IsIntersecting on `count` points (a triangle's three corners).
bool TriangleOverlapsBox(const Vec3f& boxMin, const Vec3f& boxMax, const Vec3f* points, size_t count,
                         const Vec3f& normal) {
  if (count < 3) return false;
  float tMin = 0.f, tMax = 0.f, bMin = 0.f, bMax = 0.f;
  for (int a = 0; a < 3; ++a) {
    Vec3f axis(0.f);
    axis[a] = 1.f;
    ProjectionRange(points, count, axis, tMin, tMax);
    if (tMax < boxMin[a] || tMin > boxMax[a]) return false;
  }
  // On the stack: this test runs for every cell of every triangle's box.
  const Vec3f corners[8] = {{boxMin.x, boxMin.y, boxMin.z}, {boxMax.x, boxMin.y, boxMin.z},
                            {boxMin.x, boxMax.y, boxMin.z}, {boxMax.x, boxMax.y, boxMin.z},
                            {boxMin.x, boxMin.y, boxMax.z}, {boxMax.x, boxMin.y, boxMax.z},
                            {boxMin.x, boxMax.y, boxMax.z}, {boxMax.x, boxMax.y, boxMax.z}};
  const float plane = glm::dot(normal, points[0]);
  ProjectionRange(corners, 8, normal, bMin, bMax);
  if (plane > bMax || plane < bMin) return false;
  const Vec3f edges[3] = {points[0] - points[1], points[1] - points[2], points[2] - points[0]};
  for (const Vec3f& edge : edges)
    for (int a = 0; a < 3; ++a) {
      Vec3f boxAxis(0.f);
      boxAxis[a] = 1.f;
      const Vec3f axis = glm::cross(edge, boxAxis);
      ProjectionRange(corners, 8, axis, bMin, bMax);
      ProjectionRange(points, count, axis, tMin, tMax);
      if (bMax < tMin || tMax < bMin) return false;
    }
  return true;
}

}  // namespace

bool VoxelManager::IsIntersecting(const Vec3f& boxMin, const Vec3f& boxMax, const std::vector<Vec3f>& points,
                                  const Vec3f& normal) {
  return TriangleOverlapsBox(boxMin, boxMax, points.data(), points.size(), normal);
}

void VoxelManager::ComputeTriangleNormal(const uint32_t corners[3], const std::vector<Vec4f>& positions,
                                         const std::vector<uint32_t>& vertexIndices, Vec3f& normal) {
  Vec3f p[3];
  for (int i = 0; i < 3; ++i) {
    const uint32_t corner = corners[i];
    const uint32_t vertex = corner < vertexIndices.size() ? vertexIndices[corner] : 0xFFFFFFFFu;
    p[i] = vertex < positions.size() ? Vec3f(positions[vertex]) : Vec3f(0.f);
  }
  normal = glm::normalize(glm::cross(p[1] - p[0], p[2] - p[0]));
}

void VoxelManager::SetPolygoneState(DirectionRecord& record, char axis, bool increasing,
                                    Voxel::PolygonState state) {
  const int shift = AxisShift(axis, increasing);
  if (shift < 0) return;
  record = static_cast<DirectionRecord>((record & ~(3u << shift)) |
                                        ((static_cast<unsigned>(state) & 3u) << shift));
}

Voxel::PolygonState VoxelManager::GetPolygoneState(const DirectionRecord& record, char axis,
                                                   bool increasing) {
  const int shift = AxisShift(axis, increasing);
  if (shift < 0) return Voxel::PolygonNone;
  return static_cast<Voxel::PolygonState>((record >> shift) & 3u);
}

namespace {

// Merges a triangle's facing into one field of a direction record (see
// SetVoxelPolygonStateFromPolygonNormal): the field only grows, 0 to 1 (enters) to 2 (leaves), so
// the triangles of a cell may merge in any order.
void MergeFacing(VoxelManager::DirectionRecord& record, char axis, bool increasing, const Vec3f& normal) {
  Vec3f reference(0.f);
  reference[axis == 'x' ? 0 : axis == 'y' ? 1 : 2] = increasing ? -1.f : 1.f;
  const Voxel::PolygonState current = VoxelManager::GetPolygoneState(record, axis, increasing);
  // A dot product that is not a number fails the test: the triangle counts as leaving.
  const bool enters = current <= Voxel::PolygonEnter && glm::dot(reference, normal) >= 0.f;
  VoxelManager::SetPolygoneState(record, axis, increasing, enters ? Voxel::PolygonEnter : Voxel::PolygonLeave);
}

// One step of a scan pass on a cell's state (UpdateVoxel's rule), with the previous cell's state
// and record.
template <class State, class PreviousState>
void ScanStep(State& state, VoxelManager::DirectionRecord record, PreviousState& previous,
              VoxelManager::DirectionRecord& previousRecord, char axis, bool increasing, bool& inside) {
  if (state == Voxel::Useless && (inside || previous == Voxel::Surface)) {
    if (VoxelManager::GetPolygoneState(previousRecord, axis, increasing) == Voxel::PolygonLeave) {
      inside = false;
    } else {
      state = Voxel::Interior;
      inside = true;
    }
  }
  previous = state;
  previousRecord = record;
}

// CleanVoxelFill on the `count` cells of a pass, stateOf(i) giving the state of the i-th visited.
template <class StateOf>
void CleanFill(size_t count, StateOf stateOf) {
  if (count == 0 || stateOf(count - 1) == Voxel::Useless) return;
  for (size_t i = count; i-- > 0;) {
    auto& state = stateOf(i);
    if (state == Voxel::Surface) break;
    state = Voxel::Useless;
  }
}

}  // namespace

void VoxelManager::SetVoxelPolygonStateFromPolygonNormal(Voxel& /*voxel*/, DirectionRecord& record, char axis,
                                                         bool increasing, Vec3f normal) {
  MergeFacing(record, axis, increasing, normal);
}

void VoxelManager::UpdateVoxel(Voxel& voxel, DirectionRecord& record, Voxel& previous,
                               DirectionRecord& previousRecord, char axis, bool increasing, bool& inside) {
  int32_t previousState = previous.state;
  ScanStep(voxel.state, record, previousState, previousRecord, axis, increasing, inside);
  previous = voxel;
}

void VoxelManager::CleanVoxelFill(std::vector<Voxel*>& list) {
  CleanFill(list.size(), [&list](size_t i) -> int32_t& { return list[i]->state; });
}

void VoxelManager::ClearVoxelArrayArrayArray() {
  _states.Release();
  _cells.Release();
}

const VoxelArray<Voxel>& VoxelManager::Cells() const {
  if (_cells.empty() && !_states.empty()) {
    _cells.Resize(_states.size());
    skinning::WorkTeam team(skinning::WorkersFor(_countX));
    team.Run(_countX, 1, [this](size_t begin, size_t end, unsigned) {
      for (uint32_t x = static_cast<uint32_t>(begin); x < end; ++x)
        for (uint32_t y = 0; y < _countY; ++y)
          for (uint32_t z = 0; z < _countZ; ++z) {
            const size_t at = Index(x, y, z);
            new (&_cells[at]) Voxel{static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(z),
                                    static_cast<int32_t>(_states[at])};
          }
    });
  }
  return _cells;
}

void VoxelManager::ScanLine(size_t first, size_t stride, uint32_t count, char axis,
                            const VoxelArray<DirectionRecord>& records) {
  for (int direction = 0; direction < 2; ++direction) {
    const bool increasing = direction == 0;
    auto place = [&](size_t i) { return increasing ? first + stride * i : first + stride * (count - 1 - i); };
    uint8_t previous = _states[place(0)];
    DirectionRecord previousRecord = records[place(0)];
    bool inside = false;
    for (uint32_t i = 0; i < count; ++i) {
      const size_t at = place(i);
      ScanStep(_states[at], records[at], previous, previousRecord, axis, increasing, inside);
    }
    CleanFill(count, [&](size_t i) -> uint8_t& { return _states[place(i)]; });
  }
}

void VoxelManager::ComputeVoxels(const CMesh& mesh, float progressEnd, uint32_t& countX, uint32_t& countY,
                                 uint32_t& countZ, std::vector<Vec4f>& vertices, int32_t resolution,
                                 const std::vector<Vec4f>* sizeVertices,
                                 const std::vector<CPolygon>* polygons) {
  if (resolution <= 0) resolution = PreferredResolution();
  CMesh& readable = const_cast<CMesh&>(mesh);
  readable.DoUpdateMemberValue(CMesh::__VertexArray);
  if (&vertices != &mesh.GetVertexArray()) vertices = mesh.GetVertexArray();
  const std::vector<Vec4f>& sizing = sizeVertices ? *sizeVertices : vertices;
  if (sizing.empty()) {
    ClearVoxelArrayArrayArray();
    _countX = _countY = _countZ = countX = countY = countZ = 0;
    Progress(progressEnd);
    return;
  }
  float ox = 0.f, oy = 0.f, oz = 0.f;
  ComputeVoxelSize(sizing, static_cast<uint32_t>(resolution), ox, oy, oz, countX, countY, countZ, _length);
  const size_t total = static_cast<size_t>(countX) * countY * countZ;
  // The work is shared by the binding's threads in ways that give the same grid as one thread:
  // cells and records are written per x slab, a cell's marks merge by a maximum (any order gives
  // the same), and the lines of one scan pass touch disjoint cells.
  skinning::WorkTeam team(skinning::WorkersFor(countX));
  _cells.Release();
  _states.Resize(total);
  VoxelArray<DirectionRecord> records;
  records.Resize(total);
  const size_t slabCells = static_cast<size_t>(countY) * countZ;
  team.Run(countX, 1, [&](size_t begin, size_t end, unsigned) {
    for (size_t at = begin * slabCells; at < end * slabCells; ++at) {
      new (&_states[at]) uint8_t(Voxel::Useless);
      new (&records[at]) DirectionRecord(0);
    }
  });

  readable.DoUpdateMemberValue(CMesh::__VertexIArray);
  if (!polygons) {
    readable.DoUpdateMemberValue(CMesh::__PolygonArray);
    polygons = &mesh.GetPolygonArray();
  }
  const std::vector<uint32_t>& vertexIArray = mesh.GetVertexIArray();
  const Vec3f origin = GetOrigin();
  const uint32_t counts[3] = {countX, countY, countZ};
  // The triangles (fans of the polygons, in order) with their normals and cell ranges; corners and
  // boxes are read again from the vertices where cells are marked (less memory to fill here).
  struct Triangle {
    uint32_t vertex[3];
    Vec3f normal;
    uint32_t first[3], last[3];
  };
  const size_t polygonCount = polygons->size();
  size_t fans = 0;
  for (const CPolygon& polygon : *polygons) fans += polygon.IndexArray.size() > 2 ? polygon.IndexArray.size() - 2 : 0;
  std::vector<Triangle> triangles;
  triangles.reserve(fans);
  auto cornersOf = [&vertices](const Triangle& triangle, Vec3f points[3], Vec3f& low, Vec3f& high) {
    for (int i = 0; i < 3; ++i) points[i] = Vec3f(vertices[triangle.vertex[i]]);
    low = glm::min(points[0], glm::min(points[1], points[2]));
    high = glm::max(points[0], glm::max(points[1], points[2]));
  };
  for (size_t p = 0; p < polygonCount; ++p) {
    const std::vector<uint32_t>& corners = (*polygons)[p].IndexArray;
    for (size_t k = 2; k < corners.size(); ++k) {
      const uint32_t fan[3] = {corners[0], corners[k - 1], corners[k]};
      Triangle triangle;
      bool valid = true;
      for (int i = 0; i < 3; ++i) {
        const uint32_t vertex = fan[i] < vertexIArray.size() ? vertexIArray[fan[i]] : 0xFFFFFFFFu;
        valid = valid && vertex < vertices.size();
        triangle.vertex[i] = vertex;
      }
      if (!valid) continue;  // a corner naming no vertex: nothing to mark
      ComputeTriangleNormal(fan, vertices, vertexIArray, triangle.normal);
      Vec3f points[3], low, high;
      cornersOf(triangle, points, low, high);
      bool inGrid = true;
      for (int a = 0; a < 3; ++a) {
        if (!std::isfinite(low[a]) || !std::isfinite(high[a])) inGrid = false;
        if (!inGrid) break;
        CellRange(low[a], high[a], origin[a], _length, counts[a], triangle.first[a], triangle.last[a]);
        if (triangle.first[a] >= counts[a]) inGrid = false;
      }
      if (inGrid) triangles.push_back(triangle);
    }
    if ((p & 1023) == 0 || p + 1 == polygonCount)
      Progress(progressEnd * 0.125f * (static_cast<float>(p) / static_cast<float>(polygonCount)));
  }
  // Each slab of x cells marks the cells of the triangles that reach it.
  const uint32_t slabWidth = std::max<uint32_t>(1, countX / (8 * team.Size()));
  std::vector<std::vector<uint32_t>> slabs((countX + slabWidth - 1) / slabWidth);
  for (uint32_t t = 0; t < triangles.size(); ++t)
    for (uint32_t slab = triangles[t].first[0] / slabWidth; slab <= triangles[t].last[0] / slabWidth; ++slab)
      slabs[slab].push_back(t);
  std::atomic<size_t> marked{0};
  team.Run(slabs.size(), 1, [&](size_t begin, size_t end, unsigned) {
    for (size_t slab = begin; slab < end; ++slab) {
      const uint32_t slabFirst = static_cast<uint32_t>(slab) * slabWidth;
      const uint32_t slabLast = std::min(slabFirst + slabWidth, countX) - 1;
      for (uint32_t t : slabs[slab]) {
        const Triangle& triangle = triangles[t];
        Vec3f points[3], low, high;
        cornersOf(triangle, points, low, high);
        auto overlaps = [&](int a, uint32_t i) {
          const float cellLow = static_cast<float>(i) * _length + origin[a];
          const float cellHigh = static_cast<float>(i + 1) * _length + origin[a];
          return cellLow <= high[a] && cellHigh >= low[a];
        };
        const uint32_t iFirst = std::max(triangle.first[0], slabFirst);
        const uint32_t iLast = std::min(triangle.last[0], slabLast);
        for (uint32_t i = iFirst; i <= iLast; ++i) {
          if (!overlaps(0, i)) continue;
          for (uint32_t j = triangle.first[1]; j <= triangle.last[1]; ++j) {
            if (!overlaps(1, j)) continue;
            for (uint32_t l = triangle.first[2]; l <= triangle.last[2]; ++l) {
              if (!overlaps(2, l)) continue;
              const Vec3f boxMin =
                  origin + Vec3f(static_cast<float>(i), static_cast<float>(j), static_cast<float>(l)) * _length;
              const Vec3f boxMax = origin + Vec3f(static_cast<float>(i + 1), static_cast<float>(j + 1),
                                                  static_cast<float>(l + 1)) *
                                                _length;
              if (!TriangleOverlapsBox(boxMin, boxMax, points, 3, triangle.normal)) continue;
              const size_t at = Index(i, j, l);
              _states[at] = Voxel::Surface;
              for (char axis : {'x', 'y', 'z'})
                for (bool increasing : {true, false}) MergeFacing(records[at], axis, increasing, triangle.normal);
            }
          }
        }
      }
      const size_t done = ++marked;
      if (team.Size() == 1)
        Progress(progressEnd * (0.125f + 0.125f * static_cast<float>(done) / static_cast<float>(slabs.size())));
    }
  });
  Progress(progressEnd * 0.25f);

  // The scan passes, whole lines on one thread each.
  team.Run(countY, 1, [&](size_t begin, size_t end, unsigned) {
    for (uint32_t y = static_cast<uint32_t>(begin); y < end; ++y)
      for (uint32_t z = 0; z < countZ; ++z) ScanLine(Index(0, y, z), slabCells, countX, 'x', records);
  });
  Progress(progressEnd * 0.5f);
  team.Run(countX, 1, [&](size_t begin, size_t end, unsigned) {
    for (uint32_t x = static_cast<uint32_t>(begin); x < end; ++x)
      for (uint32_t z = 0; z < countZ; ++z) ScanLine(Index(x, 0, z), countZ, countY, 'y', records);
  });
  Progress(progressEnd * 0.75f);
  team.Run(countX, 1, [&](size_t begin, size_t end, unsigned) {
    for (uint32_t x = static_cast<uint32_t>(begin); x < end; ++x)
      for (uint32_t y = 0; y < countY; ++y) ScanLine(Index(x, y, 0), 1, countZ, 'z', records);
  });
  Progress(progressEnd);
}

bool VoxelManager::IsBoneInAABB(const Vec4f& start, const Vec4f& end, const Vec3f& boxMin,
                                const Vec3f& boxMax) {
  if (start.x >= boxMin.x && start.x <= boxMax.x && start.y >= boxMin.y && start.y <= boxMax.y &&
      start.z >= boxMin.z && start.z <= boxMax.z)
    return true;
  const float length = glm::length(end - start);
  Vec4f d = (end - start) / length;
  if (d.x == 0.f && d.y == 0.f && d.z == 0.f && d.w == 0.f) return false;
  float entering = 0.f, leaving = 0.f;
  for (int a = 0; a < 3; ++a) {
    const float component = d[a] == 0.f ? 1e-5f : d[a];
    const float t1 = (boxMin[a] - start[a]) / component;
    const float t2 = (boxMax[a] - start[a]) / component;
    const float low = std::min(t1, t2), high = std::max(t1, t2);
    if (a == 0) {
      entering = std::max(low, -kFloatMax);
      leaving = std::min(high, kFloatMax);
    } else {
      entering = std::max(entering, low);
      leaving = std::min(leaving, high);
    }
    if (entering > leaving || leaving < 0.f) return false;
  }
  return leaving < length;
}

void VoxelManager::SearchSegmentVoxels(const Vec4f& start, const std::vector<Vec4f>& ends,
                                       std::vector<Voxel>& cells) const {
  if (IsEmpty()) return;
  Vec3f low(start), high(start);
  for (const Vec4f& end : ends) {
    low = glm::min(low, Vec3f(end));
    high = glm::max(high, Vec3f(end));
  }
  const Vec3f origin = GetOrigin();
  const uint32_t counts[3] = {_countX, _countY, _countZ};
  uint32_t first[3], last[3];
  for (int a = 0; a < 3; ++a) {
    if (!std::isfinite(low[a]) || !std::isfinite(high[a])) return;
    CellRange(low[a], high[a], origin[a], _length, counts[a], first[a], last[a]);
    if (first[a] >= counts[a]) return;
  }
  for (uint32_t x = first[0]; x <= last[0]; ++x)
    for (uint32_t y = first[1]; y <= last[1]; ++y)
      for (uint32_t z = first[2]; z <= last[2]; ++z) {
        const Vec3f boxMin =
            origin + Vec3f(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)) * _length;
        const Vec3f boxMax =
            origin +
            Vec3f(static_cast<float>(x + 1), static_cast<float>(y + 1), static_cast<float>(z + 1)) * _length;
        for (const Vec4f& end : ends)
          if (IsBoneInAABB(start, end, boxMin, boxMax)) {
            cells.push_back(Voxel{static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(z),
                                  static_cast<int32_t>(_states[Index(x, y, z)])});
            break;
          }
      }
}

void VoxelManager::SearchBoneVoxelArray(const CCharacter& character, const CJoint& joint,
                                        std::vector<Voxel>& cells) {
  const Mat4f global = const_cast<CCharacter&>(character).GetCurrentGTT().matrix;
  const Vec4f start = GlobalPosition(global, joint);
  std::vector<Vec4f> ends;
  for (CDataObject* child : joint.GetChildren())
    if (child->IsKindOf(CJoint::ClassReg()))
      ends.push_back(GlobalPosition(global, *static_cast<CJoint*>(child)));
  if (ends.empty()) {
    CDataObject* parent = joint.GetParent();
    if (parent && parent->IsKindOf(CJoint::ClassReg())) {
      const Vec4f away = start - GlobalPosition(global, *static_cast<CJoint*>(parent));
      const float length = glm::length(away);
      ends.push_back(length > 0.f ? start + 0.1f * (away / length) : start);
    } else {
      ends.push_back(start);
    }
  }
  SearchSegmentVoxels(start, ends, cells);
}

VoxelManager::NearestGrid VoxelManager::NewNearestGrid() const {
  NearestGrid nearest;
  nearest.Resize(_states.size());
  const size_t slab = static_cast<size_t>(_countY) * _countZ;
  skinning::WorkTeam team(skinning::WorkersFor(_countX));
  team.Run(_countX, 1, [&](size_t begin, size_t end, unsigned) {
    for (size_t at = begin * slab; at < end * slab; ++at) new (&nearest[at]) NearestJoint();
  });
  return nearest;
}

namespace {

// A cell waiting in the flood's queue with the distance it had when queued. Grids hold fewer than
// 2^31 cells (their resolution is a signed 32-bit count).
struct Queued {
  uint32_t at;
  float distance;
};

}  // namespace

void VoxelManager::PropagateNearest(const std::vector<std::pair<uint16_t, std::vector<Voxel>>>& bones,
                                    NearestGrid& nearest, float progressStart, float progressRange) {
  if (IsEmpty() || nearest.size() != _states.size()) return;
  static const float kStep[4] = {0.f, 1.f, std::sqrt(2.f), std::sqrt(3.f)};
  // The flood's queue in buckets of whole distances: a step adds at least 1, so no cell of a
  // bucket can shorten another cell of the same bucket, and the cells of a bucket may be settled in
  // any order. Every cell ends with the same distance as when cells are settled one by one in
  // order of distance, without the cost of keeping a heap ordered. The buckets keep their memory
  // from joint to joint. (Sharing a wavefront between threads gives the same grid but costs more
  // processor time than it saves: the wavefronts are a few thousand cells, and the threads write
  // into the same cache lines.)
  std::vector<std::vector<Queued>> buckets;
  size_t lastFilled = 0;
  auto push = [&buckets, &lastFilled](float distance, size_t at) {
    const size_t bucket = static_cast<size_t>(distance);
    if (bucket >= buckets.size()) buckets.resize(bucket + 1);
    buckets[bucket].push_back(Queued{static_cast<uint32_t>(at), distance});
    lastFilled = std::max(lastFilled, bucket);
  };
  const size_t countZ = _countZ, countYZ = static_cast<size_t>(_countY) * _countZ;
  std::vector<Queued> settling;
  int counter = 0;
  for (const auto& bone : bones) {
    // The action worker is brought back to normal priority before each joint.
    QThread* thread = QThread::currentThread();
    const QCoreApplication* application = QCoreApplication::instance();
    if (thread && application && thread != application->thread())
      thread->setPriority(QThread::NormalPriority);
    // Every bone cell of the joint starts at 0 at once; a Dijkstra flood from all of them gives
    // each cell its shortest path from the nearest of them, and a cell is taken from an earlier
    // joint only by a strictly shorter path.
    lastFilled = 0;
    for (const Voxel& seed : bone.second) {
      const size_t at =
          Index(static_cast<uint32_t>(seed.x), static_cast<uint32_t>(seed.y), static_cast<uint32_t>(seed.z));
      nearest[at] = NearestJoint(bone.first, 0.f);
      push(0.f, at);
    }
    for (size_t bucket = 0; bucket <= lastFilled && bucket < buckets.size(); ++bucket) {
      settling.clear();
      settling.swap(buckets[bucket]);
      for (const Queued& item : settling) {
        const size_t at = item.at;
        const NearestJoint here = nearest[at];
        if (here.joint != bone.first || here.distance != item.distance) continue;  // stale entry
        const float base = here.distance;
        const uint32_t cz = static_cast<uint32_t>(at % countZ), cy = static_cast<uint32_t>((at / countZ) % _countY),
                       cx = static_cast<uint32_t>(at / countYZ);
        const uint32_t x0 = cx == 0 ? 0 : cx - 1, x1 = std::min(cx + 1, _countX - 1);
        const uint32_t y0 = cy == 0 ? 0 : cy - 1, y1 = std::min(cy + 1, _countY - 1);
        const uint32_t z0 = cz == 0 ? 0 : cz - 1, z1 = std::min(cz + 1, _countZ - 1);
        for (uint32_t x = x0; x <= x1; ++x)
          for (uint32_t y = y0; y <= y1; ++y) {
            const size_t row = static_cast<size_t>(x) * countYZ + static_cast<size_t>(y) * countZ;
            const int bent = (x != cx) + (y != cy);
            for (uint32_t z = z0; z <= z1; ++z) {
              const size_t next = row + z;
              if (_states[next] == Voxel::Useless) continue;
              const float candidate = kStep[bent + (z != cz)] + base;
              NearestJoint& there = nearest[next];
              if (there.distance > candidate) {
                there = NearestJoint(bone.first, candidate);
                push(candidate, next);
              }
            }
          }
      }
    }
    Progress(progressStart +
             progressRange * (static_cast<float>(counter) / static_cast<float>(bones.size())));
    ++counter;
  }
}

void VoxelManager::ComputeVoxelsNearestJoints(const CCharacter& character, const CMesh& mesh,
                                              std::vector<CJoint*>& joints, NearestGrid& nearest,
                                              float progressStart, float progressRange) {
  const_cast<CMesh&>(mesh).DoUpdateMemberValue(CMesh::__BindPose);
  if (joints.empty()) return;
  FixedShuffle(joints);
  std::vector<std::pair<uint16_t, std::vector<Voxel>>> bones;
  for (CJoint* joint : joints) {
    if (!joint) continue;
    uint32_t index = 0;
    if (!character.GetJointIndex(joint, index)) continue;
    std::vector<Voxel> cells;
    SearchBoneVoxelArray(character, *joint, cells);
    FixedShuffle(cells);
    bones.emplace_back(static_cast<uint16_t>(index), std::move(cells));
  }
  PropagateNearest(bones, nearest, progressStart, progressRange);
}

void VoxelManager::RenderVoxelArrayArrayArray() {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (IsEmpty() || !engine) return;
  CShaderManager* manager = CShaderManager::Get();
  CShaderProgram* program = manager ? manager->GetProgram(QStringLiteral("defaultShaderColor")) : nullptr;
  if (!program) return;
  program->Activate();
  engine->UploadModelViewProjection();
  engine->SetColor(RGBAi{255, 255, 255, 255});
  const Vec3f origin = GetOrigin();
  // Faces as two triangles each (quadrilaterals do not exist in a core profile), corners in the
  // order (a, b, c, d) -> (a, b, c), (a, c, d).
  auto quad = [engine](const Vec3f& a, const Vec3f& b, const Vec3f& c, const Vec3f& d) {
    for (const Vec3f* p : {&a, &b, &c, &a, &c, &d}) engine->AddVertexAndColor(*p);
  };
  size_t batched = 0;
  for (const Voxel& cell : Cells()) {
    if (cell.state != Voxel::Surface) continue;
    const Vec3f p0 = origin + Vec3f(cell.x, cell.y, cell.z) * _length;
    const Vec3f p1 = p0 + Vec3f(_length);
    const float x0 = p0.x, y0 = p0.y, z0 = p0.z, x1 = p1.x, y1 = p1.y, z1 = p1.z;
    quad({x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0});
    quad({x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1});
    quad({x1, y0, z0}, {x0, y0, z0}, {x0, y0, z1}, {x1, y0, z1});
    quad({x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1});
    quad({x0, y0, z0}, {x0, y1, z0}, {x0, y1, z1}, {x0, y0, z1});
    quad({x1, y1, z0}, {x1, y0, z0}, {x1, y0, z1}, {x1, y1, z1});
    if (++batched == 1024) {
      engine->Draw(EPrimitive::Triangles);
      batched = 0;
    }
  }
  if (batched) engine->Draw(EPrimitive::Triangles);
  program->Deactivate();
  engine->SetColor(CRenderEngine::_colorReset);
}
