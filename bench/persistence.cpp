// Saving and loading a document of 100,000 objects holding 10,000,000 floats in all, against
// writing and reading the same number of bytes with plain fwrite and fread.
#include "objectmodel/BufferStream.h"
#include "objectmodel/DataObjectRegistration.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/FileStream.h"
#include "objectmodel/tests/PersistenceFixtures.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <memory>
#include <vector>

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
  for (auto _ : state) {
    if (!document->Save(Folder() + "doc.pom", nullptr, false, true)) state.SkipWithError("save failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * DocumentBytes()));
}

void BM_LoadDocument(benchmark::State& state) {
  Document()->Save(Folder() + "load.pom", nullptr, false, true);
  for (auto _ : state) {
    CFileObject* loaded = persisttest::NewDocument();
    QFile file(Folder() + "load.pom");
    file.open(QIODevice::ReadOnly);
    CFileStream stream(&file, false, false);
    loaded->Load(stream, nullptr);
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
  for (auto _ : state) {
    FILE* file = std::fopen(path.constData(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fflush(file);
    if (sync) fsync(fileno(file));
    std::fclose(file);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
void BM_RawFwrite(benchmark::State& state) {
  RawWrite(state, false);
}
void BM_RawFwriteSynced(benchmark::State& state) {
  RawWrite(state, true);
}

void BM_RawFread(benchmark::State& state) {
  std::vector<char> bytes(DocumentBytes(), 1);
  const QByteArray path = QFile::encodeName(Folder() + "raw.bin");
  FILE* out = std::fopen(path.constData(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), out);
  std::fclose(out);
  for (auto _ : state) {
    FILE* file = std::fopen(path.constData(), "rb");
    benchmark::DoNotOptimize(std::fread(bytes.data(), 1, bytes.size(), file));
    std::fclose(file);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

// The same, into a buffer allocated for each read, as a loader allocates what it reads into (the
// first touch of fresh memory costs page faults that the reused buffer above does not pay).
void BM_RawFreadFreshBuffer(benchmark::State& state) {
  const size_t size = DocumentBytes();
  const QByteArray path = QFile::encodeName(Folder() + "raw.bin");
  for (auto _ : state) {
    std::unique_ptr<char[]> bytes(new char[size]);
    FILE* file = std::fopen(path.constData(), "rb");
    benchmark::DoNotOptimize(std::fread(bytes.get(), 1, size, file));
    std::fclose(file);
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
