// A chain of five nodes whose two middle joints compensate their parent's scaling, evaluated by
// the layer (in memory and after a trip through binary and ASCII files) and compared with an
// independent numpy evaluation of the same chain (tests/data/compensated_chain.py, whose printed
// values are checked in as tests/data/compensated_chain.txt).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Kestrune/fbxsdk/FbxExporter.h"
#include "Kestrune/fbxsdk/FbxIOPluginRegistry.h"
#include "Kestrune/fbxsdk/FbxImporter.h"
#include "Kestrune/fbxsdk/FbxManager.h"
#include "Kestrune/fbxsdk/FbxNode.h"
#include "Kestrune/fbxsdk/FbxNull.h"
#include "Kestrune/fbxsdk/FbxScene.h"
#include "Kestrune/fbxsdk/FbxSkeleton.h"
#include "TestFiles.h"
#include "TestHelpers.h"

using namespace fbxsdk;

namespace {

// POM_SOURCE_DIR has to be a macro for a string literal, because it is joined here to the literal
// after it. The closing slash lets the tests append bare file names.
const std::string kData = POM_SOURCE_DIR "/Kestrune/fbxsdk/tests/data/";

// One row of the chain table. The fields stand in the order in which the rows below fill them, so
// a new field goes at the end or every row has to change. BuildChain passes them on to the node
// unchanged.
struct ChainNode {
  const char* name;
  FbxTransform::EInheritType inherit;
  FbxDouble3 t, r, s;
  EFbxRotationOrder order;
  FbxDouble3 pre, post, rotationOffset, rotationPivot, scalingOffset, scalingPivot;
};

// The same chain as compensated_chain.py: a scaled group, a plain joint, two compensated joints
// (the first with pivots, offsets, pre and post rotations and another Euler order) and a plain tip.
const FbxDouble3 kZero(0, 0, 0);
// The order of the rows is the hierarchy, since BuildChain hangs each row under the one before it.
// The names have to be unique, because they are the keys for FindChild and for the Images maps.
// The rows copy kZero, which therefore has to be defined above them. A change of any number here
// calls for the same change in the script and in its printed values.
const ChainNode kChain[] = {
    {"Group",
     FbxTransform::eInheritRSrs,
     {1, 2, 3},
     {10, 20, 30},
     {2.0, 0.5, 1.5},
     eEulerXYZ,
     kZero,
     kZero,
     kZero,
     kZero,
     kZero,
     kZero},
    {"Upper",
     FbxTransform::eInheritRSrs,
     {0, 3, 0},
     {0, 0, 25},
     {1.2, 0.8, 1.0},
     eEulerXYZ,
     kZero,
     kZero,
     kZero,
     kZero,
     kZero,
     kZero},
    {"Middle",
     FbxTransform::eInheritRrs,
     {0, 2, 0},
     {15, -10, 5},
     {0.7, 1.3, 1.1},
     eEulerZXY,
     {0, 0, 10},
     {5, 0, 0},
     {0.1, 0, 0},
     {0, 0.2, 0},
     {0, 0, 0.05},
     {0.05, 0, 0}},
    {"Lower",
     FbxTransform::eInheritRrs,
     {0, 1.5, 0.5},
     {-20, 30, 0},
     {1.5, 0.6, 0.9},
     eEulerXYZ,
     kZero,
     kZero,
     kZero,
     kZero,
     kZero,
     kZero},
    {"Tip",
     FbxTransform::eInheritRSrs,
     {0, 1, 0},
     {5, 5, 5},
     {1.0, 2.0, 1.0},
     eEulerXYZ,
     kZero,
     kZero,
     kZero,
     kZero,
     kZero,
     kZero},
};

// Walks down the table with parent as the cursor, which gives root, Group, Upper, Middle, Lower,
// Tip, each the single child of the one before.
void BuildChain(FbxScene* scene) {
  FbxNode* parent = scene->GetRootNode();
  for (const ChainNode& c : kChain) {
    FbxNode* node = FbxNode::Create(scene, c.name);
    // True on the first pass only, as parent moves off the root at the end of it: the scaled group
    // gets a null attribute and the four nodes below it become skeleton joints.
    if (parent == scene->GetRootNode())
      node->SetNodeAttribute(FbxNull::Create(scene, c.name));
    else
      node->SetNodeAttribute(FbxSkeleton::Create(scene, c.name));
    node->SetTransformationInheritType(c.inherit);
    node->LclTranslation.Set(c.t);
    node->LclRotation.Set(c.r);
    node->LclScaling.Set(c.s);
    // In the FBX SDK the rotation order and the pre and post rotations count only while this flag
    // is on. Without it Middle would be evaluated as a plain XYZ joint and miss the reference.
    node->SetRotationActive(true);
    node->RotationOrder.Set(c.order);
    node->PreRotation.Set(c.pre);
    node->PostRotation.Set(c.post);
    node->RotationOffset.Set(c.rotationOffset);
    node->RotationPivot.Set(c.rotationPivot);
    node->ScalingOffset.Set(c.scalingOffset);
    node->ScalingPivot.Set(c.scalingPivot);
    parent->AddChild(node);
    parent = node;
  }
}

// Node name -> images of the origin and of the three unit points, 12 numbers.
using Images = std::map<std::string, std::vector<double>>;

// Reads one node per line, a name and then its numbers. Blank lines are skipped, and the numbers
// of a line end at the first field that is not one. The count is not checked here: a name that
// occurs twice collects 24 values, which SameImages then rejects. A stream that could not be
// opened gives an empty map.
Images ParseImages(std::istream& in) {
  Images images;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string name;
    if (!(fields >> name)) continue;
    std::vector<double>& values = images[name];
    double v;
    while (fields >> v) values.push_back(v);
  }
  return images;
}

