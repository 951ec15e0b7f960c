// Reading a large binary FBX: our reader against assimp's ReadFile without post-processing.
// The file (a wavy grid of about a million triangles with normals, UVs, a skin and an animation) is
// made with our writer into a temporary folder the first time a benchmark needs it. Before timing,
// both readers read each file once and must find every polygon corner that was written. At the end
// the program prints the speed ratio of each pair from the medians of the repetitions (five unless
// --benchmark_repetitions says otherwise), also when only aggregates are reported.
#include <assimp/scene.h>
#include <benchmark/benchmark.h>
#include <assimp/Importer.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Kestrune/fbxfile/Document.h"
#include "Kestrune/fbxfile/FbxFile.h"
#include "Kestrune/fbxfile/Node.h"
#include "SampleScene.h"

namespace {

namespace fs = std::filesystem;

struct BenchFile {
  std::string path;
  size_t bytes = 0;
  int64_t corners = 0;  // polygon corners written
  std::string error;    // why the file cannot be read or the readers disagree; empty when they agree
  bool checked = false;
};

// The folder of the files, made with the first file; empty until then.
fs::path& Folder() {
  static fs::path dir;
  return dir;
}

// The file, made when first asked for. A file that could not be written keeps an error.
BenchFile& File(bool compressed) {
  static std::map<bool, BenchFile> files;
  BenchFile& f = files[compressed];
  if (!f.path.empty()) return f;
  if (Folder().empty()) {
    std::string tmpl = (fs::temp_directory_path() / "bench-fbxfile-XXXXXX").string();
    Folder() = mkdtemp(tmpl.data()) ? fs::path(tmpl) : fs::temp_directory_path();
  }
  fbxfile::Document doc;
  const auto counts = fbxfile::test::BuildSampleScene(doc, 708);
  fbxfile::WriteOptions wo;
  wo.compressArrays = compressed;
  f.path = (Folder() / (compressed ? "million-compressed.fbx" : "million-raw.fbx")).string();
  f.corners = counts.triangles * 3;
  std::error_code ec;
  if (!fbxfile::WriteFbxFile(doc, f.path, wo).ok) f.error = "cannot write " + f.path;
  f.bytes = f.error.empty() ? fs::file_size(f.path, ec) : 0;
  if (ec) f.error = "cannot measure " + f.path;
  std::fprintf(stderr, "%s: %lld triangles, %.1f MB\n", f.path.c_str(),
               static_cast<long long>(counts.triangles), f.bytes / 1e6);
  return f;
}

// The file after both readers have read it once, untimed, and found every polygon corner written:
// the corners of our mesh geometries' PolygonVertexIndex, and those of assimp's faces. Its error
// says what failed.
const BenchFile& CheckedFile(bool compressed) {
  BenchFile& f = File(compressed);
  if (f.checked || !f.error.empty()) return f;
  f.checked = true;
  fbxfile::Document doc;
  const fbxfile::ReadStatus st = fbxfile::ReadFbxFile(f.path, doc, fbxfile::ReadOptions());
  if (!st.ok) return f.error = "our reader refused the file: " + st.message, f;
  int64_t ours = 0;
  if (const fbxfile::Node* objects = doc.Find("Objects"))
    for (const fbxfile::Node* o = objects->FirstChild(); o; o = o->NextSibling())
      if (o->Name() == "Geometry")
        if (const fbxfile::Node* pvi = o->FindChild("PolygonVertexIndex")) ours += pvi->Prop(0).Count();
  Assimp::Importer importer;
  const aiScene* scene = importer.ReadFile(f.path, 0);
  if (!scene) return f.error = std::string("assimp refused the file: ") + importer.GetErrorString(), f;
  int64_t theirs = 0;
  for (unsigned m = 0; m < scene->mNumMeshes; ++m)
    for (unsigned i = 0; i < scene->mMeshes[m]->mNumFaces; ++i)
      theirs += scene->mMeshes[m]->mFaces[i].mNumIndices;
  if (ours != f.corners || theirs != f.corners)
    f.error = "the readers disagree: " + std::to_string(ours) + " corners read by ours, " +
              std::to_string(theirs) + " by assimp, " + std::to_string(f.corners) + " written";
  return f;
}

void ReadOurs(benchmark::State& state, bool compressed, bool parallel) {
  const BenchFile& f = CheckedFile(compressed);
  if (!f.error.empty()) {
    state.SkipWithError(f.error.c_str());
    return;
  }
  fbxfile::ReadOptions ro;
  ro.parallelDecompression = parallel;
  for (auto _ : state) {
    fbxfile::Document doc;
    const fbxfile::ReadStatus st = fbxfile::ReadFbxFile(f.path, doc, ro);
    if (!st.ok) state.SkipWithError(st.message.c_str());
    benchmark::DoNotOptimize(doc.Root().FirstChild());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes));
}

