// The FABRIK solver against independent solvers: a numpy transcription of the damped passes
// (reference/fabrik_reference.py, float32) over 200 seeded chains, and Blender's IK constraint on a
// planar two-bone arm. Both run Debian's programs and fail, naming the package, when one is missing.

#include "rig/FabrikSolver.h"
#include "rig/tests/FabrikTestSupport.h"
#include "tests/support/BlenderRun.h"
#include "tests/support/NumpyRun.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace fabriktest;

namespace {

struct PeerChain {
  CMRSKey base;
  std::vector<IKBaseRefInfo> refs;
  std::vector<bool> inherits;
  Vec3f goal;
  int stop = 0;  // iterations the script ran before its stop test held
  // Positions after each iteration within 3 of the stop.
  std::map<int, std::vector<Vec3f>> positions;
  int lastIteration = 0;
};

std::vector<PeerChain> ReadChains(const std::string& text) {
  return pomtest::ReadPeerRecords<PeerChain>(
      text, "chain", [](PeerChain&, std::istringstream&) {},
      [](PeerChain& chain, const std::string& kind, std::istringstream& in) {
        if (kind == "base") {
          Vec3f t;
          Quatf q;
          float s = 1.f;
          in >> t.x >> t.y >> t.z >> q.x >> q.y >> q.z >> q.w >> s;
          chain.base = CMRSKey(t, q, Vec3f(s));
        } else if (kind == "ref") {
          Vec3f t, s;
          Quatf q;
          int inherits = 1;
          in >> t.x >> t.y >> t.z >> q.x >> q.y >> q.z >> q.w >> s.x >> s.y >> s.z >> inherits;
          chain.refs.push_back(Ref(t, q, s));
          chain.inherits.push_back(inherits != 0);
        } else if (kind == "goal") {
          in >> chain.goal.x >> chain.goal.y >> chain.goal.z;
        } else if (kind == "stop") {
          in >> chain.stop;
        } else if (kind == "iteration") {
          in >> chain.lastIteration;
        } else if (kind == "pos") {
          Vec3f p;
          in >> p.x >> p.y >> p.z;
          chain.positions[chain.lastIteration].push_back(p);
        }
      });
}

TEST(FabrikPeer, NumpyDampedPassesGiveTheSamePositions) {
  std::string peerOutput;
  ASSERT_TRUE(pomtest::RunNumpyScript(
      QStringLiteral(POM_SOURCE_DIR "/rig/tests/reference/fabrik_reference.py"), peerOutput));
  const std::vector<PeerChain> chains = ReadChains(peerOutput);
  ASSERT_EQ(chains.size(), 200u);
  int reached = 0;
  int sameStop = 0;
  for (size_t c = 0; c < chains.size(); ++c) {
    const PeerChain& chain = chains[c];
    SCOPED_TRACE("chain " + std::to_string(c));
    // The inheritance flag of the end record is not used.
    const std::vector<bool> inherits(chain.inherits.begin(), chain.inherits.end() - 1);
    std::vector<CMRSKey> keys;
    Quatf endRotation;
    Fabrik::FabrikStats stats;
    Fabrik::Solve(chain.base, chain.refs, 0.f, CMRSKey(chain.goal, Quatf(1.f, 0.f, 0.f, 0.f), Vec3f(1.f)),
                  keys, endRotation, 0, Quatf(1.f, 0.f, 0.f, 0.f), inherits, &stats);
    const Posed posed = Pose(chain.base, keys, inherits);
    // Where the end moves by about the stop distance per iteration, rounding decides which iteration
    // the movement test stops on: the script's positions after as many iterations as ours ran are
    // the ones to compare, and the two stops lie within 3 iterations of each other.
    const auto expected = chain.positions.find(stats.iterations);
    ASSERT_NE(expected, chain.positions.end())
        << "ours stopped after " << stats.iterations << " iterations, the script after " << chain.stop;
    if (stats.iterations == chain.stop) ++sameStop;
    const std::vector<Vec3f>& positions = expected->second;
    ASSERT_EQ(positions.size(), chain.refs.size());
    float length = 0.f;
    for (size_t i = 0; i + 1 < positions.size(); ++i) length += glm::length(positions[i + 1] - positions[i]);
    for (size_t i = 0; i < positions.size(); ++i)
      EXPECT_LE(glm::length(posed.positions[i] - positions[i]), 1e-4f * length) << "joint " << i;
    if (glm::length(positions.back() - chain.goal) < 1e-4f * length) ++reached;
  }
  // Nine chains in ten or more stop on the same iteration; both reachable and unreachable goals are among
  // the chains.
  EXPECT_GE(sameStop, 180);
  EXPECT_GT(reached, 50);
  EXPECT_LT(reached, 190);
}

TEST(FabrikPeer, BlenderIKConstraintBendsThePlanarArmAlike) {
  // Shoulder at the origin, elbow at (2, 0.5, 0), hand at (3.5, 0, 0); goals in the arm's plane,
  // within reach, on both sides of the rest direction.
  const Vec3f elbow(2.f, 0.5f, 0.f);
  const Vec3f hand(3.5f, 0.f, 0.f);
  const std::vector<Vec3f> goals = {Vec3f(2, 1.5f, 0), Vec3f(1, 2.5f, 0), Vec3f(-1, 2, 0), Vec3f(3, -1, 0),
                                    Vec3f(0.5f, -1.5f, 0)};
  QTemporaryDir dir;
  const QString script = dir.filePath(QStringLiteral("ik.py"));
  QFile file(script);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  QTextStream out(&file);
  out.setRealNumberPrecision(9);
  out << "import bpy\n"
         "arm = bpy.data.armatures.new('arm')\n"
         "rig = bpy.data.objects.new('arm', arm)\n"
         "bpy.context.scene.collection.objects.link(rig)\n"
         "bpy.context.view_layer.objects.active = rig\n"
         "rig.select_set(True)\n"
         "bpy.ops.object.mode_set(mode='EDIT')\n"
         "upper = arm.edit_bones.new('upper')\n"
         "upper.head = (0, 0, 0)\n"
      << "upper.tail = (" << elbow.x << ", " << elbow.y << ", " << elbow.z << ")\n"
      << "fore = arm.edit_bones.new('fore')\n"
         "fore.head = upper.tail\n"
      << "fore.tail = (" << hand.x << ", " << hand.y << ", " << hand.z << ")\n"
      << "fore.parent = upper\n"
         "fore.use_connect = True\n"
         "bpy.ops.object.mode_set(mode='OBJECT')\n"
         "goal = bpy.data.objects.new('goal', None)\n"
         "bpy.context.scene.collection.objects.link(goal)\n"
         "ik = rig.pose.bones['fore'].constraints.new('IK')\n"
         "ik.target = goal\n"
         "ik.chain_count = 2\n"
         "for g in [";
  for (const Vec3f& g : goals) out << "(" << g.x << ", " << g.y << ", " << g.z << "),";
  out << "]:\n"
         "    goal.location = g\n"
         "    bpy.context.view_layer.update()\n"
         "    posed = rig.evaluated_get(bpy.context.evaluated_depsgraph_get()).pose.bones['fore']\n"
         "    print('POSED %.7f %.7f %.7f %.7f %.7f %.7f' % (*posed.head, *posed.tail))\n";
  file.close();
  // Per goal: the elbow, then the hand.
  std::vector<std::vector<double>> printed;
  ASSERT_TRUE(pomtest::RunBlenderNumbers(script, QStringLiteral("POSED"), printed));
  ASSERT_EQ(printed.size(), goals.size());
  std::vector<std::pair<Vec3f, Vec3f>> blenderPoses;
  for (const std::vector<double>& w : printed) {
    ASSERT_EQ(w.size(), 6u);
    blenderPoses.emplace_back(Vec3f(float(w[0]), float(w[1]), float(w[2])),
                              Vec3f(float(w[3]), float(w[4]), float(w[5])));
  }

  const std::vector<IKBaseRefInfo> refs = {Ref(Vec3f(0.f)), Ref(elbow), Ref(hand - elbow)};
  const float armLength = glm::length(elbow) + glm::length(hand - elbow);
  for (size_t g = 0; g < goals.size(); ++g) {
    SCOPED_TRACE("goal " + std::to_string(g));
    std::vector<CMRSKey> keys;
    Quatf endRotation;
    Fabrik::Solve(CMRSKey(), refs, 0.f, CMRSKey(goals[g], Quatf(1.f, 0.f, 0.f, 0.f), Vec3f(1.f)), keys,
                  endRotation, 0, Quatf(1.f, 0.f, 0.f, 0.f), {true, true});
    const Posed posed = Pose(CMRSKey(), keys, {true, true});
    const auto& [blenderElbow, blenderHand] = blenderPoses[g];
    // Blender stops about 1e-4 short of the goal; its elbow has left the rest pose.
    EXPECT_LT(glm::length(blenderHand - goals[g]), 1e-3f * armLength);
    EXPECT_GT(glm::length(blenderElbow - elbow), 0.1f);
    EXPECT_LT(glm::length(posed.positions[1] - blenderElbow), 1e-3f * armLength);
  }
}

}  // namespace
