#pragma once
// The voxel grid of the last voxelised mesh: cubic cells over the mesh's bounding box, each outside
// the mesh (0), on its surface (1, overlapping a triangle) or inside it (2, enclosed by the
// surface), and the geodesic search that gives every inside or surface cell the joint whose bone is
// nearest along paths through such cells. One process-wide instance, replaced by every
// voxelisation; used on the action worker (one action at a time), no lock.

#include "mesh/Polygon.h"
#include "objectmodel/ValueTypes.h"

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

class CCharacter;
class CJoint;
class CMesh;

struct Voxel {
  // Facing of the triangles that mark a cell, per axis and scan direction.
  enum PolygonState : uint8_t {
    PolygonNone = 0,
    PolygonEnter = 1,  // every marking triangle faces against the scan: the scan enters the volume
    PolygonLeave = 2,  // a marking triangle faces along the scan (or has no normal): the scan leaves
  };
  enum State : int32_t { Useless = 0, Surface = 1, Interior = 2 };

  int32_t x = 0, y = 0, z = 0;
  int32_t state = Useless;

  // Cells are the same cell when their indices are.
  bool operator==(const Voxel& other) const { return x == other.x && y == other.y && z == other.z; }
};

// A flat array of plain values as large as a voxel grid (tens of millions of cells). Resize leaves
// the values unwritten, so that several threads can write them first: the kernel then provides
// and clears the fresh pages on all of them instead of on one thread, which dominates filling a new
// grid. The memory is kept when a later Resize fits in it.
template <class T>
class VoxelArray {
  static_assert(std::is_trivially_copyable<T>::value && std::is_trivially_destructible<T>::value,
                "cells are plain values");

 public:
  VoxelArray() = default;
  VoxelArray(const VoxelArray& other) { *this = other; }
  VoxelArray& operator=(const VoxelArray& other) {
    if (this != &other) {
      Resize(other._size);
      for (size_t i = 0; i < _size; ++i) new (_data + i) T(other._data[i]);
    }
    return *this;
  }
  VoxelArray(VoxelArray&& other) noexcept { Swap(other); }
  VoxelArray& operator=(VoxelArray&& other) noexcept {
    VoxelArray gone;
    gone.Swap(other);
    Swap(gone);
    return *this;
  }
  ~VoxelArray() { std::free(_data); }

  bool empty() const { return _size == 0; }
  size_t size() const { return _size; }
  T* data() { return _data; }
  const T* data() const { return _data; }
  T& operator[](size_t i) { return _data[i]; }
  const T& operator[](size_t i) const { return _data[i]; }
  T* begin() { return _data; }
  T* end() { return _data + _size; }
  const T* begin() const { return _data; }
  const T* end() const { return _data + _size; }
  bool operator==(const VoxelArray& other) const {
    if (_size != other._size) return false;
    for (size_t i = 0; i < _size; ++i)
      if (!(_data[i] == other._data[i])) return false;
    return true;
  }

  // Room for `count` values, unwritten: each must be written (placement new) before it is read.
  void Resize(size_t count);
  // Frees the memory.
  void Release() {
    std::free(_data);
    _data = nullptr;
    _size = _capacity = 0;
  }

 private:
  void Swap(VoxelArray& other) noexcept {
    std::swap(_data, other._data);
    std::swap(_size, other._size);
    std::swap(_capacity, other._capacity);
  }

  T* _data = nullptr;
  size_t _size = 0, _capacity = 0;
};

// The nearest joint of one cell: its JointArray index and the path length in cells (0xFFFF and the
// largest float: no joint reached the cell).
struct NearestJoint {
  uint16_t joint = 0xFFFF;
  float distance = std::numeric_limits<float>::max();

  NearestJoint() = default;
  NearestJoint(uint16_t jointIndex, float length) : joint(jointIndex), distance(length) {}
  bool operator==(const NearestJoint& other) const {
    return joint == other.joint && distance == other.distance;
  }
};

class VoxelManager {
 public:
  // Twelve bits (in two bytes, kept only while voxelising): x increasing, x decreasing, y
  // increasing, y decreasing, z increasing, z decreasing, two bits each.
  using DirectionRecord = uint16_t;
  using NearestJoint = ::NearestJoint;
  // Per cell of the grid, at the cell's IndexOf, its nearest joint.
  using NearestGrid = VoxelArray<NearestJoint>;

  static VoxelManager* Get();
  static VoxelManager* GetOrNot();
  static void Release();