void ReadAssimp(benchmark::State& state, bool compressed) {
  const BenchFile& f = CheckedFile(compressed);
  if (!f.error.empty()) {
    state.SkipWithError(f.error.c_str());
    return;
  }
  for (auto _ : state) {
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(f.path, 0);
    if (!scene) state.SkipWithError(importer.GetErrorString());
    benchmark::DoNotOptimize(scene);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes));
}

void BM_Ours_Compressed(benchmark::State& s) {
  ReadOurs(s, true, true);
}
void BM_OursOneThread_Compressed(benchmark::State& s) {
  ReadOurs(s, true, false);
}
void BM_Assimp_Compressed(benchmark::State& s) {
  ReadAssimp(s, true);
}
void BM_Ours_Raw(benchmark::State& s) {
  ReadOurs(s, false, true);
}
void BM_Assimp_Raw(benchmark::State& s) {
  ReadAssimp(s, false);
}

BENCHMARK(BM_Ours_Compressed)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OursOneThread_Compressed)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Assimp_Compressed)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Ours_Raw)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Assimp_Raw)->Unit(benchmark::kMillisecond)->UseRealTime();

// Console output plus the ratios at the end, each from the two benchmarks' median wall times over
// the repetitions: the medians of the iterations' runs, or the reported median aggregates when only
// aggregates reach the reporter.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred || r.iterations <= 0) continue;
      const double seconds = r.real_accumulated_time / static_cast<double>(r.iterations);
      if (r.run_type == Run::RT_Iteration)
        times_[r.run_name.str()].push_back(seconds);
      else if (r.aggregate_name == "median")
        medians_[r.run_name.str()] = seconds;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    auto ratio = [&](const char* ours, const char* theirs) {
      auto a = Median(ours), b = Median(theirs);
      if (a > 0 && b > 0) std::printf("assimp / %s: %.2fx (medians of repetitions)\n", ours, b / a);
    };
    ratio("BM_Ours_Compressed", "BM_Assimp_Compressed");
    ratio("BM_OursOneThread_Compressed", "BM_Assimp_Compressed");
    ratio("BM_Ours_Raw", "BM_Assimp_Raw");
  }

 private:
  // The median wall time per iteration of the benchmark whose name is `prefix` or starts with
  // `prefix` and a '/', in seconds; 0 when it did not run.
  double Median(const std::string& prefix) const {
    auto matches = [&](const std::string& name) {
      return name.rfind(prefix, 0) == 0 && (name.size() == prefix.size() || name[prefix.size()] == '/');
    };
    for (const auto& [name, runs] : times_) {
      if (!matches(name) || runs.empty()) continue;
      std::vector<double> sorted = runs;
      std::sort(sorted.begin(), sorted.end());
      const size_t n = sorted.size();
      return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    }
    for (const auto& [name, median] : medians_)
      if (matches(name)) return median;
    return 0;
  }
  std::map<std::string, std::vector<double>> times_;
  std::map<std::string, double> medians_;
};

}  // namespace

int main(int argc, char** argv) {
  // Five repetitions unless the command line chooses a number.
  std::vector<char*> args(argv, argv + argc);
  std::string repetitions = "--benchmark_repetitions=5";
  if (std::none_of(argv + 1, argv + argc,
                   [](const char* a) { return std::strncmp(a, "--benchmark_repetitions", 23) == 0; }))
    args.push_back(repetitions.data());
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // Only the folder of the files that were made: a filter may have kept none or one of them.
  std::error_code ec;
  if (!Folder().empty() && Folder() != fs::temp_directory_path()) fs::remove_all(Folder(), ec);
  return 0;
}
