// The animation readers under damaged input and under many key times: seeded mutants of animated
// files through both readers never crash (the suite runs under AddressSanitizer and UBSan), and a
// stack of 2,000 nodes keyed at 100,000 distinct times reads in a child process whose peak
// resident size stays under 1 GB.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "AnimationRecording.h"

using namespace kestrunetest;

namespace {

// Counts keys without keeping them.
class CountingAnim final : public AnimImport {
 public:
  void AddTransKeyX(void* n, double s, float v) override { Count(n, s, v); }
  void AddTransKeyY(void* n, double s, float v) override { Count(n, s, v); }
  void AddTransKeyZ(void* n, double s, float v) override { Count(n, s, v); }
  void AddRotationKeyX(void* n, double s, float v) override { Count(n, s, v); }
  void AddRotationKeyY(void* n, double s, float v) override { Count(n, s, v); }
  void AddRotationKeyZ(void* n, double s, float v) override { Count(n, s, v); }
  void AddScaleKeyX(void* n, double s, float v) override { Count(n, s, v); }
  void AddScaleKeyY(void* n, double s, float v) override { Count(n, s, v); }
  void AddScaleKeyZ(void* n, double s, float v) override { Count(n, s, v); }
  void AddShapeWeightKey(void* c, double s, float v) override { Count(c, s, v); }
  void AddFOVKey(void* c, double s, float v) override { Count(c, s, v); }
  void SetOpacity(float) override {}
  void SetAdditive() override {}
  long keys = 0;
  double sum = 0.0;

 private:
  void Count(void*, double seconds, float value) {
    ++keys;
    sum += seconds + static_cast<double>(value);
  }
};

class CountingCallback final : public RecordingCallback {
 public:
  AnimImport* CreateAnim(const QString&) override { return &anim; }
  int CreateLayeredAnim(const QString&, int& animation) override { return animation = 1; }
  AnimImport* AddLayerToAnim(int, const QString&) override { return &anim; }
  void* GetBlendshapeController(void* channel) override { return channel; }
  CountingAnim anim;
};

// Both readers, the merged one first and again after the layered one has baked the pivots.
void ReadAnimation(const std::string& path) {
  CountingCallback callback;
  FBXImporter* importer = ImportAndWalk(path, callback);
  if (!importer) return;
  importer->EnumAnimationsMergeLayers();
  importer->EnumAnimationsWithLayers();
  importer->EnumAnimationsMergeLayers();
  DeleteImporter();
}

TEST(AnimationBadInput, SeededMutantsOfAnimatedFilesThroughBothReaders) {
  const std::vector<std::string> sources = {
      AnimationFolder() + "anim_merged.fbx", AnimationFolder() + "anim_layered.fbx",
      DataFolder() + "animated.fbx", "/usr/share/assimp/models/FBX/animation_with_skeleton.fbx",
      "/usr/share/assimp/models/FBX/huesitos.fbx"};
  const std::string folder = ScratchFolder("animation-mutants");
  std::mt19937 random(35);
  for (const std::string& source : sources) {
    const QByteArray bytes = ReadFileBytes(source);
    ASSERT_GT(bytes.size(), 1000) << source
                                  << " (the Debian package \"assimp-testmodels\" holds the assimp files)";
    ReadAnimation(source);
    for (int mutant = 0; mutant < 40; ++mutant) {
      SCOPED_TRACE(source + " mutant " + std::to_string(mutant));
      WriteFileBytes(folder + "mutant.fbx", Mutate(bytes, random));
      ReadAnimation(folder + "mutant.fbx");
    }
  }
}

TEST(AnimationMemory, ManyKeyTimesReadInBoundedMemory) {
  const std::string file = AnimationFolder() + "anim_many.fbx";
  int output[2];
  ASSERT_EQ(0, pipe(output));
  const pid_t child = fork();
  ASSERT_NE(-1, child);
  if (child == 0) {
    dup2(output[1], STDOUT_FILENO);
    close(output[0]);
    close(output[1]);
    execl(KESTRUNE_ANIMREAD, "kestrune_animread", file.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(output[1]);
  std::string printed;
  char buffer[256];
  for (ssize_t n; (n = read(output[0], buffer, sizeof buffer)) > 0;)
    printed.append(buffer, static_cast<size_t>(n));
  close(output[0]);
  int status = 0;
  rusage usage{};
  ASSERT_EQ(child, wait4(child, &status, 0, &usage));
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
  EXPECT_EQ(0, WEXITSTATUS(status));
  // Every key came out: 2,000 nodes, 50 times each, nine components.
  EXPECT_NE(std::string::npos, printed.find("keys=900000")) << printed;
  const long peakMegabytes = usage.ru_maxrss / 1024;  // ru_maxrss is in kilobytes
  RecordProperty("PeakResidentMegabytes", static_cast<int>(peakMegabytes));
  EXPECT_LT(peakMegabytes, 1024) << "peak resident size of the reading child";
}

}  // namespace