// Four points fix an affine map completely, shear included, so the matrices are compared without
// being split into translation, rotation and scale. Value i belongs to point i / 3 and coordinate
// i % 3: value 7 is the y coordinate of the image of (0, 1, 0).
Images Evaluate(FbxScene* scene) {
  Images images;
  for (const ChainNode& c : kChain) {
    FbxNode* node = scene->GetRootNode()->FindChild(c.name);
    // A node that was lost is left out of the map, so that SameImages can report it by name.
    if (!node) continue;
    const FbxAMatrix& world = node->EvaluateGlobalTransform();
    for (const FbxVector4& p :
         {FbxVector4(0, 0, 0), FbxVector4(1, 0, 0), FbxVector4(0, 1, 0), FbxVector4(0, 0, 1)}) {
      const FbxVector4 image = world.MultT(p);
      for (int k = 0; k < 3; ++k) images[c.name].push_back(image[k]);
    }
  }
  return images;
}

// Largest distance between node origins: the chain's size, which scales the tolerance.
double ChainSize(const Images& images) {
  // The first three values of a node are the image of its origin. Pairs of a node with itself add
  // 0, and an empty map gives 0.
  double size = 0.0;
  for (const auto& a : images)
    for (const auto& b : images)
      size = std::max(
          size, std::hypot(a.second[0] - b.second[0], a.second[1] - b.second[1], a.second[2] - b.second[2]));
  return size;
}

// The reference has to hold the whole chain first, or an empty one would agree with anything. The
// map is walked by name and the first difference ends the comparison, so Lower is reported before
// Middle even when the error begins in Middle.
testing::AssertionResult SameImages(const Images& expected, const Images& actual, double tolerance) {
  if (expected.size() != std::size(kChain))
    return testing::AssertionFailure() << "the reference has no chain";
  for (const auto& [name, values] : expected) {
    auto it = actual.find(name);
    if (it == actual.end()) return testing::AssertionFailure() << name << " is missing";
    // Both lists have to hold 12 values before the loop uses one index for the two of them.
    if (it->second.size() != values.size() || values.size() != 12)
      return testing::AssertionFailure() << name << ": wrong number of values";
    for (size_t i = 0; i < values.size(); ++i)
      if (std::abs(values[i] - it->second[i]) > tolerance)
        return testing::AssertionFailure()
               << name << " value " << i << ": expected " << values[i] << ", got " << it->second[i];
  }
  return testing::AssertionSuccess();
}