  // Voxelises `mesh`: copies its positions into `vertices`, sizes the grid for `resolution` cells
  // (0: the "VoxelAccuracy" preference: 7, 15 or 30 million) over `sizeVertices` when given (else
  // the positions), marks the cells the triangles overlap and fills the enclosed ones by scan
  // passes along X, Y and Z. Progress runs up to `progressEnd` percent. `polygons` replaces the
  // mesh's polygon list (indexing its corner list). A mesh without vertices leaves an empty grid
  // with no cells. The work is shared by the binding's threads (CActionBindSkinEx::ThreadCount);
  // the grid does not depend on their number.
  void ComputeVoxels(const CMesh& mesh, float progressEnd, uint32_t& countX, uint32_t& countY,
                     uint32_t& countZ, std::vector<Vec4f>& vertices, int32_t resolution,
                     const std::vector<Vec4f>* sizeVertices = nullptr,
                     const std::vector<CPolygon>* polygons = nullptr);
  // The grid over `vertices` for about `resolution` cells: origin (the minimum corner lowered by
  // 1e-5), cell length and counts, also kept by the manager. The cell is first sized by the cube
  // root of the box's volume over the resolution and then grown until the product of the counts
  // does not exceed the resolution, so a flat or thin box cannot ask for more cells than that.
  void ComputeVoxelSize(const std::vector<Vec4f>& vertices, uint32_t resolution, float& originX,
                        float& originY, float& originZ, uint32_t& countX, uint32_t& countY, uint32_t& countZ,
                        float& length);

  // The resolution that the "VoxelAccuracy" preference asks for: 15 million for balanced (1), 30
  // million for accurate (2), 7 million for rough (0) and any other stored value.
  static int32_t PreferredResolution();

  // Exact overlap of a triangle and an axis-aligned box (separating axes; touching overlaps).
  static bool IsIntersecting(const Vec3f& boxMin, const Vec3f& boxMax, const std::vector<Vec3f>& points,
                             const Vec3f& normal);
  static void GetMinAndMaxProjectionOnAxis(const std::vector<Vec3f>& points, const Vec3f& axis, float& min,
                                           float& max);
  static void ComputeTriangleNormal(const uint32_t corners[3], const std::vector<Vec4f>& positions,
                                    const std::vector<uint32_t>& vertexIndices, Vec3f& normal);
  static void SetPolygoneState(DirectionRecord& record, char axis, bool increasing,
                               Voxel::PolygonState state);
  static Voxel::PolygonState GetPolygoneState(const DirectionRecord& record, char axis, bool increasing);
  static void SetVoxelPolygonStateFromPolygonNormal(Voxel& voxel, DirectionRecord& record, char axis,
                                                    bool increasing, Vec3f normal);
  // One step of a scan pass (see the source).
  static void UpdateVoxel(Voxel& voxel, DirectionRecord& record, Voxel& previous,
                          DirectionRecord& previousRecord, char axis, bool increasing, bool& inside);
  // Undoes a fill that ran to the end of its line: from the last visited cell back to the last
  // surface cell.
  static void CleanVoxelFill(std::vector<Voxel*>& list);
  void ClearVoxelArrayArrayArray();

  float GetLength() const { return _length; }
  uint32_t GetNbVoxelX() const { return _countX; }
  uint32_t GetNbVoxelY() const { return _countY; }
  uint32_t GetNbVoxelZ() const { return _countZ; }
  Vec3f GetOrigin() const { return Vec3f(_originX, _originY, _originZ); }
  bool IsEmpty() const { return _states.empty(); }
  // The cell (x, y, z); the indices must lie in the grid.
  const Voxel& At(uint32_t x, uint32_t y, uint32_t z) const { return Cells()[Index(x, y, z)]; }
  // The place of a cell of the grid in storage order (x, then y, then z): its entry in a
  // NearestGrid.
  size_t IndexOf(const Voxel& cell) const {
    return Index(static_cast<uint32_t>(cell.x), static_cast<uint32_t>(cell.y), static_cast<uint32_t>(cell.z));
  }
  // The storage place of the cell holding `position` (see GetVoxelFromPosition); the grid must not
  // be empty.
  size_t IndexOfPosition(Vec3f position, bool clamp) const;

  // Whether the bone from `start` to `end` passes through the closed box (see the source).
  static bool IsBoneInAABB(const Vec4f& start, const Vec4f& end, const Vec3f& boxMin, const Vec3f& boxMax);
  // Appends, in grid order, every cell the joint's bone (to each joint child, or a short stub
  // continuing its parent's direction) passes through, bind pose in scene space. Only the cells of
  // the bone's bounding box are tested.
  void SearchBoneVoxelArray(const CCharacter& character, const CJoint& joint, std::vector<Voxel>& cells);
  // The cells of the bone from `start` to each end point (the geometry of SearchBoneVoxelArray).
  void SearchSegmentVoxels(const Vec4f& start, const std::vector<Vec4f>& ends,
                           std::vector<Voxel>& cells) const;
  // A nearest-joint grid for the current grid, every cell at (0xFFFF, the largest float).
  NearestGrid NewNearestGrid() const;
  // Geodesic nearest joints: every non-useless cell reachable from a bone through non-useless cells
  // gets the joint with the shortest path (steps 1, sqrt 2, sqrt 3 in cell units) and its length;
  // ties go to the joint processed first in a fixed-seed shuffle of `joints`. `nearest` has one
  // entry per cell and holds the caller's initial values.
  void ComputeVoxelsNearestJoints(const CCharacter& character, const CMesh& mesh,
                                  std::vector<CJoint*>& joints, NearestGrid& nearest, float progressStart,
                                  float progressRange);
  // The same search from given bone cells per joint index (in processing order).
  void PropagateNearest(const std::vector<std::pair<uint16_t, std::vector<Voxel>>>& bones,
                        NearestGrid& nearest, float progressStart, float progressRange);
  // ---- Queries of the current grid (VoxelQueries.cpp); read-only ----
  using VoxelSet = std::unordered_set<const Voxel*>;
  using VoxelList = std::vector<const Voxel*>;

