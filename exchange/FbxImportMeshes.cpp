// Meshes and their blendshapes on an FBX import.
#include "exchange/FBXImportCallback.h"
#include "exchange/FbxImportMath.h"

#include "blendshapes/Blendshape.h"
#include "blendshapes/BlendshapeChannel.h"
#include "blendshapes/BlendshapeController.h"
#include "blendshapes/BlendshapeInfoBlendshape.h"
#include "mesh/Edge.h"
#include "mesh/LargeArrays.h"
#include "mesh/Mesh.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "scene/Character.h"
#include "scene/Material.h"
#include "scene/Object3DHiddenInTree.h"

#include <QFileInfo>

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

namespace {

Vec3f V3(const Vector4& v) {
  return Vec3f(v.x, v.y, v.z);
}

// Releases an array that the library allocated with array new.
template <class T>
struct ArrayOwner {
  T* data = nullptr;
  ~ArrayOwner() { Release(); }
  void Release() {
    delete[] data;
    data = nullptr;
  }
};

// From this many polygons on, a mesh's arrays are read and built by several threads.
constexpr int kParallelPolygons = 1 << 16;
// The threads that build a large mesh's polygons.
constexpr size_t kBuildThreads = 4;

// Runs the jobs, each once, and returns when all have finished: side by side when `parallel` (the
// first on the calling thread, the others on threads of their own), else one after the other. The
// jobs must touch only data no other job touches. The first exception a job threw is thrown again
// once all have finished.
void RunSideBySide(const std::vector<std::function<void()>>& jobs, bool parallel) {
  std::vector<std::exception_ptr> errors(jobs.size());
  auto run = [&](size_t i) {
    try {
      jobs[i]();
    } catch (...) {
      errors[i] = std::current_exception();
    }
  };
  std::vector<std::thread> threads;
  for (size_t i = 1; i < jobs.size(); ++i) {
    try {
      if (parallel) {
        threads.emplace_back(run, i);
        continue;
      }
    } catch (const std::system_error&) {
      // No thread to be had: the job runs here.
    }
    run(i);
  }
  if (!jobs.empty()) run(0);
  for (std::thread& thread : threads) thread.join();
  for (const std::exception_ptr& error : errors)
    if (error) std::rethrow_exception(error);
}

// Every layer of one kind that maps by corner, as the library gives them: the values converted and
// merged, the indices of every corner of each layer (filled by the library itself: a large mesh's
// lists are megabytes, not copied).
template <class V>
struct ByCornerLayers {
  bool read = false;
  unsigned layers = 0;
  unsigned long indexCount = 0;  // the library's count of `indices`
  ArrayOwner<const char*> names;  // the layers' names (UVs)
  std::vector<V> values;
  std::vector<uint32_t> indices;

  // Takes the library's `count` values through `convert`, then merges equal values. The
  // library's array is released first: the merge's own arrays can then reuse its memory instead
  // of fresh pages.
  template <class S, class Convert>
  void Take(ArrayOwner<S>& from, size_t count, Convert convert) {
    largearrays::ReserveFresh(values, count);
    for (size_t i = 0; i < count; ++i) values.push_back(convert(from.data[i]));
    from.Release();
    MergeEqualValues(values, indices);
  }
};

}  // namespace

