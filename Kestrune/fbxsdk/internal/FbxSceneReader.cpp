// Builds a scene from an FBX document: objects, their properties (template values first, then
// their own), connections, geometry, deformers, poses, materials, textures and animation.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "Kestrune/fbxfile/Document.h"
#include "Kestrune/fbxfile/DocumentIndex.h"
#include "Kestrune/fbxfile/FbxFile.h"
#include "Kestrune/fbxfile/GlobalSettings.h"
#include "Kestrune/fbxfile/Node.h"
#include "Kestrune/fbxfile/internal/PackedArray.h"
#include "Kestrune/fbxfile/internal/PageMemory.h"
#include "Kestrune/fbxsdk/FbxAnimCurve.h"
#include "Kestrune/fbxsdk/FbxAnimCurveNode.h"
#include "Kestrune/fbxsdk/FbxAnimLayer.h"
#include "Kestrune/fbxsdk/FbxAnimStack.h"
#include "Kestrune/fbxsdk/FbxBlendShape.h"
#include "Kestrune/fbxsdk/FbxBlendShapeChannel.h"
#include "Kestrune/fbxsdk/FbxCamera.h"
#include "Kestrune/fbxsdk/FbxCluster.h"
#include "Kestrune/fbxsdk/FbxDocumentInfo.h"
#include "Kestrune/fbxsdk/FbxManager.h"
#include "Kestrune/fbxsdk/FbxMarker.h"
#include "Kestrune/fbxsdk/FbxMesh.h"
#include "Kestrune/fbxsdk/FbxNode.h"
#include "Kestrune/fbxsdk/FbxNull.h"
#include "Kestrune/fbxsdk/FbxPathUtils.h"
#include "Kestrune/fbxsdk/FbxPose.h"
#include "Kestrune/fbxsdk/FbxScene.h"
#include "Kestrune/fbxsdk/FbxShape.h"
#include "Kestrune/fbxsdk/FbxSkeleton.h"
#include "Kestrune/fbxsdk/FbxSkin.h"
#include "Kestrune/fbxsdk/FbxStatus.h"
#include "Kestrune/fbxsdk/FbxSurfaceMaterial.h"
#include "Kestrune/fbxsdk/FbxTexture.h"
#include "Kestrune/fbxsdk/internal/ParallelJobs.h"
#include "Kestrune/fbxsdk/internal/PropertyData.h"
#include "Kestrune/fbxsdk/internal/SceneIO.h"

namespace fbxsdk {
namespace {

// The nearest 64-bit integer to `value` (NaN gives 0): huge numbers written for integer
// properties must not convert out of range.
long long SaturatedInt64(double value) {
  if (!(value == value)) return 0;
  if (value >= 9223372036854775807.0) return std::numeric_limits<long long>::max();
  if (value <= -9223372036854775808.0) return std::numeric_limits<long long>::min();
  return static_cast<long long>(value);
}

// "Model \"Name\"": an object as a warning names it.
std::string DescribeObject(const FbxObject* object) {
  return std::string(object->GetClassId().GetName()) + " \"" + object->GetName() + "\"";
}

using fbxfile::DocumentIndex;
using fbxfile::Node;
using fbxfile::Property;
using fbxfile::PropertyType;

// Numbers of an array node (its first property), whatever the numeric array type. An array the
// file layer left packed is unpacked into memory of its own here, unless made with KeepPacked for a
// reader that unpacks it straight into its final storage.
class NumberArray {
 public:
  explicit NumberArray(const Node* node) : mProp(node && node->PropertyCount() ? &node->Prop(0) : nullptr) {
    if (mProp && !mProp->IsArray()) mProp = nullptr;
    if (mProp && mProp->IsPacked()) Unpack();
  }
  // An array whose memory Release can give back.
  explicit NumberArray(Node* node) : NumberArray(static_cast<const Node*>(node)) {
    if (mProp && !mOwned) mNode = node;
  }
  // A packed array stays packed: the reader calls UnpackTo.
  static NumberArray KeepPacked(Node* node) {
    NumberArray a;
    a.mProp = node && node->PropertyCount() && node->Prop(0).IsArray() ? &node->Prop(0) : nullptr;
    if (a.mProp) a.mNode = node;
    return a;
  }
  // Gives the memory of a large array back to the system once its numbers have been converted,
  // which keeps a large import from holding the file's arrays and the objects' arrays at their
  // full size at once. The array reads as empty afterwards; the document must not need it again.
  void Release() const {
    if (mNode) mNode->ReleaseArray(0);
  }
  // True when the numbers are still packed in the file's bytes.
  bool IsPacked() const { return mProp && mProp->IsPacked(); }
  // Writes the Size() numbers as the file stores them (Type()) to `out`; returns an empty string or
  // what is wrong with the packed data.
  std::string UnpackTo(void* out) const { return mProp ? fbxfile::UnpackArray(*mProp, out) : std::string(); }
  // The same numbers passed to `sink` piece by piece, in whole units of `unitBytes`.
  template <class Sink>
  std::string UnpackTo(size_t unitBytes, Sink&& sink) const {
    return mProp ? fbxfile::UnpackArray(*mProp, unitBytes, sink) : std::string();
  }
  PropertyType Type() const { return mProp ? mProp->Type() : PropertyType::DoubleArray; }
  // What was wrong with a packed array that could not be unpacked (it then reads as empty).
  const std::string& Error() const { return mError; }
  // The same numbers in memory: a packed array is unpacked into memory the result owns.
  NumberArray Unpacked() const {
    NumberArray a = *this;
    if (a.IsPacked()) a.Unpack();
    return a;
  }
  uint32_t Size() const { return mProp ? (mProp->IsPacked() ? mProp->PackedCount() : mProp->Count()) : 0; }
  double Double(uint32_t i) const {
    if (const double* d = mProp->Doubles()) return d[i];
    if (const float* f = mProp->Floats()) return f[i];
    return mProp->ArrayDouble(i);
  }
  int64_t Int(uint32_t i) const {
    if (const int32_t* v = mProp->Int32s()) return v[i];
    if (const int64_t* v = mProp->Int64s()) return v[i];
    return mProp->ArrayInt(i);
  }
  // The 32 bits of element i read as a float32 slot (KeyAttrDataFloat packs weights in them).
  uint32_t Bits(uint32_t i) const {
    uint32_t bits = 0;
    if (const float* f = mProp->Floats()) {
      std::memcpy(&bits, &f[i], 4);
    } else if (const int32_t* v = mProp->Int32s()) {
      std::memcpy(&bits, &v[i], 4);
    } else if (const int64_t* v = mProp->Int64s()) {
      bits = static_cast<uint32_t>(v[i]);
    } else {
      const float f = static_cast<float>(mProp->ArrayDouble(i));
      std::memcpy(&bits, &f, 4);
    }
    return bits;
  }
  float FloatBits(uint32_t i) const {
    const uint32_t bits = Bits(i);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  }
  // The property of an array still packed in the file's bytes, else null.
  const Property* PackedProperty() const { return IsPacked() ? mProp : nullptr; }
  // The numbers as a double array when they are stored as one, else null.
  const double* Doubles() const { return mProp ? mProp->Doubles() : nullptr; }
  // The numbers as a 32-bit integer array when they are stored as one, else null.
  const int32_t* Int32s() const { return mProp ? mProp->Int32s() : nullptr; }
  // The numbers as a 64-bit integer array when they are stored as one, else null.
  const int64_t* Int64s() const { return mProp ? mProp->Int64s() : nullptr; }
  // The numbers as a float array when they are stored as one, else null.
  const float* Floats() const { return mProp ? mProp->Floats() : nullptr; }

 private:
  NumberArray() : mProp(nullptr) {}
  void Unpack() {
    const PropertyType type = mProp->Type();
    const uint32_t count = mProp->PackedCount();
    auto owned = std::make_shared<Owned>();
    owned->bytes.reset(new uint8_t[std::max<size_t>(1, size_t(count) * fbxfile::ArrayElementSize(type))]);
    mError = fbxfile::UnpackArray(*mProp, owned->bytes.get());
    owned->prop = Property::MakeView(type, owned->bytes.get(), mError.empty() ? count : 0);
    mOwned = std::move(owned);
    mProp = &mOwned->prop;
  }
  struct Owned {
    std::unique_ptr<uint8_t[]> bytes;
    Property prop;
  };

