// The exported mesh accessor table: control points, polygons, materials and the layer readers,
// over a mesh handle (the FBX mesh attribute).
#include "Kestrune/Kestrune/Kestrune.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Kestrune/FBX_Import/NodeKinds.h"
#include "Kestrune/fbxfile/internal/PageMemory.h"
#include "Kestrune/fbxsdk/FbxMesh.h"
#include "Kestrune/fbxsdk/FbxNode.h"

using namespace fbxsdk;

namespace {

FbxMesh* AsMesh(void* mesh) {
  return static_cast<FbxMesh*>(mesh);
}

// Copies a list into a new array of exactly its size (also when empty); the caller owns it.
template <class T>
T* NewArray(const std::vector<T>& values) {
  T* array = new T[values.size()];
  for (size_t i = 0; i < values.size(); ++i) array[i] = values[i];
  return array;
}

// A new array of n values for the caller, who releases it with delete[]. A large one is laid out
// on huge pages: the arrays of a mesh of a million polygons are megabytes each, and fresh memory
// costs a page fault for every 4 kB first written.
template <class T>
T* NewLargeArray(size_t n) {
  using fbxfile::internal::PageMemory;
  const size_t capacity = std::max(n, PageMemory::AllocatorRequest(n * sizeof(T)) / sizeof(T));
  T* array = new T[capacity];
  PageMemory::AdviseHugePages(array, n * sizeof(T), capacity * sizeof(T));
  return array;
}

// Makes `values` a list of n zeros in fresh memory, laid out on huge pages when large as
// NewLargeArray's arrays are; the caller keeps the list as its own.
template <class T>
void FreshLargeList(std::vector<T>& values, size_t n) {
  using fbxfile::internal::PageMemory;
  std::vector<T>().swap(values);
  values.reserve(std::max(n, PageMemory::AllocatorRequest(n * sizeof(T)) / sizeof(T)));
  PageMemory::AdviseHugePages(values.data(), n * sizeof(T), values.capacity() * sizeof(T));
  values.resize(n);
}

// The position in the element's direct array of value number `running`.
template <class Element>
int DirectPosition(const Element& element, int running, int defaultPosition) {
  switch (element.GetReferenceMode()) {
    case FbxLayerElement::eDirect:
      return running;
    case FbxLayerElement::eIndexToDirect:
      return element.GetIndexArray().GetAt(running);
    default:
      return defaultPosition;
  }
}

int GetVertexSize(void* mesh) {
  return mesh ? AsMesh(mesh)->GetControlPointsCount() : 0;
}

Vector4 GetVertex(void* mesh, unsigned int index) {
  if (!mesh || index >= static_cast<unsigned int>(AsMesh(mesh)->GetControlPointsCount()))
    return Vector4(0, 0, 0, 0);
  return ToVector4(AsMesh(mesh)->GetControlPointAt(static_cast<int>(index)));
}

int GetPolygonCount(void* mesh) {
  return mesh ? AsMesh(mesh)->GetPolygonCount() : 0;
}

int GetPolygonSize(void* mesh, unsigned int polygon) {
  if (!mesh || polygon >= static_cast<unsigned int>(AsMesh(mesh)->GetPolygonCount())) return -1;
  return AsMesh(mesh)->GetPolygonSize(static_cast<int>(polygon));
}

// The material index of a polygon through the mesh's first material element.
int PolygonMaterial(const FbxGeometryElementMaterial& element, unsigned int polygon) {
  const FbxLayerElementArrayTemplate<int>& indices = element.GetIndexArray();
  // One index for all polygons: every polygon takes it.
  if (element.GetMappingMode() == FbxLayerElement::eAllSame)
    return indices.GetCount() > 0 ? indices.GetAt(0) : -1;
  if (polygon >= static_cast<unsigned int>(indices.GetCount())) return -1;
  return indices.GetAt(static_cast<int>(polygon));
}

int GetPolygonMaterial(void* mesh, unsigned int polygon) {
  if (!mesh) return -1;
  const FbxGeometryElementMaterial* element = AsMesh(mesh)->GetElementMaterial(0);
  return element ? PolygonMaterial(*element, polygon) : -1;
}

// Polygon `polygon`'s corners run from `begin` to `end` of the mesh's polygon vertices; false when
// they do not lie inside them (every corner of the polygon then reads -1).
bool PolygonCorners(const FbxMesh& mesh, size_t polygon, int64_t& begin, int64_t& end) {
  const std::vector<int>& starts = mesh.PolygonStarts();
  const int64_t cornerCount = static_cast<int64_t>(mesh.PolygonVertices().size());
  begin = starts[polygon];
  end = polygon + 1 < starts.size() ? starts[polygon + 1] : cornerCount;
  return begin >= 0 && end <= cornerCount;
}

// Called once per corner of every mesh: reads the polygon starts and corners directly.
int GetVertexIndex(void* mesh, unsigned int polygon, unsigned int corner) {
  if (!mesh || polygon >= AsMesh(mesh)->PolygonStarts().size()) return -1;
  int64_t begin = 0, end = 0;
  if (!PolygonCorners(*AsMesh(mesh), polygon, begin, end) || int64_t(corner) >= end - begin) return -1;
  return AsMesh(mesh)->PolygonVertices()[static_cast<size_t>(begin + corner)];
}

bool ImportPolygons(void* mesh, int*& sizes, std::vector<unsigned int>& corners, int*& materials,
                    unsigned long& polygonCount, unsigned long& cornerCount) {
  const FbxMesh* m = AsMesh(mesh);
  if (!m) return false;
  const std::vector<int>& vertices = m->PolygonVertices();
  const size_t count = m->PolygonStarts().size();
  sizes = NewLargeArray<int>(count);
  size_t total = 0;
  for (size_t p = 0; p < count; ++p) {
    sizes[p] = std::max(0, m->GetPolygonSize(static_cast<int>(p)));
    total += static_cast<size_t>(sizes[p]);
  }
  FreshLargeList(corners, total);
  materials = NewLargeArray<int>(count);
  size_t n = 0;
  for (size_t p = 0; p < count; ++p) {
    const int size = sizes[p];
    int64_t begin = 0, end = 0;
    const bool inside = PolygonCorners(*m, p, begin, end);
    for (int j = 0; j < size; ++j, ++n)
      corners[n] = static_cast<unsigned int>(inside && j < end - begin ? vertices[static_cast<size_t>(begin + j)]
                                                                       : -1);
  }
  // The material element is found once for all polygons.
  const FbxGeometryElementMaterial* element = m->GetElementMaterial(0);
  for (size_t p = 0; p < count; ++p)
    materials[p] = element ? PolygonMaterial(*element, static_cast<unsigned int>(p)) : -1;
  polygonCount = static_cast<unsigned long>(count);
  cornerCount = static_cast<unsigned long>(n);
  return true;
}

FbxNode* FirstNode(void* mesh) {
  return mesh ? AsMesh(mesh)->GetNode(0) : nullptr;
}

int GetMaterialCount(void* mesh) {
  FbxNode* node = FirstNode(mesh);
  return node ? node->GetMaterialCount() : 0;
}

void* GetMaterial(void* mesh, unsigned int index) {
  FbxNode* node = FirstNode(mesh);
  if (!node || index >= static_cast<unsigned int>(node->GetMaterialCount())) return nullptr;
  return node->GetMaterial(static_cast<int>(index));
}

// The number of values an element gives: one per control point or one per polygon corner; -1 for
// the mappings that are not read.
template <class Element>
int ValueCount(const FbxMesh& mesh, const Element& element) {
  switch (element.GetMappingMode()) {
    case FbxLayerElement::eByControlPoint:
      return mesh.GetControlPointsCount();
    case FbxLayerElement::eByPolygonVertex:
      return mesh.GetPolygonVertexCount();
    default:
      return -1;
  }
}

// What a layer reader stores as the index of a value.
enum class IndexKind {
  DirectPosition,  // normals: the resolved position by control point, the corner number by corner
  ValueNumber,     // colours and UVs: the value's number in the output, over all layers
};

// The family of layer readers: every element of one kind, in order, into one array of values and
// one of indices, each allocated once at its final size with array new (the caller owns both, also
// when empty). `element(l)` gives element l (or null), `convert` turns a direct entry into an output
// value. By control point, the direct position of value i is `controlPointDefault` when the element
// has no reference mode of its own. Returns the code of the last element read (2 by control point, 1
// by corner), or 0.
template <class Value, class ElementOf, class Convert>
int ReadLayers(const FbxMesh& mesh, unsigned int layerCount, ElementOf element, int controlPointDefault,
               IndexKind indexKind, Convert convert, Value*& values, unsigned int*& indices,
               unsigned long& count) {
  size_t total = 0;
  for (unsigned int l = 0; l < layerCount; ++l)
    if (const auto* e = element(static_cast<int>(l)))
      total += static_cast<size_t>(std::max(0, ValueCount(mesh, *e)));
  values = NewLargeArray<Value>(total);
  indices = NewLargeArray<unsigned int>(total);
  size_t n = 0;
  int code = 0;
  for (unsigned int l = 0; l < layerCount; ++l) {
    const auto* e = element(static_cast<int>(l));
    if (!e) continue;
    const int size = ValueCount(mesh, *e);
    if (size < 0) continue;
    const bool byPoint = e->GetMappingMode() == FbxLayerElement::eByControlPoint;
    code = byPoint ? 2 : 1;
    const auto& direct = e->GetDirectArray();
    const auto mode = e->GetReferenceMode();
    const auto& refs = e->GetIndexArray();
    for (int i = 0; i < size; ++i, ++n) {
      const int position = mode == FbxLayerElement::eDirect          ? i
                           : mode == FbxLayerElement::eIndexToDirect ? refs.GetAt(i)
                           : byPoint                                 ? controlPointDefault
                                                                     : 0;
      indices[n] = static_cast<unsigned int>(indexKind == IndexKind::ValueNumber ? n
                                             : byPoint                           ? position
                                                                                 : i);
      values[n] = convert(direct.GetAt(position));
    }
  }
  count = static_cast<unsigned long>(n);
  return code;
}

// The by-corner family: every element of one kind as the file keeps it (see the table). A direct
// value equal to the one before it (bit for bit, once converted) is stored once, so a run of equal
// normals of a flat or smooth region costs one value. False, with nothing allocated, unless every
// element exists and maps by polygon corner.
template <class Value, class ElementOf, class Convert>
bool ReadLayersByCorner(const FbxMesh& mesh, unsigned int layerCount, ElementOf element, Convert convert,
                        Value*& values, unsigned long& valueCount, std::vector<unsigned int>& indices,
                        unsigned long& indexCount) {
  size_t directTotal = 1;
  for (unsigned int l = 0; l < layerCount; ++l) {
    const auto* e = element(static_cast<int>(l));
    if (!e || e->GetMappingMode() != FbxLayerElement::eByPolygonVertex) return false;
    directTotal += static_cast<size_t>(e->GetDirectArray().GetCount());
  }
  const size_t corners = mesh.PolygonVertices().size();
  using Direct = typename std::decay_t<decltype(element(0)->GetDirectArray().Values())>::value_type;
  values = NewLargeArray<Value>(directTotal);
  FreshLargeList(indices, corners * layerCount);
  // A position outside the direct array reads the element's default value, kept once as value 0.
  values[0] = convert(Direct());
  size_t next = 1, n = 0;
  std::vector<unsigned int> valueOf;
  for (unsigned int l = 0; l < layerCount; ++l) {
    const auto* e = element(static_cast<int>(l));
    const auto& direct = e->GetDirectArray();
    const size_t directCount = static_cast<size_t>(direct.GetCount());
    const auto mode = e->GetReferenceMode();
    // Direct values read in corner order write their value numbers straight into the corners.
    const bool inPlace = mode == FbxLayerElement::eDirect && directCount <= corners;
    unsigned int* numbers = inPlace ? indices.data() + n : nullptr;
    if (!inPlace) {
      valueOf.resize(directCount);
      numbers = valueOf.data();
    }
    size_t last = 0, j = 0;
    // An array the reader left packed (a large file's normals) is converted as it is unpacked,
    // piece by piece, without being stored as the library's values first.
    direct.ReadPieces([&](const Direct* piece, size_t count) {
      for (size_t k = 0; k < count && j < directCount; ++k, ++j) {
        const Value value = convert(piece[k]);
        if (last == 0 || std::memcmp(&value, &values[last], sizeof(Value)) != 0) {
          last = next++;
          values[last] = value;
        }
        numbers[j] = static_cast<unsigned int>(last);
      }
    });
    std::fill(numbers + j, numbers + directCount, 0u);  // values a source did not give read the default
    if (inPlace) {
      // Corners past the direct array read the default value.
      std::fill(indices.begin() + static_cast<ptrdiff_t>(n + directCount),
                indices.begin() + static_cast<ptrdiff_t>(n + corners), 0u);
      n += corners;
      continue;
    }
    const std::vector<int>& refs = e->GetIndexArray().Values();
    for (size_t i = 0; i < corners; ++i, ++n) {
      // As ReadLayers: an index array entry past its end reads position 0, and other reference
      // modes read position 0.
      const int64_t position = mode == FbxLayerElement::eDirect ? static_cast<int64_t>(i)
                               : mode == FbxLayerElement::eIndexToDirect
                                   ? (i < refs.size() ? static_cast<int64_t>(refs[i]) : 0)
                                   : 0;
      indices[n] = position >= 0 && static_cast<size_t>(position) < directCount
                       ? valueOf[static_cast<size_t>(position)]
                       : 0u;
    }
  }
  valueCount = static_cast<unsigned long>(next);
  indexCount = static_cast<unsigned long>(n);
  return true;
}

int ImportNormals(void* mesh, unsigned int& layerCount, Vector4*& normals, unsigned long& count,
                  unsigned int*& indices) {
  if (FbxMesh* m = AsMesh(mesh)) {
    layerCount = static_cast<unsigned int>(m->GetElementNormalCount());
    return ReadLayers(
        *m, layerCount, [m](int l) { return m->GetElementNormal(l); }, 2, IndexKind::DirectPosition,
        [](const FbxVector4& n) { return ToVector4(n); }, normals, indices, count);
  }
  count = 0;
  normals = new Vector4[0];
  indices = new unsigned int[0];
  return 0;
}

int ImportColors(void* mesh, unsigned int& layerCount, Vector4*& colors, unsigned long& count,
                 unsigned int*& indices) {
  if (FbxMesh* m = AsMesh(mesh)) {
    layerCount = static_cast<unsigned int>(m->GetElementVertexColorCount());
    return ReadLayers(
        *m, layerCount, [m](int l) { return m->GetElementVertexColor(l); }, 0, IndexKind::ValueNumber,
        [](const FbxColor& c) {
          return Vector4(static_cast<float>(c.mRed), static_cast<float>(c.mGreen),
                         static_cast<float>(c.mBlue), static_cast<float>(c.mAlpha));
        },
        colors, indices, count);
  }
  count = 0;
  colors = new Vector4[0];
  indices = new unsigned int[0];
  return 0;
}

int ImportUVs(void* mesh, unsigned int& layerCount, const char**& layerNames, Vector2*& uvs,
              unsigned long& count, unsigned int*& indices) {
  if (FbxMesh* m = AsMesh(mesh)) {
    layerCount = static_cast<unsigned int>(m->GetElementUVCount(FbxLayerElement::eUnknown));
    layerNames = new const char*[layerCount];
    for (unsigned int l = 0; l < layerCount; ++l) {
      const FbxGeometryElementUV* element = m->GetElementUV(static_cast<int>(l), FbxLayerElement::eUnknown);
      layerNames[l] = element ? element->GetName() : "";
    }
    // The application's V runs downwards.
    return ReadLayers(
        *m, layerCount, [m](int l) { return m->GetElementUV(l, FbxLayerElement::eUnknown); }, 0,
        IndexKind::ValueNumber,
        [](const FbxVector2& uv) {
          return Vector2(static_cast<float>(uv[0]), 1.0f - static_cast<float>(uv[1]));
        },
        uvs, indices, count);
  }
  count = 0;
  uvs = new Vector2[0];
  indices = new unsigned int[0];
  return 0;
}

bool ImportNormalsByCorner(void* mesh, Vector4*& normals, unsigned long& valueCount,
                           std::vector<unsigned int>& indices, unsigned long& indexCount) {
  FbxMesh* m = AsMesh(mesh);
  if (!m || m->GetElementNormalCount() != 1) return false;
  return ReadLayersByCorner(
      *m, 1u, [m](int l) { return m->GetElementNormal(l); }, [](const FbxVector4& n) { return ToVector4(n); },
      normals, valueCount, indices, indexCount);
}

bool ImportUVsByCorner(void* mesh, unsigned int& layerCount, const char**& layerNames, Vector2*& uvs,
                       unsigned long& valueCount, std::vector<unsigned int>& indices, unsigned long& indexCount) {
  FbxMesh* m = AsMesh(mesh);
  if (!m) return false;
  const unsigned int layers = static_cast<unsigned int>(m->GetElementUVCount(FbxLayerElement::eUnknown));
  // The application's V runs downwards.
  if (!ReadLayersByCorner(
          *m, layers, [m](int l) { return m->GetElementUV(l, FbxLayerElement::eUnknown); },
          [](const FbxVector2& uv) {
            return Vector2(static_cast<float>(uv[0]), 1.0f - static_cast<float>(uv[1]));
          },
          uvs, valueCount, indices, indexCount))
    return false;
  layerCount = layers;
  layerNames = new const char*[layers];
  for (unsigned int l = 0; l < layers; ++l)
    layerNames[l] = m->GetElementUV(static_cast<int>(l), FbxLayerElement::eUnknown)->GetName();
  return true;
}

int ImportSmoothings(void* mesh, unsigned int& layerCount, int*& values, unsigned long& count) {
  std::vector<int> list;
  int code = 0;
  if (FbxMesh* m = AsMesh(mesh)) {
    layerCount = static_cast<unsigned int>(m->GetElementSmoothingCount());
    for (unsigned int l = 0; l < layerCount; ++l) {
      const FbxGeometryElementSmoothing* element = m->GetElementSmoothing(static_cast<int>(l));
      if (!element) continue;
      int running = 0;
      if (element->GetMappingMode() == FbxLayerElement::eByEdge) {
        running = m->GetMeshEdgeCount();
        code = 0;
      } else if (element->GetMappingMode() == FbxLayerElement::eByPolygon) {
        running = m->GetPolygonCount();
        code = 1;
      } else {
        continue;
      }
      for (int i = 0; i < running; ++i)
        list.push_back(element->GetDirectArray().GetAt(DirectPosition(*element, i, 0)));
    }
  }
  count = list.size();
  values = NewArray(list);
  return code;
}

}  // namespace

const FBXMeshImportTable FBXMeshImport = {
    GetVertexSize,  GetVertex,        GetPolygonCount,       GetPolygonSize,    GetPolygonMaterial,
    GetVertexIndex, GetMaterialCount, GetMaterial,           ImportNormals,     ImportSmoothings,
    ImportColors,   ImportUVs,        ImportNormalsByCorner, ImportUVsByCorner, ImportPolygons,
};