  // The cell (x, y, z); the indices must lie in the grid.
  const Voxel* GetVoxel(int32_t x, int32_t y, int32_t z) const;
  // The cell holding `position`; with `clamp` each coordinate is first clamped into the grid's
  // box (up to the last cell's lower corner), without it the position must lie in the grid.
  const Voxel* GetVoxelFromPosition(Vec3f position, bool clamp) const;
  Vec3f GetApproximatePosition(const Voxel* cell) const;
  float GetEuclideanDistanceToPosition(const Voxel* cell, const Vec3f& position) const;
  // The non-useless cells connected to `center` through cells inside the radius (and, with a
  // direction, through forward steps): all within radius + half a cell, or with `shellOnly` only
  // those between radius - half a cell and radius + half a cell. `result` is not emptied first.
  void GetNonUselessVoxelsInRadius(VoxelSet& result, const Voxel* center, float radius, bool shellOnly,
                                   bool useDirection, const Vec3f* direction) const;
  // The slab of non-useless cells cut by the plane through `center`'s centre, connected to it.
  void GetNonUselessVoxelsApproximationIntersectionPlane(VoxelSet& result, const Voxel* center,
                                                         const Vec3f& normal) const;
  void GetNonUselessVoxelsApproximationIntersectionPlane(VoxelSet& result, const Vec3f& point,
                                                         const Vec3f& normal) const;
  // The unbroken run of cells along `axis` through `start` whose centres lie strictly between
  // start's centre - before and + after (non-useless ones only with `nonUselessOnly`).
  void GetVoxelsInLine(VoxelSet& result, const Voxel* start, char axis, float before, float after,
                       bool nonUselessOnly) const;
  const Voxel* GetClosestNonUselessVoxelInLine(const Voxel& start, char axis) const;
  // The non-useless cell at the smallest cell-step distance, first in x, y, z order; `start` when
  // there is none (or when it is non-useless itself).
  const Voxel* GetClosestNonUselessVoxelInSphere(const Voxel& start) const;
  void GetLocalMaximumsVoxelsInADirection(const Voxel* start, const Vec3f& direction,
                                          VoxelList& maxima) const;
  void GetLocalMaximumsInADirection(const Voxel* start, const Vec3f& direction,
                                    std::vector<Vec3f>& positions) const;
  void GetLocalMaximumInADirection(const Voxel* start, const Vec3f& direction, Vec3f& position) const;
  const Voxel* GetClosestVoxelToPositionInRadius(const Vec3f& searchCenter, const Vec3f& target,
                                                 float radius) const;
  const Voxel* GetClosestOrFurthestVoxelToPosition(const VoxelList& cells, const Vec3f& position,
                                                   bool closest) const;
  void GetVoxelsIntersectionWithSphereInDirection(VoxelSet& result, const Vec3f& from, const Vec3f& to,
                                                  float radius) const;
  // Mean centre (of interior cells only with `interiorOnly`); not a number without any cell.
  Vec3f GetMeanPositionFromVoxels(const VoxelSet& cells, bool interiorOnly) const;
  // Drops from `cells` every cell that a non-useless cell within `radius` around it outdoes in
  // distance from `position`.
  void KeepFarthestFromVoxelsInRadiusFromPosition(VoxelList& cells, float radius,
                                                  const Vec3f& position) const;

  // Draws every surface cell as a white box (two triangles per face) with the engine's matrices.
  void RenderVoxelArrayArrayArray();

 private:
  VoxelManager() = default;
  size_t Index(uint32_t x, uint32_t y, uint32_t z) const {
    return (static_cast<size_t>(x) * _countY + y) * _countZ + z;
  }
  void ScanLine(size_t first, size_t stride, uint32_t count, char axis,
                const VoxelArray<DirectionRecord>& records);
  // The cells, made from the states on the first query that needs them (the binding never does).
  const VoxelArray<Voxel>& Cells() const;

  static VoxelManager* _Instance;
  // The grid: each cell's state at Index(x, y, z), one byte each, and the cells themselves (their
  // indices and state) for the queries that hold cells, made when first asked for; their addresses
  // stay valid until the next grid.
  VoxelArray<uint8_t> _states;
  mutable VoxelArray<Voxel> _cells;
  float _length = 0.f;
  float _originX = 0.f, _originY = 0.f, _originZ = 0.f;
  uint32_t _countX = 0, _countY = 0, _countZ = 0;
};