void* CFBXImportCallback::AddMesh(void* parent, const QString& name, void* handle, Vector4 t, Vector4 r,
                                  Vector4 s, int noScaleInheritance) {
  const FBXMeshImportTable& table = *_queries->mesh;
  CMesh* mesh = CMesh::Create_();
  if (noScaleInheritance == 1)
    SetMemberValue(
        mesh, CObject3D::__Flags,
        (mesh->GetFlags() & ~uint32_t(CObject3D::FlagCompensateScale | CObject3D::FlagCompensateScaleToo)) |
            uint32_t(CObject3D::FlagCompensateScale));
  SetMemberValue(mesh, CObject3D::__LTM, fbximport::ComposeLocalMatrix(V3(t), V3(r), V3(s)));

  // Materials, then control points and polygons. The geometry is written before the mesh enters
  // the scene, so that no view or cache follows the half-built arrays.
  const int materialCount = std::max(0, table.GetMaterialCount(handle));
  {
    CRefArrayAccessor<CMaterial> materials(mesh, CMesh::__MaterialArray);
    for (int i = 0; i < materialCount; ++i) {
      const auto found = _materials.find(table.GetMaterial(handle, static_cast<unsigned>(i)));
      if (found != _materials.end())
        materials.Insert(static_cast<uint32_t>(materials.Array().GetCount()), found->second);
    }
  }
  const uint32_t meshMaterials = static_cast<uint32_t>(mesh->GetMaterialArray().GetCount());

  // Layers that map by corner are read as the file keeps them and merged at once, as
  // OptimizeMeshes would merge them: the values that the file shares through an index array are
  // converted and compared once instead of once per corner. Normals are read so only without
  // blendshapes, whose normal offsets follow the unmerged normals. On a large mesh they are read
  // while the polygons are built.
  ByCornerLayers<Vec4f> normalsByCorner;
  ByCornerLayers<Vec2f> uvsByCorner;
  // Asked here: the jobs below call only the library's mesh readers, which change nothing.
  const bool normalsByCornerWanted = table.ImportNormalsByCorner && _queries->blendshapeCount(handle) <= 0;
  auto readNormalsByCorner = [&] {
    if (!normalsByCornerWanted) return;
    ArrayOwner<Vector4> values;
    unsigned long valueCount = 0;
    normalsByCorner.read = table.ImportNormalsByCorner(handle, values.data, valueCount, normalsByCorner.indices,
                                                       normalsByCorner.indexCount);
    if (normalsByCorner.read)
      normalsByCorner.Take(values, valueCount, [](const Vector4& n) { return Vec4f(V3(n), 0.f); });
  };
  auto readUVsByCorner = [&] {
    if (!table.ImportUVsByCorner) return;
    ArrayOwner<Vector2> values;
    unsigned long valueCount = 0;
    uvsByCorner.read = table.ImportUVsByCorner(handle, uvsByCorner.layers, uvsByCorner.names.data, values.data,
                                               valueCount, uvsByCorner.indices, uvsByCorner.indexCount);
    if (uvsByCorner.read)
      uvsByCorner.Take(values, valueCount, [](const Vector2& uv) { return Vec2f(uv.x, uv.y); });
  };

  const int vertexCount = std::max(0, table.GetVertexSize(handle));
  // The large arrays below are taken in fresh memory on huge pages (mesh/LargeArrays.h).
  std::vector<Vec4f> vertices;
  std::vector<CPolygon> polygons;
  std::vector<uint32_t> corners;
  size_t badCorners = 0;
  const int tablePolygonCount = std::max(0, table.GetPolygonCount(handle));
  // The polygons come in one call: a large mesh has millions of corners.
  auto readPolygons = [&](bool parallel) {
    ArrayOwner<int> sizes, polygonMaterials;
    unsigned long polygonCount = 0, fileCornerCount = 0;
    // The control points, the library's polygons and the room for the mesh's polygons are taken
    // side by side: each first writes megabytes of fresh memory, whose faults cost more than the
    // writes themselves.
    std::vector<CPolygon> room;
    RunSideBySide({[&] {
                     // The library fills the mesh's corner list itself; corners naming no control point are
                     // mended below.
                     if (!table.ImportPolygons(handle, sizes.data, corners, polygonMaterials.data,
                                               polygonCount, fileCornerCount) ||
                         fileCornerCount != corners.size()) {
                       polygonCount = fileCornerCount = 0;
                       corners.clear();
                     }
                   },
                   [&] { room = largearrays::Filled(static_cast<size_t>(tablePolygonCount), CPolygon()); },
                   [&] {
                     largearrays::ReserveFresh(vertices, static_cast<size_t>(vertexCount));
                     for (int i = 0; i < vertexCount; ++i)
                       vertices.emplace_back(V3(table.GetVertex(handle, static_cast<unsigned>(i))), 1.f);
                   }},
                  parallel);
    // A table whose polygon reading failed, or disagrees with its count, gives what it read.
    if (room.size() != polygonCount) room = largearrays::Filled(polygonCount, CPolygon());
    polygons = std::move(room);
    // Polygons [begin, end), whose corners start at corner `first`; answers how many corners name
    // no control point (they are set to the first one).
    auto build = [&](size_t begin, size_t end, size_t first) {
      size_t bad = 0, c = first;
      for (size_t p = begin; p < end; ++p) {
        CPolygon& polygon = polygons[p];
        polygon.IndexArray.resize(static_cast<size_t>(sizes.data[p]));
        for (uint32_t& index : polygon.IndexArray) {
          index = static_cast<uint32_t>(c);
          if (corners[c] >= static_cast<uint32_t>(vertexCount)) {
            corners[c] = 0u;
            ++bad;
          }
          ++c;
        }
        const int material = polygonMaterials.data[p];
        polygon.MatIndex =
            static_cast<uint32_t>(material) < meshMaterials ? static_cast<uint32_t>(material) : 0u;
      }
      return bad;
    };
    // Each polygon's corners are a list of their own: a million polygons are a million small
    // allocations, each first writing fresh memory in small pages, whose faults cost far more than
    // the writes and are taken side by side by threads. The threads take a share of the polygons
    // each, starting at their first corner.
    const size_t shares = parallel ? kBuildThreads : 1;
    std::vector<size_t> firstPolygon(shares + 1, polygonCount), firstCorner(shares, 0);
    for (size_t k = 0, p = 0, c = 0; k < shares; ++k) {
      for (const size_t begin = polygonCount / shares * k; p < begin; ++p)
        c += static_cast<size_t>(sizes.data[p]);
      firstPolygon[k] = p;
      firstCorner[k] = c;
    }
    std::vector<size_t> bad(shares, 0);
    std::vector<std::function<void()>> jobs;
    for (size_t k = 0; k < shares; ++k)
      jobs.push_back([&, k] { bad[k] = build(firstPolygon[k], firstPolygon[k + 1], firstCorner[k]); });
    RunSideBySide(jobs, parallel);
    for (size_t b : bad) badCorners += b;
  };
  const bool parallel = tablePolygonCount >= kParallelPolygons;
  RunSideBySide({[&] { readPolygons(parallel); }, readNormalsByCorner, readUVsByCorner}, parallel);

  if (badCorners)
    Warn(QStringLiteral("Mesh %1: %2 polygon corners name no control point and were set to the first one.")
             .arg(name)
             .arg(badCorners));
  const size_t cornerCount = corners.size();
  // The corners of each control point, made once for every layer stored per control point.
  std::vector<std::vector<uint32_t>> cornerLists;
  auto lists = [&]() -> const std::vector<std::vector<uint32_t>>& {
    if (cornerLists.empty() && !vertices.empty())
      cornerLists = fbximport::BuildCornerLists(corners, vertices.size());
    return cornerLists;
  };
  size_t skipped = 0;

  // Normals (w 0) and colours, per corner.
  bool normalsRead = false;
  if (normalsByCorner.read && normalsByCorner.indices.size() == cornerCount) {
    SetMemberValue(mesh, CMesh::__NormalLayersCount, 1u);
    SetMemberValue(mesh, CMesh::__NormalArray, std::move(normalsByCorner.values));
    SetMemberValue(mesh, CMesh::__NormalIArray, std::move(normalsByCorner.indices));
    normalsRead = true;
  }
  if (!normalsRead) {
    unsigned layers = 0;
    unsigned long count = 0;
    ArrayOwner<Vector4> values;
    ArrayOwner<unsigned> indices;
    const int code = table.ImportNormals(handle, layers, values.data, count, indices.data);
    std::vector<Vec4f> outValues;
    std::vector<uint32_t> outIndices;
    skipped += fbximport::ScatterLayer(
        code, layers, cornerCount, values.data, values.data ? count : 0, indices.data,
        code == 2 ? lists() : cornerLists, [](const Vector4& n) { return Vec4f(V3(n), 0.f); }, outValues,
        outIndices);
    SetMemberValue(mesh, CMesh::__NormalLayersCount, uint32_t(layers));
    SetMemberValue(mesh, CMesh::__NormalArray, std::move(outValues));
    SetMemberValue(mesh, CMesh::__NormalIArray, std::move(outIndices));
  }
  {
    unsigned layers = 0;
    unsigned long count = 0;
    ArrayOwner<Vector4> values;
    ArrayOwner<unsigned> indices;
    const int code = table.ImportColors(handle, layers, values.data, count, indices.data);
    std::vector<Vec4f> outValues;
    std::vector<uint32_t> outIndices;
    skipped += fbximport::ScatterLayer(
        code, layers, cornerCount, values.data, values.data ? count : 0, indices.data,
        code == 2 ? lists() : cornerLists, [](const Vector4& c) { return Vec4f(c.x, c.y, c.z, c.w); },
        outValues, outIndices);
    SetMemberValue(mesh, CMesh::__ColorLayersCount, uint32_t(layers));
    SetMemberValue(mesh, CMesh::__ColorArray, std::move(outValues));
    SetMemberValue(mesh, CMesh::__ColorIArray, std::move(outIndices));
  }
  bool uvsRead = false;
  if (uvsByCorner.read && uvsByCorner.indices.size() == cornerCount * uvsByCorner.layers) {
    std::vector<QString> layerNames(uvsByCorner.layers);
    for (unsigned k = 0; k < uvsByCorner.layers; ++k)
      layerNames[k] = uvsByCorner.names.data[k] ? QString::fromUtf8(uvsByCorner.names.data[k]) : QString();
    SetMemberValue(mesh, CMesh::__UVLayersCount, uint32_t(uvsByCorner.layers));
    SetMemberValue(mesh, CMesh::__UVLayersNameArray, std::move(layerNames));
    SetMemberValue(mesh, CMesh::__UVArray, std::move(uvsByCorner.values));
    SetMemberValue(mesh, CMesh::__UVIArray, std::move(uvsByCorner.indices));
    uvsRead = true;
  }
  if (!uvsRead) {
    unsigned layers = 0;
    unsigned long count = 0;
    ArrayOwner<const char*> names;
    ArrayOwner<Vector2> values;
    ArrayOwner<unsigned> indices;
    const int code = table.ImportUVs(handle, layers, names.data, values.data, count, indices.data);
    std::vector<QString> layerNames(layers);
    for (unsigned k = 0; k < layers && names.data; ++k)
      layerNames[k] = names.data[k] ? QString::fromUtf8(names.data[k]) : QString();
    std::vector<Vec2f> outValues;
    std::vector<uint32_t> outIndices;
    skipped += fbximport::ScatterLayer(
        code, layers, cornerCount, values.data, values.data ? count : 0, indices.data,
        code == 2 ? lists() : cornerLists, [](const Vector2& uv) { return Vec2f(uv.x, uv.y); }, outValues,
        outIndices);
    SetMemberValue(mesh, CMesh::__UVLayersCount, uint32_t(layers));
    SetMemberValue(mesh, CMesh::__UVLayersNameArray, std::move(layerNames));
    SetMemberValue(mesh, CMesh::__UVArray, std::move(outValues));
    SetMemberValue(mesh, CMesh::__UVIArray, std::move(outIndices));
  }
  if (skipped)
    Warn(QStringLiteral("Mesh %1: %2 layer values did not fit its corners and were skipped.")
             .arg(name)
             .arg(skipped));

  // The file's tangents and binormals are not read: the mesh has no such layers.
  SetMemberValue(mesh, CMesh::__TangentLayersCount, 0u);
  SetMemberValue(mesh, CMesh::__BinormalLayersCount, 0u);
  SetMemberValue(mesh, CMesh::__VertexArray, std::move(vertices));
  SetMemberValue(mesh, CMesh::__PolygonArray, std::move(polygons));
  SetMemberValue(mesh, CMesh::__VertexIArray, std::move(corners));

  // Smoothing: per-edge values are kept; per-polygon groups become per-edge smoothing.
  {
    unsigned layers = 0;
    unsigned long count = 0;
    ArrayOwner<int> values;
    const int code = table.ImportSmoothings(handle, layers, values.data, count);
    std::vector<int32_t> smoothing(values.data ? values.data : nullptr,
                                   values.data ? values.data + count : nullptr);
    if (code == 1 && layers > 0) {
      std::vector<fbximport::EdgeKey> edges;
      for (const CEdge& edge : mesh->GetEdgeArray()) edges.push_back({edge.Vertex1, edge.Vertex2});
      smoothing = fbximport::SmoothingEdgesFromPolygons(smoothing, layers, mesh->GetPolygonArray(),
                                                        mesh->GetVertexIArray(), edges);
    }
    SetMemberValue(mesh, CMesh::__SmoothingLayersCount, uint32_t(layers));
    SetMemberValue(mesh, CMesh::__SmoothingArray, std::move(smoothing));
  }

  mesh->SetParent(parent ? static_cast<CDataObject*>(static_cast<CObject3D*>(parent)) : _scene);
  // Written after parenting, which would make the name unique: files keep their names.
  SetMemberValue(mesh, CDataObject::__Name, CAtom(name));

  ImportBlendshapes(handle, mesh);
  _meshes[handle] = mesh;
  _handles[mesh] = handle;
  return static_cast<CObject3D*>(mesh);
}