  const Property* mProp;
  Node* mNode = nullptr;
  std::shared_ptr<const Owned> mOwned;  // the unpacked numbers of a packed array
  std::string mError;
};

// An array left packed in the file's bytes, kept with them once the document is gone: an object
// that keeps it unpacks it when its values are needed.
class KeptArray {
 public:
  KeptArray(const Property& packed, std::shared_ptr<const void> bytes)
      : mPacked(*static_cast<const fbxfile::internal::PackedArray*>(packed.PackedData())),
        mType(packed.Type()),
        mBytes(std::move(bytes)) {}
  // As fbxfile::UnpackArray: the numbers to `sink` piece by piece in whole units of `unitBytes`;
  // an empty string or what is wrong with the packed data.
  std::string UnpackTo(size_t unitBytes, const std::function<void(const void*, size_t)>& sink) const {
    return fbxfile::UnpackArray(Property::MakePacked(mType, &mPacked), unitBytes, sink);
  }

 private:
  fbxfile::internal::PackedArray mPacked;  // points into mBytes
  PropertyType mType;
  std::shared_ptr<const void> mBytes;
};

// Empties `out` and gives it room for n values in fresh memory, on huge pages where the system
// offers them: a mesh of a million triangles fills a few hundred megabytes of arrays, and taking
// them 2 MB at a time instead of 4 kB at a time saves most of the page faults.
template <class T>
void ReserveFresh(std::vector<T>& out, size_t n) {
  using fbxfile::internal::PageMemory;
  std::vector<T>().swap(out);
  out.reserve(PageMemory::AllocatorRequest(n * sizeof(T)) / sizeof(T));
  PageMemory::AdviseHugePages(out.data(), n * sizeof(T), out.capacity() * sizeof(T));
}

// Replaces `out` with the n values make(0) .. make(n - 1). The values are constructed once, in
// place: large meshes spend much of their time writing these arrays, so they are not first
// value-initialised and then overwritten.
template <class T, class Make>
void Fill(std::vector<T>& out, size_t n, Make make) {
  ReserveFresh(out, n);
  for (size_t i = 0; i < n; ++i) out.push_back(make(i));
}

// Replaces `out` with one value per group of `width` numbers of `a` (width 1 to 4), made by
// make(numbers, i) from the group's numbers as doubles. Returns an empty string or what is wrong
// with a packed array. A packed double array is unpacked piece by piece and each group becomes its
// value while the piece is in the processor's cache.
template <class T, class Make>
std::string FillGroups(std::vector<T>& out, const NumberArray& array, uint32_t width, Make make) {
  if (array.IsPacked() && array.Type() == PropertyType::DoubleArray && array.Size() % width == 0) {
    ReserveFresh(out, array.Size() / width);
    const size_t groupBytes = width * sizeof(double);
    return array.UnpackTo(groupBytes, [&](const void* piece, size_t bytes) {
      const auto* p = static_cast<const unsigned char*>(piece);
      const size_t at = out.size(), count = bytes / groupBytes;
      // Constructed once, in place, within the capacity reserved (a resize would first fill the
      // values with zeros).
      for (size_t k = 0; k < count; ++k) {
        double group[4] = {0, 0, 0, 0};
        std::memcpy(group, p + k * groupBytes, groupBytes);
        out.push_back(make(static_cast<const double*>(group), at + k));
      }
    });
  }
  const NumberArray a = array.Unpacked();
  if (!a.Error().empty()) return a.Error();
  const size_t n = a.Size() / width;
  if (const double* d = a.Doubles()) {
    Fill(out, n, [&](size_t i) { return make(d + width * i, i); });
  } else {
    Fill(out, n, [&](size_t i) {
      double group[4] = {0, 0, 0, 0};
      for (uint32_t c = 0; c < width; ++c) group[c] = a.Double(static_cast<uint32_t>(width * i + c));
      return make(static_cast<const double*>(group), i);
    });
  }
  return std::string();
}

// Replaces `out` with the numbers of `array` as ints (32-bit arrays are unpacked or copied as they
// are; others are truncated and saturated to the int range, so that a number beyond it stays out
// of any range check). Returns an empty string or what is wrong with a packed array.
std::string FillInts(std::vector<int>& out, const NumberArray& array) {
  if (array.IsPacked() && array.Type() == PropertyType::Int32Array) {
    // The numbers are already in their final form: they are unpacked straight into `out`.
    ReserveFresh(out, array.Size());
    out.resize(array.Size());
    return array.UnpackTo(out.data());
  }
  const NumberArray a = array.Unpacked();
  if (!a.Error().empty()) return a.Error();
  if (const int32_t* v = a.Int32s()) {
    ReserveFresh(out, a.Size());
    out.assign(v, v + a.Size());
  } else {
    Fill(out, a.Size(), [&](size_t i) {
      const int64_t v = a.Int(static_cast<uint32_t>(i));
      return static_cast<int>(
          std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    });
  }
  return std::string();
}

// Splits the polygon vertex indices in `vertices`, where the last corner of each polygon is stored
// as its bitwise complement, in place into the control points and `starts` (the first corner of
// each polygon). Returns an empty string, or what is wrong when a corner names a control point at
// or beyond `pointCount`.
std::string SplitPolygons(std::vector<int>& vertices, int pointCount, std::vector<int>& starts) {
  ReserveFresh(starts, vertices.size() / 3 + 1);
  bool open = false;
  for (size_t i = 0; i < vertices.size(); ++i) {
    int v = vertices[i];
    const bool last = v < 0;
    if (last) v = ~v;
    if (v >= pointCount)
      return "polygon vertex " + std::to_string(i) + " names control point " + std::to_string(v) + " of " +
             std::to_string(pointCount);
    if (!open) starts.push_back(static_cast<int>(i));
    open = !last;
    vertices[i] = v;
  }
  return std::string();
}

// The messages of conversion jobs that run side by side, one slot per job; the first in the order
// the slots were taken is the one reported.
class JobMessages {
 public:
  std::string* Slot() { return &mMessages.emplace_back(); }  // a deque keeps earlier slots in place
  std::string First() const {
    for (const std::string& m : mMessages)
      if (!m.empty()) return m;
    return std::string();
  }

 private:
  std::deque<std::string> mMessages;
};

// An array that stays packed when the file layer left it so, for the conversions above.
NumberArray PackedChildArray(const Node* node, std::string_view name) {
  return NumberArray::KeepPacked(node->FindChild(name));
}

NumberArray ChildArray(const Node* node, std::string_view name) {
  return NumberArray(node->FindChild(name));
}

std::string_view ChildString(const Node* node, std::string_view name) {
  const Node* c = node->FindChild(name);
  return c && c->PropertyCount() ? c->Prop(0).String() : std::string_view();
}

bool ChildNumber(const Node* node, std::string_view name, double& out) {
  const Node* c = node->FindChild(name);
  if (!c || !c->PropertyCount() || !c->Prop(0).IsNumber()) return false;
  out = c->Prop(0).Double();
  return true;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

FbxLayerElement::EMappingMode MappingOf(std::string_view s) {
  if (s == "ByPolygonVertex") return FbxLayerElement::eByPolygonVertex;
  if (s == "ByVertice" || s == "ByVertex" || s == "ByControlPoint") return FbxLayerElement::eByControlPoint;
  if (s == "ByPolygon") return FbxLayerElement::eByPolygon;
  if (s == "ByEdge") return FbxLayerElement::eByEdge;
  if (s == "AllSame") return FbxLayerElement::eAllSame;
  return FbxLayerElement::eNone;
}

FbxLayerElement::EReferenceMode ReferenceOf(std::string_view s) {
  if (s == "IndexToDirect") return FbxLayerElement::eIndexToDirect;
  if (s == "Index") return FbxLayerElement::eIndex;
  return FbxLayerElement::eDirect;
}

FbxAMatrix MatrixOf(const Node* node, std::string_view name, bool* present = nullptr) {
  FbxAMatrix m;
  NumberArray a = ChildArray(node, name);
  if (present) *present = a.Size() >= 16;
  if (a.Size() < 16) return m;
  double* d = m.Buffer();
  for (uint32_t i = 0; i < 16; ++i) d[i] = a.Double(i);
  return m;
}

// Maps the data type spelling of a P record onto a kind of value.
EFbxType KindOfP(std::string_view type, uint32_t numbers, bool hasString, bool hasInteger) {
  if (type == "KTime") return eFbxTime;
  if (type == "enum") return eFbxEnum;
  if (type == "bool" || type == "Bool" || type == "Visibility Inheritance") return eFbxBool;
  if (type == "int" || type == "Integer") return eFbxInt;
  if (type == "ULongLong") return eFbxULongLong;
  if (type == "LongLong") return eFbxLongLong;
  if (type == "KString" || type == "DateTime" || hasString) return eFbxString;
  if (type == "Compound") return eFbxCompound;
  if (type == "object") return eFbxReference;
  switch (numbers) {
    case 0:
      return eFbxCompound;
    case 1:
      return hasInteger && type != "double" && type != "Number" ? eFbxInt : eFbxDouble;
    case 2:
      return eFbxDouble2;
    case 3:
      return eFbxDouble3;
    default:
      return eFbxDouble4;
  }
}

struct VideoInfo {
  std::string fileName;
  std::string relativeFileName;
  const Property* content = nullptr;
};

struct ShapeInfo {
  std::vector<int> indices;
  std::vector<FbxVector4> offsets;
  std::vector<FbxVector4> normalOffsets;
};

class SceneBuilder {
 public:
  SceneBuilder(FbxScene* scene, const fbxfile::Document& doc, const std::string& path, FbxStatus& status,
               const SceneProgress& progress, std::vector<std::string>* warnings)
      : mScene(scene),
        mManager(scene->GetFbxManager()),
        mDoc(doc),
        mIndex(doc),
        mPath(path),
        mStatus(status),
        mProgress(progress),
        mWarnings(warnings) {}

  bool Build();

 private:
  bool Fail(const std::string& message) {
    mStatus.SetCode(FbxStatus::eInvalidFile, message.c_str());
    return false;
  }
  bool Progress(float percent) {
    if (mProgress && !mProgress(percent, "Reading FBX")) {
      mStatus.SetCode(FbxStatus::eFailure, "The import was cancelled");
      return false;
    }
    return true;
  }

  void ReadSettings();
  void ReadDocumentInfo();
  bool CreateObject(const Node* object);
  void ApplyProperties(FbxObject* object, const Node* record);
  void ApplyP(FbxObject* object, const Node* p, bool fromTemplate);
  bool ReadMesh(FbxMesh* mesh, const Node* record, std::string_view name);
  // A large mesh's normals (one per corner, as doubles) are most of its numbers: when the file
  // left them packed and gives no W, `element` keeps them packed with the file's bytes, to be
  // unpacked when they are needed (FbxLayerElementArrayTemplate::SetPacked), and a job added to
  // `jobs` checks them now. False when they are to be read at once.
  bool KeepNormalsPacked(FbxLayerElementNormal* element, const NumberArray& normals, const NumberArray& w,
                         ParallelJobs& jobs, JobMessages& messages);
  // Creates the geometry's layer elements; their arrays are filled by jobs added to `jobs`.
  void ReadLayerElements(FbxGeometryBase* geometry, const Node* record, ParallelJobs& jobs,
                         JobMessages& messages);
  bool ReadShape(FbxShape* shape, const Node* record, std::string_view name);
  void ReadCluster(FbxCluster* cluster, const Node* record);
  // Touches only the curve and reads only the record: curves are read side by side.
  static void ReadCurve(FbxAnimCurve* curve, const Node* record);
  void ReadCurveNode(FbxAnimCurveNode* node, const Node* record);
  bool Connect(const fbxfile::Connection& c);
  void ReadPoses();
  void FinishClusters();
  bool FinishShapes();
  bool CheckDepth();
  void FinishTextures();
  void FinishChannels();
  std::string ExtractMedia(const VideoInfo& video, int64_t id);

  FbxScene* mScene;
  FbxManager* mManager;
  const fbxfile::Document& mDoc;
  DocumentIndex mIndex;
  std::string mPath;
  FbxStatus& mStatus;
  const SceneProgress& mProgress;
  std::vector<std::string>* mWarnings;

  std::unordered_map<int64_t, FbxObject*> mObjects;
  std::unordered_map<int64_t, VideoInfo> mVideos;
  std::unordered_map<FbxFileTexture*, int64_t> mTextureVideo;
  std::unordered_map<FbxShape*, ShapeInfo> mShapes;
  std::unordered_map<FbxBlendShapeChannel*, std::vector<double>> mFullWeights;
  std::vector<FbxCluster*> mClusters;
  std::vector<const Node*> mPoseRecords;
  // The curves' keys, read side by side once every object exists: each job fills one curve from its
  // own record.
  ParallelJobs mCurveJobs;
};

void SceneBuilder::ReadSettings() {
  const fbxfile::GlobalSettings gs = fbxfile::ReadGlobalSettings(mDoc);
  FbxGlobalSettings& settings = mScene->GetGlobalSettings();
  bool valid = false;
  const FbxAxisSystem axes = FbxAxisSystem::FromAxes(gs.upAxis, gs.upAxisSign, gs.frontAxis, gs.frontAxisSign,
                                                     gs.coordAxis, gs.coordAxisSign, &valid);
  settings.SetAxisSystem(valid ? axes : FbxAxisSystem());
  settings.SetOriginalUpAxis(gs.originalUpAxis, gs.originalUpAxisSign);
  // A unit of zero, a negative or an unreadable unit would flatten or mirror the scene on
  // conversion: such files are read as centimetres.
  const double unit =
      std::isfinite(gs.unitScaleFactor) && gs.unitScaleFactor > 0.0 ? gs.unitScaleFactor : 1.0;
  settings.SetSystemUnit(FbxSystemUnit(unit));
  const double original = std::isfinite(gs.originalUnitScaleFactor) && gs.originalUnitScaleFactor > 0.0
                              ? gs.originalUnitScaleFactor
                              : unit;
  settings.SetOriginalSystemUnit(FbxSystemUnit(original));
  const int mode = gs.timeMode >= 0 && gs.timeMode < FbxTime::eModesCount ? gs.timeMode : 0;
  settings.SetTimeMode(static_cast<FbxTime::EMode>(mode));
  settings.SetCustomFrameRate(gs.customFrameRate);
  settings.SetTimelineDefaultTimeSpan(FbxTimeSpan(FbxTime(gs.timeSpanStart), FbxTime(gs.timeSpanStop)));
  settings.SetAmbientColor(FbxDouble3(gs.ambientColor[0], gs.ambientColor[1], gs.ambientColor[2]));
  settings.SetDefaultCamera(gs.defaultCamera.c_str());
}

void SceneBuilder::ReadDocumentInfo() {
  FbxDocumentInfo* info = FbxDocumentInfo::Create(mScene, "SceneInfo");
  mScene->SetDocumentInfo(info);
  const Node* header = mDoc.Find("FBXHeaderExtension");
  const Node* sceneInfo = header ? header->FindChild("SceneInfo") : nullptr;
  if (!sceneInfo) return;
  if (const Node* meta = sceneInfo->FindChild("MetaData")) {
    info->mTitle = FbxString(ChildString(meta, "Title"));
    info->mSubject = FbxString(ChildString(meta, "Subject"));
    info->mAuthor = FbxString(ChildString(meta, "Author"));
    info->mKeywords = FbxString(ChildString(meta, "Keywords"));
    info->mRevision = FbxString(ChildString(meta, "Revision"));
    info->mComment = FbxString(ChildString(meta, "Comment"));
  }
  ApplyProperties(info, sceneInfo);
}

void SceneBuilder::ApplyP(FbxObject* object, const Node* p, bool fromTemplate) {
  if (p->Name() != "P" || p->PropertyCount() < 4) return;
  const std::string name(p->Prop(0).String());
  if (name.empty()) return;
  const std::string_view type = p->Prop(1).String();
  const std::string_view label = p->Prop(2).String();
  const std::string_view flags = p->Prop(3).String();
  uint32_t numbers = 0;
  bool hasString = false, hasInteger = false;
  for (uint32_t i = 4; i < p->PropertyCount(); ++i) {
    const Property& v = p->Prop(i);
    if (v.IsNumber()) {
      ++numbers;
      hasInteger = hasInteger || v.IsInteger();
    } else if (v.IsString()) {
      hasString = true;
    }
  }
  FbxProperty prop = object->FindProperty(name.c_str());
  if (!prop.IsValid()) {
    if (fromTemplate) return;  // templates only supply values of declared properties
    const EFbxType kind = KindOfP(type, numbers, hasString, hasInteger);
    const FbxDataType dt(kind, mManager->InternText(type), mManager->InternText(label));
    prop = FbxProperty::Create(object, dt, name.c_str(), false);
  }
  if (!fromTemplate) {
    prop.ModifyFlag(FbxPropertyFlags::eAnimatable, flags.find('A') != std::string_view::npos);
    prop.ModifyFlag(FbxPropertyFlags::eUserDefined, flags.find('U') != std::string_view::npos);
    prop.ModifyFlag(FbxPropertyFlags::eHidden, flags.find('H') != std::string_view::npos);
  }
  const EFbxType kind = prop.GetPropertyDataType().GetType();
  uint32_t component = 0;
  for (uint32_t i = 4; i < p->PropertyCount(); ++i) {
    const Property& v = p->Prop(i);
    if (v.IsString()) {
      if (kind == eFbxString) prop.SetText(std::string(v.String()));
    } else if (v.IsNumber()) {
      if (kind == eFbxTime || kind == eFbxLongLong || kind == eFbxULongLong) {
        prop.SetLongLong(v.IsInteger() ? v.Int() : SaturatedInt64(v.Double()));
      } else if (kind == eFbxEnum && component == 0 && !prop.IsEnumValueInRange(v.Double())) {
        // An enumeration's value outside its range keeps the property's default.
        if (mWarnings) {
          std::ostringstream text;
          text.precision(17);
          text << DescribeObject(object) << ": " << name << " " << v.Double() << " is outside its range";
          if (prop.HasMinLimit() && prop.HasMaxLimit())
            text << " " << prop.GetMinLimit() << " to " << prop.GetMaxLimit();
          text << "; it reads as " << prop.GetNumber(0);
          mWarnings->push_back(text.str());
        }
      } else if (component < 4) {
        prop.SetNumber(static_cast<int>(component), v.Double());
      }
      ++component;
    }
  }
}

void SceneBuilder::ApplyProperties(FbxObject* object, const Node* record) {
  if (const Node* tmpl = mIndex.TemplateFor(*record)) {
    for (const Node* p = tmpl->FirstChild(); p; p = p->NextSibling()) ApplyP(object, p, true);
  }
  if (const Node* own = record->FindChild("Properties70")) {
    for (const Node* p = own->FirstChild(); p; p = p->NextSibling()) ApplyP(object, p, false);
  }
}

bool SceneBuilder::ReadMesh(FbxMesh* mesh, const Node* record, std::string_view name) {
  const std::string what = "Geometry \"" + std::string(name) + "\": ";
  const NumberArray vertices = PackedChildArray(record, "Vertices");
  if (vertices.Size() % 3 != 0) return Fail(what + "the Vertices array length is not a multiple of 3");
  const int pointCount = static_cast<int>(vertices.Size() / 3);
  const NumberArray pvi = PackedChildArray(record, "PolygonVertexIndex");
  const NumberArray edges = PackedChildArray(record, "Edges");

  // The large arrays of a mesh are unpacked and converted side by side; each job writes only its
  // own array and message.
  ParallelJobs jobs;
  JobMessages messages;
  std::string* message = messages.Slot();
  jobs.Add(
      [&vertices, mesh, message] {
        const std::string error = FillGroups(mesh->ControlPoints(), vertices, 3, [](const double* p, size_t) {
          return FbxVector4(p[0], p[1], p[2], 1.0);
        });
        if (!error.empty()) *message = "Vertices: " + error;
        vertices.Release();
      },
      vertices.Size());
  std::vector<int> polygonVertices, starts;
  message = messages.Slot();
  jobs.Add(
      [&pvi, &polygonVertices, &starts, pointCount, message] {
        std::string error = FillInts(polygonVertices, pvi);
        if (error.empty())
          error = SplitPolygons(polygonVertices, pointCount, starts);
        else
          error = "PolygonVertexIndex: " + error;
        *message = error;
        pvi.Release();
      },
      pvi.Size());
  std::vector<int> edgeList;
  const uint32_t polygonVertexCount = pvi.Size();  // read here: the polygon job releases pvi
  message = messages.Slot();
  jobs.Add(
      [&edges, &edgeList, polygonVertexCount, message] {
        const std::string error = FillInts(edgeList, edges);
        if (!error.empty()) {
          *message = "Edges: " + error;
        } else {
          for (size_t i = 0; i < edgeList.size(); ++i) {
            if (edgeList[i] < 0 || uint32_t(edgeList[i]) >= polygonVertexCount) {
              *message = "edge " + std::to_string(i) + " is out of range";
              break;
            }
          }
        }
        edges.Release();
      },
      edges.Size());
  ReadLayerElements(mesh, record, jobs, messages);
  jobs.Run();
  const std::string error = messages.First();
  if (!error.empty()) return Fail(what + error);
  mesh->SetPolygons(std::move(polygonVertices), std::move(starts));
  mesh->SetMeshEdges(std::move(edgeList));
  return true;
}

bool SceneBuilder::KeepNormalsPacked(FbxLayerElementNormal* element, const NumberArray& normals,
                                     const NumberArray& w, ParallelJobs& jobs, JobMessages& messages) {
  const Property* packed = normals.PackedProperty();
  if (!packed || !mDoc.KeptBytes() || normals.Type() != PropertyType::DoubleArray || normals.Size() % 3 != 0 ||
      w.Size() != 0)
    return false;
  constexpr size_t kGroupBytes = 3 * sizeof(double);
  auto kept = std::make_shared<const KeptArray>(*packed, mDoc.KeptBytes());
  element->GetDirectArray().SetPacked(normals.Size() / 3, [kept](const auto& sink) {
    // Converted a few thousand at a time, in the order of the file.
    std::vector<FbxVector4> piece;
    piece.reserve(4096);
    kept->UnpackTo(kGroupBytes, [&](const void* data, size_t bytes) {
      const auto* p = static_cast<const unsigned char*>(data);
      for (size_t at = 0; at < bytes; at += kGroupBytes) {
        double v[3];
        std::memcpy(v, p + at, kGroupBytes);
        piece.emplace_back(v[0], v[1], v[2], 0.0);
        if (piece.size() == piece.capacity() || at + kGroupBytes >= bytes) {
          sink(piece.data(), piece.size());
          piece.clear();
        }
      }
    });
  });
  // Damage is looked for now, so that a damaged file fails as when the normals are read at once.
  std::string* message = messages.Slot();
  jobs.Add(
      [kept, message] {
        const std::string error = kept->UnpackTo(kGroupBytes, [](const void*, size_t) {});
        if (!error.empty()) *message = "Normals: " + error;
      },
      normals.Size());
  return true;
}

void SceneBuilder::ReadLayerElements(FbxGeometryBase* geometry, const Node* record, ParallelJobs& jobs,
                                     JobMessages& messages) {
  // Elements of each kind in the order of their layer index.
  struct Entry {
    int64_t index;
    const Node* node;
  };
  std::vector<Entry> entries;
  for (const Node* c = record->FirstChild(); c; c = c->NextSibling()) {
    if (c->Name().substr(0, 12) != "LayerElement") continue;
    entries.push_back({c->PropertyCount() && c->Prop(0).IsNumber() ? c->Prop(0).Int() : 0, c});
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.index < b.index; });
  for (const Entry& entry : entries) {
    const Node* e = entry.node;
    const std::string_view kind = e->Name();
    const std::string name(ChildString(e, "Name"));
    const FbxLayerElement::EMappingMode mapping = MappingOf(ChildString(e, "MappingInformationType"));
    const FbxLayerElement::EReferenceMode reference = ReferenceOf(ChildString(e, "ReferenceInformationType"));
    auto setup = [&](FbxLayerElement* element) {
      element->SetName(name.c_str());
      element->SetMappingMode(mapping);
      element->SetReferenceMode(reference);
    };
    // Adds a job that fills `values` from the array `arrayName` with fill(values, array), which
    // gives an empty string or what is wrong.
    auto add = [&](auto* values, std::string_view arrayName, auto fill) {
      const NumberArray a = PackedChildArray(e, arrayName);
      std::string* message = messages.Slot();
      jobs.Add(
          [values, a, fill, message, arrayName] {
            const std::string error = fill(*values, a);
            if (!error.empty()) *message = std::string(arrayName) + ": " + error;
            a.Release();
          },
          a.Size());
    };
    auto ints = [](std::vector<int>& values, const NumberArray& a) { return FillInts(values, a); };
    auto readIndex = [&](FbxLayerElementArrayTemplate<int>& index, std::string_view arrayName) {
      add(&index.Values(), arrayName, ints);
    };
    if (kind == "LayerElementNormal") {
      FbxGeometryElementNormal* n = geometry->CreateElementNormal();
      setup(n);
      const NumberArray w = ChildArray(e, "NormalsW");
      if (!w.Error().empty()) messages.Slot()->assign("NormalsW: " + w.Error());
      if (KeepNormalsPacked(n, PackedChildArray(e, "Normals"), w, jobs, messages)) {
        readIndex(n->GetIndexArray(), "NormalsIndex");
        continue;
      }
      add(&n->GetDirectArray().Values(), "Normals",
          [w](std::vector<FbxVector4>& values, const NumberArray& a) {
            const std::string error = FillGroups(values, a, 3, [&w](const double* v, size_t i) {
              return FbxVector4(v[0], v[1], v[2], i < w.Size() ? w.Double(static_cast<uint32_t>(i)) : 0.0);
            });
            w.Release();
            return error;
          });
      readIndex(n->GetIndexArray(), "NormalsIndex");
    } else if (kind == "LayerElementUV") {
      FbxGeometryElementUV* uv = geometry->CreateElementUV(name.c_str());
      setup(uv);
      add(&uv->GetDirectArray().Values(), "UV", [](std::vector<FbxVector2>& values, const NumberArray& a) {
        return FillGroups(values, a, 2, [](const double* v, size_t) { return FbxVector2(v[0], v[1]); });
      });
      readIndex(uv->GetIndexArray(), "UVIndex");
    } else if (kind == "LayerElementColor") {
      FbxGeometryElementVertexColor* color = geometry->CreateElementVertexColor();
      setup(color);
      add(&color->GetDirectArray().Values(), "Colors",
          [](std::vector<FbxColor>& values, const NumberArray& a) {
            return FillGroups(values, a, 4,
                              [](const double* v, size_t) { return FbxColor(v[0], v[1], v[2], v[3]); });
          });
      readIndex(color->GetIndexArray(), "ColorIndex");
    } else if (kind == "LayerElementSmoothing") {
      FbxGeometryElementSmoothing* s = geometry->CreateElementSmoothing();
      setup(s);
      add(&s->GetDirectArray().Values(), "Smoothing", ints);
      readIndex(s->GetIndexArray(), "SmoothingIndex");
    } else if (kind == "LayerElementMaterial") {
      FbxGeometryElementMaterial* m = geometry->CreateElementMaterial();
      setup(m);
      m->SetReferenceMode(FbxLayerElement::eIndexToDirect);
      readIndex(m->GetIndexArray(), "Materials");
    }
  }
}

bool SceneBuilder::ReadShape(FbxShape* shape, const Node* record, std::string_view name) {
  ShapeInfo& info = mShapes[shape];
  NumberArray indexes = ChildArray(record, "Indexes");
  NumberArray vertices = ChildArray(record, "Vertices");
  NumberArray normals = ChildArray(record, "Normals");
  for (const NumberArray* a : {&indexes, &vertices, &normals})
    if (!a->Error().empty()) return Fail("Shape \"" + std::string(name) + "\": " + a->Error());
  if (vertices.Size() / 3 < indexes.Size())
    return Fail("Shape \"" + std::string(name) + "\": fewer Vertices than Indexes");
  info.indices.resize(indexes.Size());
  info.offsets.resize(indexes.Size());
  for (uint32_t i = 0; i < indexes.Size(); ++i) {
    const int64_t index = indexes.Int(i);
    if (index < 0 || index > 0x3fffffff)
      return Fail("Shape \"" + std::string(name) + "\": bad control point index");
    info.indices[i] = static_cast<int>(index);
    info.offsets[i] =
        FbxVector4(vertices.Double(3 * i), vertices.Double(3 * i + 1), vertices.Double(3 * i + 2), 0.0);
  }
  if (normals.Size() / 3 >= indexes.Size()) {
    info.normalOffsets.resize(indexes.Size());
    for (uint32_t i = 0; i < indexes.Size(); ++i)
      info.normalOffsets[i] =
          FbxVector4(normals.Double(3 * i), normals.Double(3 * i + 1), normals.Double(3 * i + 2), 0.0);
  }
  shape->ControlPointIndices() = info.indices;
  return true;
}

void SceneBuilder::ReadCluster(FbxCluster* cluster, const Node* record) {
  NumberArray indexes = ChildArray(record, "Indexes");
  NumberArray weights = ChildArray(record, "Weights");
  const uint32_t count = std::min(indexes.Size(), weights.Size());
  cluster->Indices().reserve(count);
  cluster->Weights().reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    const int64_t index = indexes.Int(i);
    if (index < 0 || index > 0x7fffffff) continue;
    cluster->AddControlPointIndex(static_cast<int>(index), weights.Double(i));
  }
  cluster->SetTransformMatrix(MatrixOf(record, "Transform"));
  cluster->SetTransformLinkMatrix(MatrixOf(record, "TransformLink"));
  bool associate = false;
  const FbxAMatrix model = MatrixOf(record, "TransformAssociateModel", &associate);
  if (associate) cluster->SetTransformAssociateModelMatrix(model);
  mClusters.push_back(cluster);
}

void SceneBuilder::ReadCurve(FbxAnimCurve* curve, const Node* record) {
  double def = 0.0;
  if (ChildNumber(record, "Default", def)) curve->SetDefaultValue(def);
  NumberArray times = ChildArray(record, "KeyTime");
  NumberArray values = ChildArray(record, "KeyValueFloat");
  NumberArray flags = ChildArray(record, "KeyAttrFlags");
  NumberArray data = ChildArray(record, "KeyAttrDataFloat");
  NumberArray refs = ChildArray(record, "KeyAttrRefCount");
  const uint32_t count = std::min(times.Size(), values.Size());
  std::vector<FbxAnimCurveKey>& keys = curve->Keys();
  keys.reserve(count);
  // The attributes (flags, slopes, weights) of attribute set `set`, as a key without time and value.
  auto attributes = [&flags, &data, &refs](uint32_t set) {
    FbxAnimCurveKey key;
    if (set < flags.Size() && refs.Size()) {
      key.SetFlags(static_cast<int>(flags.Int(set)));
      if (4 * set + 3 < data.Size()) {
        key.SetDataFloat(FbxAnimCurveDef::eRightSlope, data.FloatBits(4 * set));
        key.SetDataFloat(FbxAnimCurveDef::eNextLeftSlope, data.FloatBits(4 * set + 1));
        const uint32_t weights = data.Bits(4 * set + 2);
        if (key.GetInterpolation() == FbxAnimCurveDef::eInterpolationCubic &&
            (key.GetTangentMode() & FbxAnimCurveDef::eTangentTCB)) {
          key.SetDataFloat(FbxAnimCurveDef::eTCBBias, data.FloatBits(4 * set + 2));
        } else if (weights != 0) {
          key.SetDataFloat(FbxAnimCurveDef::eRightWeight, static_cast<float>(weights & 0xffff) / 10000.0f);
          key.SetDataFloat(FbxAnimCurveDef::eNextLeftWeight, static_cast<float>(weights >> 16) / 10000.0f);
        }
      }
    } else {
      key.SetFlags(FbxAnimCurveDef::eInterpolationLinear);
    }
    return key;
  };
  // Times and values are nearly always 64-bit integers and floats: read straight from the arrays.
  const int64_t* times64 = times.Int64s();
  const float* floats = values.Floats();
  uint32_t set = 0;
  int64_t left = refs.Size() ? refs.Int(0) : 0;
  // Consecutive keys share their set's attributes, worked out once per run of keys.
  FbxAnimCurveKey shared = attributes(0);
  uint32_t sharedSet = 0;
  for (uint32_t k = 0; k < count; ++k) {
    while (left <= 0 && set + 1 < refs.Size()) left = refs.Int(++set);
    if (set != sharedSet) {
      shared = attributes(set);
      sharedSet = set;
    }
    const FbxTime time(times64 ? times64[k] : times.Int(k));
    --left;
    // Keys must go forward in time; a key at or before its predecessor replaces it.
    while (!keys.empty() && keys.back().GetTime() >= time) keys.pop_back();
    FbxAnimCurveKey& key = keys.emplace_back(shared);
    key.SetTime(time);
    key.SetValue(floats ? floats[k] : static_cast<float>(values.Double(k)));
  }
}

void SceneBuilder::ReadCurveNode(FbxAnimCurveNode* node, const Node* record) {
  const Node* own = record->FindChild("Properties70");
  if (!own) return;
  for (const Node* p = own->FirstChild(); p; p = p->NextSibling()) {
    if (p->Name() != "P" || p->PropertyCount() < 4) continue;
    std::string_view name = p->Prop(0).String();
    if (name.substr(0, 2) == "d|") name.remove_prefix(2);
    if (name.empty()) continue;
    const double value = p->PropertyCount() > 4 && p->Prop(4).IsNumber() ? p->Prop(4).Double() : 0.0;
    node->AddChannel(std::string(name).c_str(), value);
  }
}

bool SceneBuilder::CreateObject(const Node* record) {
  const int64_t id = DocumentIndex::ObjectId(*record);
  if (id == 0 || mObjects.count(id) || mVideos.count(id)) return true;
  const std::string_view type = record->Name();
  const std::string name(DocumentIndex::ObjectName(*record));
  const std::string_view subclass = DocumentIndex::ObjectSubclass(*record);
  FbxObject* object = nullptr;
  if (type == "Model") {
    object = FbxNode::Create(mScene, name.c_str());
  } else if (type == "NodeAttribute") {
    if (subclass == "LimbNode" || subclass == "Limb" || subclass == "Root" || subclass == "Effector") {
      FbxSkeleton* s = FbxSkeleton::Create(mScene, name.c_str());
      s->SetSkeletonType(subclass == "Root"       ? FbxSkeleton::eRoot
                         : subclass == "Limb"     ? FbxSkeleton::eLimb
                         : subclass == "Effector" ? FbxSkeleton::eEffector
                                                  : FbxSkeleton::eLimbNode);
      object = s;
    } else if (subclass == "Null") {
      object = FbxNull::Create(mScene, name.c_str());
    } else if (subclass == "Camera") {
      object = FbxCamera::Create(mScene, name.c_str());
    } else if (subclass == "Marker") {
      object = FbxMarker::Create(mScene, name.c_str());
    } else {
      static const std::pair<std::string_view, FbxNodeAttribute::EType> kKinds[] = {
          {"Light", FbxNodeAttribute::eLight},
          {"CameraStereo", FbxNodeAttribute::eCameraStereo},
          {"CameraSwitcher", FbxNodeAttribute::eCameraSwitcher},
          {"OpticalReference", FbxNodeAttribute::eOpticalReference},
          {"OpticalMarker", FbxNodeAttribute::eOpticalMarker},
          {"Boundary", FbxNodeAttribute::eBoundary},
          {"LodGroup", FbxNodeAttribute::eLODGroup},
          {"SubDiv", FbxNodeAttribute::eSubDiv},
          {"CachedEffect", FbxNodeAttribute::eCachedEffect}};
      FbxNodeAttribute* a = FbxNodeAttribute::Create(mScene, name.c_str());
      for (const auto& k : kKinds)
        if (k.first == subclass) a->SetAttributeType(k.second);
      object = a;
    }
  } else if (type == "Geometry") {
    if (subclass == "Mesh") {
      FbxMesh* mesh = FbxMesh::Create(mScene, name.c_str());
      object = mesh;
      mObjects[id] = object;
      ApplyProperties(object, record);
      return ReadMesh(mesh, record, name);
    }
    if (subclass == "Shape") {
      FbxShape* shape = FbxShape::Create(mScene, name.c_str());
      mObjects[id] = shape;
      return ReadShape(shape, record, name);
    }
    static const std::pair<std::string_view, FbxNodeAttribute::EType> kKinds[] = {
        {"Nurbs", FbxNodeAttribute::eNurbs},
        {"NurbsCurve", FbxNodeAttribute::eNurbsCurve},
        {"NurbsSurface", FbxNodeAttribute::eNurbsSurface},
        {"TrimNurbsSurface", FbxNodeAttribute::eTrimNurbsSurface},
        {"Patch", FbxNodeAttribute::ePatch},
        {"Line", FbxNodeAttribute::eLine}};
    FbxNodeAttribute* a = FbxNodeAttribute::Create(mScene, name.c_str());
    for (const auto& k : kKinds)
      if (k.first == subclass) a->SetAttributeType(k.second);
    object = a;
  } else if (type == "Material") {
    std::string model = Lower(ChildString(record, "ShadingModel"));
    if (model.empty()) {
      if (const Node* own = record->FindChild("Properties70"))
        for (const Node* p = own->FirstChild(); p; p = p->NextSibling())
          if (p->PropertyCount() > 4 && p->Prop(0).String() == "ShadingModel")
            model = Lower(p->Prop(4).String());
    }
    if (model == "phong")
      object = FbxSurfacePhong::Create(mScene, name.c_str());
    else if (model == "lambert")
      object = FbxSurfaceLambert::Create(mScene, name.c_str());
    else
      object = FbxSurfaceMaterial::Create(mScene, name.c_str());
  } else if (type == "Texture") {
    FbxFileTexture* t = FbxFileTexture::Create(mScene, name.c_str());
    t->SetFileName(std::string(ChildString(record, "FileName")).c_str());
    t->SetRelativeFileName(std::string(ChildString(record, "RelativeFilename")).c_str());
    object = t;
  } else if (type == "Video") {
    VideoInfo& v = mVideos[id];
    v.fileName = ChildString(record, "Filename");
    if (v.fileName.empty()) v.fileName = ChildString(record, "FileName");
    v.relativeFileName = ChildString(record, "RelativeFilename");
    if (const Node* content = record->FindChild("Content"))
      for (const Property& p : *content)
        if (p.IsString() && p.Count() > 0) v.content = &p;
    return true;
  } else if (type == "Deformer") {
    if (subclass == "Skin") {
      FbxSkin* skin = FbxSkin::Create(mScene, name.c_str());
      const std::string_view skinning = ChildString(record, "SkinningType");
      if (skinning == "Rigid") skin->SetSkinningType(FbxSkin::eRigid);
      if (skinning == "DualQuaternion") skin->SetSkinningType(FbxSkin::eDualQuaternion);
      if (skinning == "Blend") skin->SetSkinningType(FbxSkin::eBlend);
      double accuracy = 50.0;
      if (ChildNumber(record, "Link_DeformAcuracy", accuracy)) skin->SetDeformAccuracy(accuracy);
      object = skin;
    } else if (subclass == "BlendShape") {
      object = FbxBlendShape::Create(mScene, name.c_str());
    } else if (subclass == "Cluster") {
      FbxCluster* cluster = FbxCluster::Create(mScene, name.c_str());
      ReadCluster(cluster, record);
      object = cluster;
    } else if (subclass == "BlendShapeChannel") {
      FbxBlendShapeChannel* channel = FbxBlendShapeChannel::Create(mScene, name.c_str());
      NumberArray full = ChildArray(record, "FullWeights");
      std::vector<double>& weights = mFullWeights[channel];
      for (uint32_t i = 0; i < full.Size(); ++i) weights.push_back(full.Double(i));
      double percent = 0.0;
      if (ChildNumber(record, "DeformPercent", percent)) channel->DeformPercent.Set(percent);
      object = channel;
    }
  } else if (type == "Pose") {
    FbxPose* pose = FbxPose::Create(mScene, name.c_str());
    pose->SetIsBindPose(Lower(subclass) == "bindpose" || Lower(ChildString(record, "Type")) == "bindpose");
    mScene->AddPose(pose);
    mPoseRecords.push_back(record);
    object = pose;
  } else if (type == "AnimationStack") {
    object = FbxAnimStack::Create(mScene, name.c_str());
  } else if (type == "AnimationLayer") {
    object = FbxAnimLayer::Create(mScene, name.c_str());
  } else if (type == "AnimationCurveNode") {
    FbxAnimCurveNode* node = FbxAnimCurveNode::Create(mScene, name.c_str());
    ReadCurveNode(node, record);
    mObjects[id] = node;
    return true;
  } else if (type == "AnimationCurve") {
    FbxAnimCurve* curve = FbxAnimCurve::Create(mScene, name.c_str());
    const Node* keyTimes = record->FindChild("KeyTime");
    const Property* times = keyTimes && keyTimes->PropertyCount() ? &keyTimes->Prop(0) : nullptr;
    const size_t keys = times && times->IsArray() ? (times->IsPacked() ? times->PackedCount() : times->Count()) : 0;
    mCurveJobs.Add([curve, record] { ReadCurve(curve, record); }, 4 * keys);
    mObjects[id] = curve;
    return true;
  }
  if (!object) return true;
  mObjects[id] = object;
  ApplyProperties(object, record);
  return true;
}

template <class T>
T* As(FbxObject* o) {
  return o && o->GetClassId().Is(T::ClassId) ? static_cast<T*>(o) : nullptr;
}

bool SceneBuilder::Connect(const fbxfile::Connection& c) {
  FbxObject* src = nullptr;
  if (auto it = mObjects.find(c.source); it != mObjects.end()) src = it->second;
  FbxObject* dst = nullptr;
  if (c.destination == 0)
    dst = mScene->GetRootNode();
  else if (auto it = mObjects.find(c.destination); it != mObjects.end())
    dst = it->second;

  if (c.kind == fbxfile::ConnectionKind::ObjectObject) {
    if (!dst) return true;
    if (!src) {
      if (auto video = mVideos.find(c.source); video != mVideos.end())
        if (FbxFileTexture* t = As<FbxFileTexture>(dst)) mTextureVideo[t] = c.source;
      return true;
    }
    if (FbxNode* child = As<FbxNode>(src)) {
      if (FbxNode* parent = As<FbxNode>(dst)) {
        if (!child->GetParent()) parent->AddChild(child);
      } else if (FbxCluster* cluster = As<FbxCluster>(dst)) {
        cluster->SetLink(child);
      }
    } else if (FbxNodeAttribute* a = As<FbxNodeAttribute>(src)) {
      if (FbxNode* node = As<FbxNode>(dst)) {
        if (dst != mScene->GetRootNode() && !As<FbxShape>(src)) node->AddNodeAttribute(a);
      } else if (FbxShape* shape = As<FbxShape>(src)) {
        if (FbxBlendShapeChannel* channel = As<FbxBlendShapeChannel>(dst)) {
          const std::vector<double>& full = mFullWeights[channel];
          const size_t at = static_cast<size_t>(channel->GetTargetShapeCount());
          channel->AddTargetShape(shape, at < full.size() ? full[at] : 100.0);
        }
      }
    } else if (FbxSurfaceMaterial* m = As<FbxSurfaceMaterial>(src)) {
      if (FbxNode* node = As<FbxNode>(dst)) node->AddMaterial(m);
    } else if (FbxDeformer* d = As<FbxDeformer>(src)) {
      if (FbxGeometry* g = As<FbxGeometry>(dst)) g->AddDeformer(d);
    } else if (FbxCluster* cluster = As<FbxCluster>(src)) {
      if (FbxSkin* skin = As<FbxSkin>(dst)) skin->AddCluster(cluster);
    } else if (FbxBlendShapeChannel* channel = As<FbxBlendShapeChannel>(src)) {
      if (FbxBlendShape* shape = As<FbxBlendShape>(dst)) shape->AddBlendShapeChannel(channel);
    } else if (As<FbxAnimLayer>(src)) {
      if (FbxAnimStack* stack = As<FbxAnimStack>(dst)) stack->AddMember(src);
    } else if (As<FbxAnimCurveNode>(src)) {
      if (FbxAnimLayer* layer = As<FbxAnimLayer>(dst)) layer->AddMember(src);
    }
    return true;
  }
  if (c.kind != fbxfile::ConnectionKind::ObjectProperty || !src || !dst) return true;
  std::string propertyName(c.destinationProperty);
  if (FbxAnimCurveNode* node = As<FbxAnimCurveNode>(dst)) {
    if (FbxAnimCurve* curve = As<FbxAnimCurve>(src)) {
      std::string_view channel = c.destinationProperty;
      if (channel.substr(0, 2) == "d|") channel.remove_prefix(2);
      int index = node->GetChannelIndex(std::string(channel).c_str());
      if (index < 0) {
        node->AddChannel(std::string(channel).c_str(), curve->GetDefaultValue());
        index = node->GetChannelIndex(std::string(channel).c_str());
      }
      if (index >= 0) node->ConnectToChannel(curve, static_cast<unsigned int>(index));
    }
    return true;
  }
  FbxProperty property = dst->FindProperty(propertyName.c_str());
  if (!property.IsValid()) {
    if (FbxAnimCurveNode* node = As<FbxAnimCurveNode>(src)) {
      // Animation of a property the object does not declare: add it with the curve node's shape.
      const unsigned int channels = node->GetChannelsCount();
      property =
          FbxProperty::Create(dst, channels >= 3 ? FbxVectorDT : FbxNumberDT, propertyName.c_str(), false);
      for (unsigned int ch = 0; ch < channels && ch < 4; ++ch)
        property.SetNumber(static_cast<int>(ch), node->GetChannelValue(static_cast<int>(ch)));
    } else if (As<FbxTexture>(src)) {
      property = FbxProperty::Create(dst, FbxColor3DT, propertyName.c_str(), false);
    } else {
      return true;
    }
  }
  if (As<FbxAnimCurveNode>(src)) property.ModifyFlag(FbxPropertyFlags::eAnimatable, true);
  property.ConnectSrcObject(src);
  return true;
}

void SceneBuilder::ReadPoses() {
  for (const Node* record : mPoseRecords) {
    FbxPose* pose = As<FbxPose>(mObjects[DocumentIndex::ObjectId(*record)]);
    if (!pose) continue;
    for (const Node* entry = record->FindChild("PoseNode"); entry;
         entry = entry->FindNextSibling("PoseNode")) {
      const Node* nodeId = entry->FindChild("Node");
      if (!nodeId || !nodeId->PropertyCount() || !nodeId->Prop(0).IsInteger()) continue;
      auto it = mObjects.find(nodeId->Prop(0).Int());
      FbxNode* node = it == mObjects.end() ? nullptr : As<FbxNode>(it->second);
      if (!node) continue;
      double local = 0.0;
      ChildNumber(entry, "Local", local);
      pose->Add(node, FbxMatrix(MatrixOf(entry, "Matrix")), local != 0.0);
    }
  }
}

void SceneBuilder::FinishClusters() {
  for (FbxCluster* cluster : mClusters) {
    // Files store the geometry's bind matrix relative to the joint's; callers get it global.
    FbxAMatrix link, transform;
    cluster->GetTransformLinkMatrix(link);
    cluster->GetTransformMatrix(transform);
    cluster->SetTransformMatrix(link * transform);
    // Influences on control points that the skinned geometry does not have are dropped: users
    // of the indices address the geometry's points with them.
    FbxSkin* skin = cluster->GetDstObject<FbxSkin>(0);
    FbxGeometry* geometry = skin ? skin->GetGeometry() : nullptr;
    if (!geometry) continue;
    const int count = geometry->GetControlPointsCount();
    std::vector<int>& indices = cluster->Indices();
    std::vector<double>& weights = cluster->Weights();
    size_t kept = 0;
    for (size_t i = 0; i < indices.size(); ++i) {
      if (indices[i] >= count) continue;
      indices[kept] = indices[i];
      weights[kept] = weights[i];
      ++kept;
    }
    indices.resize(kept);
    weights.resize(kept);
  }
}

bool SceneBuilder::FinishShapes() {
  for (auto& [shape, info] : mShapes) {
    FbxGeometry* base = shape->GetBaseGeometry();
    // A target that deforms no geometry has nothing to be absolute to: it keeps its indices only.
    if (!base) continue;
    const int count = base->GetControlPointsCount();
    for (int index : info.indices)
      if (index >= count)
        return Fail("Shape \"" + shape->Name() + "\": control point " + std::to_string(index) + " of " +
                    std::to_string(count));
    const int needed = count;
    std::vector<FbxVector4>& points = shape->ControlPoints();
    points.assign(needed, FbxVector4(0, 0, 0, 1));
    for (int i = 0; i < count; ++i) points[i] = base->GetControlPointAt(i);
    for (size_t i = 0; i < info.indices.size(); ++i) {
      FbxVector4& p = points[info.indices[i]];
      p = p + info.offsets[i];
      p[3] = 1.0;
    }
    if (info.normalOffsets.empty()) continue;
    // Normals per control point: the base geometry's (by control point, or the average of the
    // corners' normals) plus the file's offsets.
    std::vector<FbxVector4> normals(needed, FbxVector4(0, 0, 0, 0));
    FbxMesh* mesh = As<FbxMesh>(base);
    FbxGeometryElementNormal* baseNormals = mesh ? mesh->GetElementNormal(0) : nullptr;
    if (baseNormals) {
      auto resolve = [&](int position) {
        const int direct = baseNormals->GetReferenceMode() == FbxLayerElement::eDirect
                               ? position
                               : baseNormals->GetIndexArray().GetAt(position);
        return baseNormals->GetDirectArray().GetAt(direct);
      };
      if (baseNormals->GetMappingMode() == FbxLayerElement::eByControlPoint) {
        for (int i = 0; i < count; ++i) normals[i] = resolve(i);
      } else if (baseNormals->GetMappingMode() == FbxLayerElement::eByPolygonVertex) {
        const std::vector<int>& pv = mesh->PolygonVertices();
        for (size_t i = 0; i < pv.size(); ++i) normals[pv[i]] = normals[pv[i]] + resolve(static_cast<int>(i));
        for (FbxVector4& n : normals) n.Normalize();
      }
    }
    for (size_t i = 0; i < info.indices.size(); ++i) normals[info.indices[i]] += info.normalOffsets[i];
    FbxGeometryElementNormal* element = shape->CreateElementNormal();
    element->SetMappingMode(FbxLayerElement::eByControlPoint);
    element->SetReferenceMode(FbxLayerElement::eDirect);
    for (FbxVector4& n : normals) n[3] = 0.0;
    element->GetDirectArray().Values() = std::move(normals);
  }
  return true;
}

bool SceneBuilder::CheckDepth() {
  // Hierarchies deeper than any rig (a hostile chain of a million models) are refused here, so
  // that nothing walking the tree later runs out of stack.
  constexpr int kMaxDepth = 2048;
  std::vector<std::pair<FbxNode*, int>> stack{{mScene->GetRootNode(), 0}};
  while (!stack.empty()) {
    auto [node, depth] = stack.back();
    stack.pop_back();
    if (depth > kMaxDepth)
      return Fail("The node hierarchy is deeper than " + std::to_string(kMaxDepth) + " levels");
    for (int i = 0; i < node->GetChildCount(); ++i) stack.emplace_back(node->GetChild(i), depth + 1);
  }
  return true;
}

std::string SceneBuilder::ExtractMedia(const VideoInfo& video, int64_t id) {
  // Only the last part of the stored name is used, so that a name such as "../../x" cannot
  // place the file outside the media folder.
  std::string leaf = FbxPathUtils::GetFileName(
                         (video.relativeFileName.empty() ? video.fileName : video.relativeFileName).c_str())
                         .Str();
  if (leaf.empty() || leaf == "." || leaf == ".." || leaf.find('\0') != std::string::npos)
    leaf = "embedded_" + std::to_string(id);
  const std::string folder = FbxPathUtils::GetFolderName(mPath.c_str()).Str();
  const std::string stem = FbxPathUtils::GetFileName(mPath.c_str(), false).Str();
  const std::string mediaFolder = (folder.empty() ? std::string(".") : folder) + "/" + stem + ".fbm";
  std::error_code ec;
  std::filesystem::create_directories(mediaFolder, ec);
  const std::string target = mediaFolder + "/" + leaf;
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  if (!out) return std::string();
  const std::string_view bytes = video.content->String();
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return out ? target : std::string();
}

void SceneBuilder::FinishTextures() {
  std::unordered_map<int64_t, std::string> extracted;
  for (auto& [texture, videoId] : mTextureVideo) {
    const VideoInfo& video = mVideos[videoId];
    if (std::strlen(texture->GetFileName()) == 0) texture->SetFileName(video.fileName.c_str());
    if (std::strlen(texture->GetRelativeFileName()) == 0)
      texture->SetRelativeFileName(video.relativeFileName.c_str());
    if (!video.content) continue;
    auto it = extracted.find(videoId);
    if (it == extracted.end()) it = extracted.emplace(videoId, ExtractMedia(video, videoId)).first;
    if (!it->second.empty()) texture->SetFileName(it->second.c_str());
  }
}

bool SceneBuilder::Build() {
  ReadSettings();
  ReadDocumentInfo();
  const Node* objects = mDoc.Find("Objects");
  const uint32_t total = objects ? objects->ChildCount() : 0;
  uint32_t done = 0;
  if (objects) {
    for (const Node* o = objects->FirstChild(); o; o = o->NextSibling()) {
      if (!CreateObject(o)) return false;
      if (++done % 4096 == 0 && !Progress(50.0f + 40.0f * done / std::max(total, 1u))) return false;
    }
  }
  mCurveJobs.Run();
  for (const fbxfile::Connection& c : mIndex.Connections())
    if (!Connect(c)) return false;
  if (!CheckDepth()) return false;
  ReadPoses();
  FinishClusters();
  if (!FinishShapes()) return false;
  FinishTextures();
  // The stack named active in the file's document becomes the current one.
  if (const Node* documents = mDoc.Find("Documents")) {
    if (const Node* document = documents->FindChild("Document")) {
      const Node* own = document->FindChild("Properties70");
      for (const Node* p = own ? own->FirstChild() : nullptr; p; p = p->NextSibling()) {
        if (p->PropertyCount() < 5 || p->Prop(0).String() != "ActiveAnimStackName") continue;
        const std::string active(p->Prop(4).String());
        for (int i = 0; i < mScene->GetSrcObjectCount<FbxAnimStack>(); ++i)
          if (mScene->GetSrcObject<FbxAnimStack>(i)->Name() == active)
            mScene->SetCurrentAnimationStack(mScene->GetSrcObject<FbxAnimStack>(i));
      }
    }
  }
  return Progress(100.0f);
}

}  // namespace

bool ReadFbxScene(const std::string& path, FbxScene* scene, FbxStatus& status, const SceneProgress& progress,
                  int* fileVersion, std::vector<std::string>* warnings) {
  if (progress && !progress(0.0f, "Reading FBX")) {
    status.SetCode(FbxStatus::eFailure, "The import was cancelled");
    return false;
  }
  fbxfile::Document doc;
  // The large arrays of meshes stay packed in the file's bytes: the mesh conversion unpacks them
  // straight into the objects' arrays, side by side, instead of into the document first.
  fbxfile::ReadOptions options;
  options.leavePacked = [](std::string_view parent, std::string_view node) {
    if (parent == "Geometry") return node == "Vertices" || node == "PolygonVertexIndex" || node == "Edges";
    return parent.substr(0, 12) == "LayerElement" && node != "NormalsW";
  };
  const fbxfile::ReadStatus read = fbxfile::ReadFbxFile(path, doc, options);
  if (!read) {
    status.SetCode(FbxStatus::eInvalidFile, read.message.c_str());
    return false;
  }
  if (fileVersion) *fileVersion = static_cast<int>(doc.Version());
  if (progress && !progress(50.0f, "Reading FBX")) {
    status.SetCode(FbxStatus::eFailure, "The import was cancelled");
    return false;
  }
  // Everything made from here on is removed again if the build fails, so that the scene keeps
  // only what it held before.
  FbxManager* manager = scene->GetFbxManager();
  FbxObject* before = nullptr;
  for (FbxObject* o = manager->FirstObject(); o; o = o->mManagerNext) before = o;
  const FbxGlobalSettings settings = scene->GetGlobalSettings();
  FbxDocumentInfo* info = scene->GetDocumentInfo();
  std::vector<std::string> found;
  SceneBuilder builder(scene, doc, path, status, progress, &found);
  if (builder.Build()) {
    if (warnings) *warnings = std::move(found);
    return true;
  }
  std::vector<FbxObject*> created;
  for (FbxObject* o = before ? before->mManagerNext : manager->FirstObject(); o; o = o->mManagerNext)
    created.push_back(o);
  manager->DestroyObjects(created);
  scene->GetGlobalSettings() = settings;
  scene->SetDocumentInfo(info);
  return false;
}

}  // namespace fbxsdk