class CompensatedChain : public testing::Test {
 protected:
  void SetUp() override {
    mManager = FbxManager::Create();
    mScene = FbxScene::Create(mManager, "chain");
    BuildChain(mScene);
    std::ifstream in(kData + "compensated_chain.txt");
    mExpected = ParseImages(in);
    // A fatal failure in SetUp makes googletest skip the test body but still run TearDown. It also
    // has to come before ChainSize, which reads three values of each node.
    ASSERT_EQ(std::size(kChain), mExpected.size()) << "cannot read " << kData << "compensated_chain.txt";
    // Relative to the size of the chain: a span of 10 units would allow a deviation of 1e-4 per
    // coordinate.
    mTolerance = 1e-5 * ChainSize(mExpected);
  }
  // Destroying the manager also destroys the scenes, exporters and importers made with it, which
  // is why the tests do not destroy them one by one.
  void TearDown() override { mManager->Destroy(); }

  FbxManager* mManager = nullptr;
  FbxScene* mScene = nullptr;
  Images mExpected;
  double mTolerance = 0.0;
};

// No file is involved here, so a failure points at the evaluation itself and not at the writer or
// reader.
TEST_F(CompensatedChain, WorldTransformsMatchTheIndependentEvaluation) {
  EXPECT_TRUE(SameImages(mExpected, Evaluate(mScene), mTolerance));
}

TEST_F(CompensatedChain, WrittenAndReadBackInBothFormsTheChainStaysTheSame) {
  FbxIOPluginRegistry* registry = mManager->GetIOPluginRegistry();
  for (int format = 0; format < registry->GetWriterFormatCount(); ++format) {
    // The registry also lists writers for other formats, and only the FBX ones are meant to keep
    // the inherit types and pivots.
    if (!registry->WriterIsFBX(format)) continue;
    SCOPED_TRACE(registry->GetWriterFormatDescription(format));
    const std::string path = fbxtest::ScratchFolder("fbxsdk-chain") + "chain.fbx";
    FbxExporter* exporter = FbxExporter::Create(mManager, "");
    ASSERT_TRUE(exporter->Initialize(path.c_str(), format) && exporter->Export(mScene));
    FbxImporter* importer = FbxImporter::Create(mManager, "");
    FbxScene* back = FbxScene::Create(mManager, "back");
    // The importer is not told the format, so it has to recognise the binary and the ASCII form by
    // itself.
    ASSERT_TRUE(importer->Initialize(path.c_str()) && importer->Import(back))
        << importer->GetStatus().GetErrorString();
    // Checked apart from the positions, so that a lost inherit type is named directly and does not
    // show up only as shifted points.
    EXPECT_EQ(FbxTransform::eInheritRrs,
              back->GetRootNode()->FindChild("Lower")->GetTransformationInheritType());
    EXPECT_TRUE(SameImages(mExpected, Evaluate(back), mTolerance));
  }
}

// The checked-in values are what the script prints today: numpy is a peer of this test, so it
// must be installed (Debian's python3-numpy, run by Debian's own python3).
TEST_F(CompensatedChain, TheCheckedInValuesAreWhatTheScriptPrints) {
  // The error stream is joined to the output, so a Python traceback ends up in the failure message
  // below. The quotes keep a path with spaces in one piece.
  const std::string command = "/usr/bin/python3 '" + kData + "compensated_chain.py' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(nullptr, pipe);
  std::string output;
  char buffer[4096];
  // The pipe is read to its end before it is closed, so the script can finish writing. The buffer
  // is not terminated, hence the append with a count.
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  // The result is a wait status: 0 means that the script ended normally with exit code 0.
  const int status = pclose(pipe);
  ASSERT_EQ(0, status)
      << "/usr/bin/python3 with numpy is needed (Debian packages python3 and python3-numpy):\n"
      << output;
  std::istringstream in(output);
  // Much tighter than mTolerance, because both sides come from the same script and may differ only
  // by rounding in the arithmetic.
  EXPECT_TRUE(SameImages(mExpected, ParseImages(in), 1e-9));
}

}  // namespace
