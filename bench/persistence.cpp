// Saving and loading a document of 100,000 objects holding 10,000,000 floats in all, against
// writing the same number of bytes with plain fwrite and reading the document's own bytes with plain
// fread.
//
// Both sides run on a heap of the same warmth: the program serves every allocation from the heap
// and never gives freed memory back to the system, and each benchmark runs its work once untimed
// first, so that neither the loader's objects nor the baseline's fresh buffer pay first-touch page
// faults that the other side does not. Before timing, a loaded document is checked to hold every
// object and float of the saved one, and the plain read to read every byte of the saved file.
// At the end the program prints the ratios of the medians of the repetitions.
#include "bench/support/MedianRatios.h"
#include "objectmodel/BufferStream.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/FileStream.h"
#include "objectmodel/tests/PersistenceFixtures.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <climits>
#include <cstdio>
#include <memory>
#include <vector>

#include <malloc.h>
#include <unistd.h>

// The objects of the benchmark: each holds its floats in one array member.
class CBenchSamples : public CDataObject {
  POM_DATA_OBJECT(CBenchSamples)

 public:
  static CMemberArrayStructAtom<float> __Samples;
  std::vector<float> samples;
};

POM_DATA_OBJECT_CLASS(CBenchSamples, CDataObject, "Benchmark Samples", 0, "");
POM_MEMBER(CBenchSamples, Samples, samples, 0);

