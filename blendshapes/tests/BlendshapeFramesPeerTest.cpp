// The blendshape track's frame cache against an independent numpy transcription of the slopes and
// the Hermite curve (reference/blendshape_frames_reference.py): two tracks of 200 keys, one looping
// and one not, with every tangent type the track knows and keys level with their neighbours. Runs
// Debian's python3 and fails, naming the package, when it or numpy is missing.
#include "blendshapes/tests/BlendshapeFixture.h"

#include "animation/FrameList.h"
#include "tests/support/NumpyRun.h"

#include <sstream>
#include <string>

namespace {

struct PeerTrack {
  bool loop = false;
  std::vector<int32_t> times;
  std::vector<float> values;
  std::vector<unsigned> modes;
  std::vector<double> frames;
};

std::vector<PeerTrack> ReadTracks(const std::string& text) {
  return pomtest::ReadPeerRecords<PeerTrack>(
      text, "track",
      [](PeerTrack& track, std::istringstream& in) {
        int loop = 0;
        in >> loop;
        track.loop = loop != 0;
      },
      [](PeerTrack& track, const std::string& kind, std::istringstream& in) {
        if (kind == "times")
          pomtest::ReadAll(in, track.times);
        else if (kind == "values")
          pomtest::ReadAll(in, track.values);
        else if (kind == "modes")
          pomtest::ReadAll(in, track.modes);
        else if (kind == "frames")
          pomtest::ReadCounted(in, track.frames, 2);
      });
}

using BlendshapeFramesPeerTest = blendshapetest::BlendshapeFixture;

TEST_F(BlendshapeFramesPeerTest, NumpyFramesOfTwoHundredKeysMatchTheCache) {
  std::string peerOutput;
  ASSERT_TRUE(pomtest::RunNumpyScript(
      QStringLiteral(POM_SOURCE_DIR "/blendshapes/tests/reference/blendshape_frames_reference.py"),
      peerOutput));
  const std::vector<PeerTrack> peers = ReadTracks(peerOutput);
  ASSERT_EQ(peers.size(), 2u);

  // Shapes in all four directions: both axes admit -1 to 1.
  CBlendshapeFaceController* face = FaceController("Face");
  for (size_t c = 0; c < 4; ++c) Connect(Channel(face, c), Shape(("Shape " + std::to_string(c)).c_str()));
  Finalize("Face");
  for (const PeerTrack& peer : peers) {
    SCOPED_TRACE(peer.loop ? "looping" : "not looping");
    const size_t n = peer.times.size();
    ASSERT_EQ(n, 201u);
    ASSERT_EQ(peer.values.size(), 2 * n);
    ASSERT_EQ(peer.modes.size(), 2 * n);
    ASSERT_FALSE(peer.frames.empty());
    CAnimStack* stack = Layer(peer.times, {face}, peer.loop);
    CAnimTrackBlendshape* track = Track(face, stack);
    ASSERT_NE(track, nullptr);
    for (unsigned k = 0; k < n; ++k) {
      Key(track, k, peer.values[2 * k], peer.values[2 * k + 1]);
      for (unsigned axis = 0; axis < 2; ++axis) {
        const unsigned mode = peer.modes[2 * k + axis];
        track->SetTangentInType(static_cast<int>(k), 13 + axis, mode & 0xF);
        track->SetTangentOutType(static_cast<int>(k), 13 + axis, (mode >> 4) & 0xF);
      }
    }
    Finalize("Keys");
    const FrameList<BlendshapeCurveInputs::Pair>* cache = track->GetCache(stack);
    ASSERT_NE(cache, nullptr);
    ASSERT_EQ(2 * cache->GetNbFrames(), peer.frames.size());
    for (size_t f = 0; f < cache->GetNbFrames(); ++f)
      for (unsigned axis = 0; axis < 2; ++axis)
        ASSERT_NEAR(cache->values[f][axis], peer.frames[2 * f + axis], 1e-5)
            << "frame " << f << " axis " << axis;
  }
}

}  // namespace
