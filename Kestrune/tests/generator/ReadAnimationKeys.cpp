// Reads a file's animation through libKestrune with the merged reading and prints the number of
// keys it handed out. Usage: kestrune_animread <file>. Exit code 0 when the file was read, 1
// when the library refused it. The tests run it as a child process to measure its peak memory.
#include <QString>

#include <cstdio>

#include "Kestrune/Kestrune/Kestrune.h"

namespace {

class CountingAnim final : public AnimImport {
 public:
  void AddTransKeyX(void*, double, float) override { ++keys; }
  void AddTransKeyY(void*, double, float) override { ++keys; }
  void AddTransKeyZ(void*, double, float) override { ++keys; }
  void AddRotationKeyX(void*, double, float) override { ++keys; }
  void AddRotationKeyY(void*, double, float) override { ++keys; }
  void AddRotationKeyZ(void*, double, float) override { ++keys; }
  void AddScaleKeyX(void*, double, float) override { ++keys; }
  void AddScaleKeyY(void*, double, float) override { ++keys; }
  void AddScaleKeyZ(void*, double, float) override { ++keys; }
  void AddShapeWeightKey(void*, double, float) override { ++keys; }
  void AddFOVKey(void*, double, float) override { ++keys; }
  void SetOpacity(float) override {}
  void SetAdditive() override {}
  long keys = 0;
};

// Gives every node a handle of its own and one collector for every animation.
class Callback final : public FBXImporterCallback {
 public:
  void* AddBone(void*, void*, const QString&, Vector4, Vector4, Vector4, int) override { return Handle(); }
  void AddCameraAndTargetAndHideJoint(void*, void*, void*& camera, const QString&, Vector4, Vector4, Vector4,
                                      float, float, int, void* targetNode, void*& target, const QString&,
                                      Vector4, Vector4, Vector4, int) override {
    camera = Handle();
    if (targetNode) target = Handle();
  }
  void AddDefaultCameraTarget(void*) override {}
  AnimImport* CreateAnim(const QString&) override { return &anim; }
  int CreateLayeredAnim(const QString&, int& animation) override { return animation = 1; }
  AnimImport* AddLayerToAnim(int, const QString&) override { return &anim; }
  void AddMaterial(void*, const MaterialPhongInfo&, bool) override {}
  void* AddMesh(void*, const QString&, void*, Vector4, Vector4, Vector4, int) override { return Handle(); }
  void* AddDummy(void*, const QString&, Vector4, Vector4, Vector4, int, bool, bool) override {
    return Handle();
  }
  void UpdateProgress(float, const QString&) override {}
  void* GetBlendshapeController(void* channel) override { return channel; }
  CountingAnim anim;

 private:
  void* Handle() { return reinterpret_cast<void*>(++handles); }
  long handles = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kestrune_animread <file>\n");
    return 2;
  }
  Callback callback;
  FBXImporter* importer = CreateImporter(QString::fromLocal8Bit(argv[1]), &callback);
  if (!importer) return 1;
  importer->EnumContents();
  importer->EnumAnimationsMergeLayers();
  DeleteImporter();
  KestruneDeinitialize();
  std::printf("keys=%ld\n", callback.anim.keys);
  return 0;
}