namespace {

constexpr int Objects = 100000;
constexpr int FloatsPerObject = 100;

QString Folder() {
  static const QString folder = [] {
    const QString path = QDir::tempPath() + "/pomelia-bench-persistence/";
    QDir().mkpath(path);
    return path;
  }();
  return folder;
}

// A flat document: each object holds a name and 100 floats.
CFileObject* Document() {
  static CFileObject* document = [] {
    CFileObject* root = persisttest::NewDocument();
    for (int i = 0; i < Objects; ++i) {
      CBenchSamples* node = CBenchSamples::Create_();
      node->samples.assign(FloatsPerObject, static_cast<float>(i));
      node->ChangeParent(root);
    }
    return root;
  }();
  return document;
}

uint64_t DocumentBytes() {
  static const uint64_t size = [] {
    Document()->Save(Folder() + "size.pom", nullptr, false, true);
    return static_cast<uint64_t>(QFileInfo(Folder() + "size.pom").size());
  }();
  return size;
}

void BM_SaveDocument(benchmark::State& state) {
  CFileObject* document = Document();
  // Untimed first save, which also checks that it writes as many bytes as the plain write does.
  if (!document->Save(Folder() + "doc.pom", nullptr, false, true) ||
      static_cast<uint64_t>(QFileInfo(Folder() + "doc.pom").size()) != DocumentBytes()) {
    state.SkipWithError("the save did not write the document's bytes");
    return;
  }
  for (auto _ : state) {
    if (!document->Save(Folder() + "doc.pom", nullptr, false, true)) state.SkipWithError("save failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * DocumentBytes()));
}

// The saved document that the load and the plain reads read.
const QString& LoadFile() {
  static const QString path = [] {
    const QString file = Folder() + "load.pom";
    Document()->Save(file, nullptr, false, true);
    return file;
  }();
  return path;
}

CFileObject* LoadDocument() {
  CFileObject* loaded = persisttest::NewDocument();
  QFile file(LoadFile());
  file.open(QIODevice::ReadOnly);
  CFileStream stream(&file, false, false);
  loaded->Load(stream, nullptr);
  return loaded;
}

// Reads the whole saved file into `bytes` (of DocumentBytes() bytes); the count read.
size_t ReadFileInto(char* bytes) {
  const QByteArray path = QFile::encodeName(LoadFile());
  FILE* file = std::fopen(path.constData(), "rb");
  if (!file) return 0;
  const size_t read = std::fread(bytes, 1, DocumentBytes(), file);
  std::fclose(file);
  return read;
}

// Empty when a load gives back every object with its floats and a plain read every byte of the
// saved file; otherwise what differs.
const std::string& CheckLoadAndRead() {
  static const std::string disagreement = []() -> std::string {
    if (DocumentBytes() != static_cast<uint64_t>(QFileInfo(LoadFile()).size()))
      return "the saved files differ in size";
    std::unique_ptr<char[]> bytes(new char[DocumentBytes()]);
    if (ReadFileInto(bytes.get()) != DocumentBytes()) return "the plain read did not read the whole file";
    std::string found;
    CFileObject* loaded = nullptr;
    try {
      loaded = LoadDocument();
    } catch (...) {
      return "the document did not load";
    }
    int index = 0;
    for (CDataObject* child : loaded->GetChildren()) {
      auto* node = dynamic_cast<CBenchSamples*>(child);
      if (!node) continue;
      if (node->samples != std::vector<float>(FloatsPerObject, static_cast<float>(index)))
        found = "object " + std::to_string(index) + " lost its floats";
      if (!found.empty()) break;
      ++index;
    }
    if (found.empty() && index != Objects)
      found = "the loaded document has " + std::to_string(index) + " objects, not " + std::to_string(Objects);
    loaded->Destroy();
    return found;
  }();
  return disagreement;
}

void BM_LoadDocument(benchmark::State& state) {
  if (!CheckLoadAndRead().empty()) {
    state.SkipWithError(CheckLoadAndRead().c_str());
    return;
  }
  LoadDocument()->Destroy();  // untimed, as every benchmark here runs once first
  for (auto _ : state) {
    CFileObject* loaded = LoadDocument();
    state.PauseTiming();
    loaded->Destroy();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * DocumentBytes()));
}

// The same number of bytes with plain stdio, once as the bare call and once synced to disk as the
// document save does before it replaces the old file.
void RawWrite(benchmark::State& state, bool sync) {
  std::vector<char> bytes(DocumentBytes(), 1);
  const QByteArray path = QFile::encodeName(Folder() + "raw.bin");
  auto write = [&] {
    FILE* file = std::fopen(path.constData(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    std::fflush(file);
    if (sync) fsync(fileno(file));
    std::fclose(file);
    return written;
  };
  if (!write()) {  // untimed first write
    state.SkipWithError("the plain write failed");
    return;
  }
  for (auto _ : state) write();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
void BM_RawFwrite(benchmark::State& state) {
  RawWrite(state, false);
}
void BM_RawFwriteSynced(benchmark::State& state) {
  RawWrite(state, true);
}

// The saved document's bytes read with plain fread into one buffer reused for every read.
void BM_RawFread(benchmark::State& state) {
  if (!CheckLoadAndRead().empty()) {
    state.SkipWithError(CheckLoadAndRead().c_str());
    return;
  }
  std::vector<char> bytes(DocumentBytes(), 1);
  ReadFileInto(bytes.data());
  for (auto _ : state) benchmark::DoNotOptimize(ReadFileInto(bytes.data()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

// The same, into a buffer allocated for each read, as a loader allocates what it reads into. The
// buffer comes from the heap as the loader's objects do, so it is as warm as theirs.
void BM_RawFreadFreshBuffer(benchmark::State& state) {
  if (!CheckLoadAndRead().empty()) {
    state.SkipWithError(CheckLoadAndRead().c_str());
    return;
  }
  const size_t size = DocumentBytes();
  {
    std::unique_ptr<char[]> first(new char[size]);
    ReadFileInto(first.get());
  }
  for (auto _ : state) {
    std::unique_ptr<char[]> bytes(new char[size]);
    benchmark::DoNotOptimize(ReadFileInto(bytes.get()));
    benchmark::DoNotOptimize(bytes.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

BENCHMARK(BM_SaveDocument)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RawFwrite)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RawFwriteSynced)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LoadDocument)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RawFread)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RawFreadFreshBuffer)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  // Every allocation from the heap, none mapped on its own, and freed memory kept: what one side
  // has touched the other reuses, so both run on memory of the same warmth.
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, INT_MAX);
  return benchsupport::RunWithMedianRatios(
      argc, argv,
      {{"save", "BM_SaveDocument/min_time:2.000", "BM_RawFwriteSynced/min_time:2.000"},
       {"load", "BM_LoadDocument/min_time:2.000", "BM_RawFreadFreshBuffer/min_time:2.000"}});
}