void CFBXImportCallback::ImportBlendshapes(void* handle, CMesh* target) {
  const int count = _queries->blendshapeCount(handle);
  if (count <= 0) return;
  CCharacter* character = target->FindCharacter_Tmp();
  if (!character) {
    character = CCharacter::Create_();
    if (!_firstCharacter) _firstCharacter = character;
    character->SetParent(_scene);
    target->SetParent(character);
    // Named once the mesh is inside it, so that the mesh's own name does not count as taken.
    character->SetName(target->GetName());
  }

  const std::vector<Vec4f>& meshVertices = target->GetVertexArray();
  const std::vector<uint32_t>& cornerVertices = target->GetVertexIArray();
  const std::vector<CPolygon>& polygons = target->GetPolygonArray();
  const std::vector<Vec4f>& storedNormals = target->GetNormalArray();

  // Base normals: face normals of the mesh, averaged over the corners of control points whose
  // stored normals agree (a control point on a hard edge keeps its face normals).
  std::vector<Vec4f> base;
  fbximport::ComputeNormals(meshVertices, cornerVertices, polygons, base);
  std::vector<std::vector<uint32_t>> lists(meshVertices.size());
  for (size_t c = 0; c < base.size() && c < cornerVertices.size(); ++c)
    if (cornerVertices[c] < lists.size()) lists[cornerVertices[c]].push_back(static_cast<uint32_t>(c));
  std::vector<bool> smooth(meshVertices.size(), true);
  if (!storedNormals.empty()) {
    for (size_t v = 0; v < lists.size(); ++v) {
      if (lists[v].size() < 2) continue;
      for (uint32_t c : lists[v]) {
        const uint32_t first = lists[v][0];
        if (c >= storedNormals.size() || first >= storedNormals.size() ||
            !(storedNormals[c] == storedNormals[first]) || std::isnan(storedNormals[c].x) ||
            std::isnan(storedNormals[c].y) || std::isnan(storedNormals[c].z) ||
            std::isnan(storedNormals[c].w)) {
          smooth[v] = false;
          break;
        }
      }
    }
    fbximport::AverageNormals(lists, smooth, base);
  }

  CDataObject* holder = target->GetBlendshapesDummy();
  CDataObject* controllerFolder = character->GetBlendshapeControllersDummy();
  std::map<void*, CBlendshape*> shapes;
  std::vector<CBlendshape*> appended;
  for (int d = 0; d < count; ++d) {
    QString deformerName;
    void* deformer = _queries->blendshape(handle, static_cast<unsigned>(d), deformerName);
    if (!deformer) continue;
    const int channels = _queries->channelCount(deformer);
    for (int i = 0; i < channels; ++i) {
      QString channelName;
      void* channelHandle = _queries->channel(deformer, static_cast<unsigned>(i), channelName);
      if (!channelHandle) continue;
      // The controller of the channel: one channel of targets along which the shapes sit at their
      // full weights.
      CBlendshapeController* controller = CBlendshapeController::Create_();
      controller->SetParent(controllerFolder ? controllerFolder : static_cast<CDataObject*>(character));
      controller->SetName(CAtom(channelName));
      {
        CAccessor<CMemberRefStructAtom<CReference<CObject3D>>> mesh(controller,
                                                                    CBlendshapeController::__Mesh);
        mesh.Value() = static_cast<CObject3D*>(target);
      }
      CBlendshapeChannel* channel = CBlendshapeChannel::Create_();
      channel->SetParent(controller);
      // Listed by its controller, which mixes, shows and exports its channels through this array.
      {
        CRefArrayAccessor<CBlendshapeChannel> channels(controller,
                                                       CBlendshapeController::__BlendshapeChannelArray);
        channels.Insert(0, channel);
      }
      _blendshapeControllers[channelHandle] = controller;

      const int targets = _queries->targetShapeCount(channelHandle);
      for (int t = 0; t < targets; ++t) {
        QString shapeName;
        float fullWeight = 100.f;
        void* shapeHandle =
            _queries->targetShape(channelHandle, static_cast<unsigned>(t), shapeName, fullWeight);
        if (!shapeHandle) continue;
        CBlendshape* shape = nullptr;
        const auto known = shapes.find(shapeHandle);
        if (known != shapes.end()) {
          shape = known->second;
        } else {
          const int points = std::max(0, _queries->shapeVertexCount(shapeHandle));
          if (static_cast<size_t>(points) != meshVertices.size()) {
            Warn(QStringLiteral("Shape %1 of mesh %2 has %3 points where the mesh has %4: it was skipped.")
                     .arg(shapeName, target->GetName().GetName())
                     .arg(points)
                     .arg(meshVertices.size()));
            shapes[shapeHandle] = nullptr;
            continue;
          }
          const int normalCount = std::max(0, _queries->shapeNormalCount(shapeHandle));
          std::unique_ptr<Vector4[]> shapePoints(new Vector4[static_cast<size_t>(points)]);
          std::unique_ptr<Vector4[]> shapeNormals(new Vector4[static_cast<size_t>(std::max(normalCount, 1))]);
          Vector4* pointsOut = shapePoints.get();
          Vector4* normalsOut = shapeNormals.get();
          _queries->shapeVerticesAndNormals(shapeHandle, pointsOut, normalsOut);

          shape = CBlendshape::Create_();
          shape->SetParent(holder ? holder : static_cast<CDataObject*>(target));
          shape->SetName(CAtom(shapeName));
          std::vector<Vec4f> offsets(static_cast<size_t>(points));
          std::vector<Vec4f> moved(static_cast<size_t>(points));
          for (int j = 0; j < points; ++j) {
            moved[j] = Vec4f(V3(shapePoints[j]), 1.f);
            offsets[j] = moved[j] - meshVertices[j];
          }
          std::vector<Vec4f> shapeFaceNormals;
          fbximport::ComputeNormals(moved, cornerVertices, polygons, shapeFaceNormals);
          if (!storedNormals.empty()) fbximport::AverageNormals(lists, smooth, shapeFaceNormals);
          // One normal offset per entry of the mesh's normals; entries past the computed corners
          // (extra layers, polygons of fewer than three corners) get no offset.
          std::vector<Vec4f> normalOffsets(storedNormals.size(), Vec4f(0.f));
          for (size_t j = 0; j < normalOffsets.size() && j < shapeFaceNormals.size() && j < base.size(); ++j)
            normalOffsets[j] = shapeFaceNormals[j] - base[j];
          SetMemberValue(shape, CBlendshape::__VertexArray, std::move(offsets));
          SetMemberValue(shape, CBlendshape::__NormalArray, std::move(normalOffsets));
          shapes[shapeHandle] = shape;
          appended.push_back(shape);
        }
        if (!shape) continue;
        CBlendshapeInfoBlendshape* info = CBlendshapeInfoBlendshape::Create_();
        info->SetParent(channel);
        {
          CAccessor<CMemberRefStructAtom<CReference<CBlendshape>>> reference(
              info, CBlendshapeInfoBlendshape::__Blendshape);
          reference.Value() = shape;
        }
        SetMemberValue(info, CBlendshapeInfoBlendshape::__Position, fullWeight * 0.01f);
        CRefArrayAccessor<CBlendshapeInfoBlendshape> entries(channel,
                                                             CBlendshapeChannel::__BlendshapeInfoArray);
        entries.Insert(static_cast<uint32_t>(entries.Array().GetCount()), info);
      }
    }
  }
  if (!appended.empty()) {
    CRefArrayAccessor<CBlendshape> targets(target, CMesh::__BlendshapeTargetArray);
    for (CBlendshape* shape : appended)
      targets.Insert(static_cast<uint32_t>(targets.Array().GetCount()), shape);
  }
}
