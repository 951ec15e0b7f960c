// The camera track's FOV cache against an independent numpy transcription of the FOV tangents and
// the Hermite curve (reference/fov_curve_reference.py) over 40 seeded layers: looping or not, one to
// seven keys, every tangent type the FOV uses, neighbours within the clamped distance. Runs Debian's
// python3 and fails, naming the package, when it or numpy is missing.

#include "cameras/tests/CameraTrackFixture.h"
#include "tests/support/NumpyRun.h"

#include <sstream>
#include <string>

namespace {

struct PeerLayer {
  bool loop = false;
  std::vector<int32_t> times;
  std::vector<float> fov;
  std::vector<std::pair<unsigned, unsigned>> types;
  std::vector<double> frames;
};

std::vector<PeerLayer> ReadLayers(const std::string& text) {
  return pomtest::ReadPeerRecords<PeerLayer>(
      text, "stack",
      [](PeerLayer& layer, std::istringstream& in) {
        int loop = 0;
        in >> loop;
        layer.loop = loop != 0;
      },
      [](PeerLayer& layer, const std::string& kind, std::istringstream& in) {
        if (kind == "times") {
          pomtest::ReadAll(in, layer.times);
        } else if (kind == "fov") {
          pomtest::ReadAll(in, layer.fov);
        } else if (kind == "types") {
          for (unsigned a = 0, b = 0; in >> a >> b;) layer.types.emplace_back(a, b);
        } else if (kind == "frames") {
          pomtest::ReadCounted(in, layer.frames, 1);
        }
      });
}

using FOVCurvePeerTest = cameratest::CameraTrackFixture;

TEST_F(FOVCurvePeerTest, NumpyHermiteCurveGivesTheSameCache) {
  std::string peerOutput;
  ASSERT_TRUE(pomtest::RunNumpyScript(
      QStringLiteral(POM_SOURCE_DIR "/cameras/tests/reference/fov_curve_reference.py"), peerOutput));
  const std::vector<PeerLayer> layers = ReadLayers(peerOutput);
  ASSERT_EQ(layers.size(), 40u);
  int looping = 0;
  for (size_t l = 0; l < layers.size(); ++l) {
    const PeerLayer& peer = layers[l];
    SCOPED_TRACE("layer " + std::to_string(l));
    ASSERT_GE(peer.times.size(), 2u);
    ASSERT_EQ(peer.fov.size() + 1, peer.times.size());
    ASSERT_EQ(peer.types.size(), peer.fov.size());
    ASSERT_FALSE(peer.frames.empty());
    CAnimStack* stack = Layer(peer.times, peer.fov, peer.loop);
    CAnimTrackCamera* track = Track(stack);
    ASSERT_NE(track, nullptr);
    for (size_t k = 0; k < peer.types.size(); ++k) {
      track->SetTangentInType(static_cast<int>(k), CAnimTrackCamera::FOVChannel, peer.types[k].first);
      track->SetTangentOutType(static_cast<int>(k), CAnimTrackCamera::FOVChannel, peer.types[k].second);
    }
    Finalize("Tangent types");
    const std::vector<float>* cache = track->GetInterpolationCacheFOV(CAnimTrackCamera::FOVChannel);
    ASSERT_NE(cache, nullptr);
    ASSERT_EQ(cache->size(), peer.frames.size());
    for (size_t f = 0; f < cache->size(); ++f)
      EXPECT_NEAR((*cache)[f], peer.frames[f], 1e-5) << "frame " << f;
    if (peer.loop) ++looping;
  }
  // Both kinds of layer are among the seeded ones.
  EXPECT_GT(looping, 5);
  EXPECT_LT(looping, 35);
}

}  // namespace
