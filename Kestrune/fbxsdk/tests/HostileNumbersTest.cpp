// Numbers at the edges of their types, as any file may hold them: key times at both ends of the
// 64-bit range, time arithmetic that would overflow, and enumerations and integers far outside
// their range. Nothing may overflow (the sanitizers watch), and values out of range read as
// defaults with a warning.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <string>

#include "Kestrune/fbxsdk/CurveEvaluation.h"
#include "Kestrune/fbxsdk/FbxAnimCurve.h"
#include "Kestrune/fbxsdk/FbxAnimCurveNode.h"
#include "Kestrune/fbxsdk/FbxAnimStack.h"
#include "Kestrune/fbxsdk/FbxImporter.h"
#include "Kestrune/fbxsdk/FbxManager.h"
#include "Kestrune/fbxsdk/FbxNode.h"
#include "Kestrune/fbxsdk/FbxScene.h"
#include "TestFiles.h"

using namespace fbxsdk;

namespace {

// The range is lopsided: the negative of kMin is one more than kMax, so even 0 - kMin does not
// fit.
constexpr FbxLongLong kMin = std::numeric_limits<FbxLongLong>::min();
constexpr FbxLongLong kMax = std::numeric_limits<FbxLongLong>::max();

TEST(TimeArithmetic, SumsAndDifferencesSaturateAtTheEndsOfTheRange) {
  // Rows that look alike take different paths. For 0 and kMin the difference would be kMax + 1 and
  // is held at kMax, while -1 - kMin is exactly kMax and needs no limit. The sum of kMin and kMax
  // is -1, an ordinary result between two extreme operands.
  struct Case {
    FbxLongLong a, b, sum, difference;
  } cases[] = {
      {1, 2, 3, -1},          {kMax, 1, kMax, kMax - 1}, {kMax, kMax, kMax, 0}, {kMin, -1, kMin, kMin + 1},
      {kMin, kMax, -1, kMin}, {kMax, kMin, -1, kMax},    {0, kMin, kMin, kMax}, {-1, kMin, kMin, kMax},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + " and " + std::to_string(c.b));
    EXPECT_EQ(c.sum, (FbxTime(c.a) + FbxTime(c.b)).Get());
    EXPECT_EQ(c.difference, (FbxTime(c.a) - FbxTime(c.b)).Get());
    // The compound operator is checked on its own, since it could wrap around even when the plain
    // sum does not.
    FbxTime t(c.a);
    t += FbxTime(c.b);
    EXPECT_EQ(c.sum, t.Get());
  }
}

TEST(TimeArithmetic, FramesAndSecondsOfExtremeTimesAndRatesStayInRange) {
  // With a rate this high the frame count is far beyond 64 bits, so it has to stop at the end that
  // matches the sign of the time. A rate that is not a number gives frame 0.
  EXPECT_EQ(kMax, FbxTime(kMax).GetFrameCount(FbxTime::eCustom, 1e300));
  EXPECT_EQ(kMin, FbxTime(kMin).GetFrameCount(FbxTime::eCustom, 1e300));
  EXPECT_EQ(0, FbxTime(kMax).GetFrameCount(FbxTime::eCustom, std::nan("")));
  FbxTime t;
  // A double this large has no 64-bit counterpart, and converting it directly would be undefined
  // behaviour in C++, so the limit has to be applied before the conversion.
  t.SetSecondDouble(1e300);
  EXPECT_EQ(kMax, t.Get());
  t.SetSecondDouble(-1e300);
  EXPECT_EQ(kMin, t.Get());
  t.SetFrame(kMax, FbxTime::eFrames1000);
  // Only the sign is pinned down: a product of frames and ticks that wrapped around could come out
  // negative.
  EXPECT_GT(t.Get(), 0);
}

// Keys at the smallest time, at 0 and at the largest time, valued 0, 10 and 20.
TEST(CurveKeysAtTheEndsOfTime, EvaluateWithoutOverflowInEveryInterpolation) {
  // The first segment is 2^63 ticks long, one more than kMax, so its length cannot be had by
  // subtracting signed 64-bit times. kMin / 2 lies in its middle: linear gives 5, constant holds
  // the left key's 0, and a cubic with flat ends passes through 5 as well. One tick before 0 the
  // linear value differs from 10 by far less than the tolerance.
  struct Case {
    FbxAnimCurveDef::EInterpolationType interpolation;
    FbxLongLong time;
    double expected;
  } cases[] = {
      {FbxAnimCurveDef::eInterpolationLinear, kMin, 0.0},
      {FbxAnimCurveDef::eInterpolationLinear, kMin / 2, 5.0},
      {FbxAnimCurveDef::eInterpolationLinear, -1, 10.0},
      {FbxAnimCurveDef::eInterpolationLinear, 0, 10.0},
      {FbxAnimCurveDef::eInterpolationLinear, kMax / 2, 15.0},
      {FbxAnimCurveDef::eInterpolationLinear, kMax, 20.0},
      {FbxAnimCurveDef::eInterpolationConstant, kMin / 2, 0.0},
      {FbxAnimCurveDef::eInterpolationConstant, kMax / 2, 10.0},
      {FbxAnimCurveDef::eInterpolationCubic, kMin, 0.0},
      {FbxAnimCurveDef::eInterpolationCubic, kMin / 2, 5.0},  // flat ends, symmetric segment
      {FbxAnimCurveDef::eInterpolationCubic, kMax / 2, 15.0},
      {FbxAnimCurveDef::eInterpolationCubic, kMax, 20.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.interpolation) + " at " + std::to_string(c.time));
    FbxAnimCurveKey keys[3];
    const FbxLongLong times[] = {kMin, 0, kMax};
    for (int k = 0; k < 3; ++k) {
      keys[k].Set(FbxTime(times[k]), 10.0f * k);
      keys[k].SetInterpolation(c.interpolation);
      // User tangents keep the slopes as they are in the key. None is set here, which gives the
      // flat ends that the cubic cases count on.
      keys[k].SetTangentMode(FbxAnimCurveDef::eTangentUser);
    }
    const double value = EvaluateCurveKeys(keys, 3, FbxTime(c.time));
    EXPECT_NEAR(c.expected, value, 1e-6);
    // The result must not depend on the hint. With 1 passed in, times on both sides of the middle
    // key have to give the same values as without a hint.
    int hint = 1;
    EXPECT_NEAR(c.expected, EvaluateCurveKeys(keys, 3, FbxTime(c.time), &hint), 1e-6);
  }
}

// An ASCII file with a key at the smallest time, enumerations far out of range, a fractional
// enumeration, and a time and an integer too large for their types.
const char kHostileFile[] = R"(; FBX 7.4.0 project file
FBXHeaderExtension:  {
	FBXHeaderVersion: 1003
	FBXVersion: 7400
}
Objects:  {
	Model: 100, "Model::Joint", "LimbNode" {
		Version: 232
		Properties70:  {
			P: "RotationOrder", "enum", "", "",2147483648
			P: "InheritType", "enum", "", "",-1e300
			P: "Lcl Translation", "Lcl Translation", "", "A",1,2,3
			P: "DefaultAttributeIndex", "int", "Integer", "",1e300
		}
	}
	Model: 101, "Model::Marker", "Null" {
		Version: 232
		Properties70:  {
			P: "RotationOrder", "enum", "", "",2.5
			P: "InheritType", "enum", "", "",2
		}
	}
	AnimationStack: 200, "AnimStack::Take", "" {
		Properties70:  {
			P: "LocalStop", "KTime", "Time", "",1e300
		}
	}
	AnimationLayer: 300, "AnimLayer::Base", "" {
	}
	AnimationCurveNode: 400, "AnimCurveNode::T", "" {
		Properties70:  {
			P: "d|X", "Number", "", "A",1
			P: "d|Y", "Number", "", "A",2
			P: "d|Z", "Number", "", "A",3
		}
	}
	AnimationCurve: 500, "AnimCurve::", "" {
		Default: 0
		KeyVer: 4008
		KeyTime: *3 {
			a: -9223372036854775808,0,9223372036854775807
		}
		KeyValueFloat: *3 {
			a: 0,10,20
		}
		KeyAttrFlags: *1 {
			a: 4
		}
		KeyAttrDataFloat: *4 {
			a: 0,0,0,0
		}
		KeyAttrRefCount: *1 {
			a: 3
		}
	}
}
Connections:  {
	C: "OO",100,0
	C: "OO",101,0
	C: "OO",300,200
	C: "OO",400,300
	C: "OP",400,100, "Lcl Translation"
	C: "OP",500,400, "d|X"
}
)";

TEST(HostileFile, ReadsWithDefaultsAndWarningsAndEvaluatesAcrossTheWholeTimeRange) {
  const std::string path = fbxtest::ScratchFolder("fbxsdk-hostile") + "hostile.fbx";
  // Binary mode keeps the text byte for byte, and the temporary stream is closed before the
  // importer opens the file.
  std::ofstream(path, std::ios::binary) << kHostileFile;
  FbxManager* manager = FbxManager::Create();
  FbxScene* scene = FbxScene::Create(manager, "scene");
  FbxImporter* importer = FbxImporter::Create(manager, "");
  ASSERT_TRUE(importer->Initialize(path.c_str()) && importer->Import(scene))
      << importer->GetStatus().GetErrorString();

  // A node that no file has touched supplies the default values, so the test does not have to
  // repeat them.
  FbxNode* fresh = FbxNode::Create(manager, "fresh");
  FbxNode* joint = scene->GetRootNode()->FindChild("Joint");
  FbxNode* marker = scene->GetRootNode()->FindChild("Marker");
  ASSERT_TRUE(joint && marker);
  EXPECT_EQ(fresh->RotationOrder.Get(), joint->RotationOrder.Get());
  EXPECT_EQ(fresh->GetTransformationInheritType(), joint->GetTransformationInheritType());
  EXPECT_EQ(fresh->RotationOrder.Get(), marker->RotationOrder.Get());
  EXPECT_EQ(FbxTransform::eInheritRrs, marker->GetTransformationInheritType());  // in range: kept
  // Plain integers are treated differently from enumerations: 1e300 becomes the largest int and no
  // warning is given. The three warnings counted below are therefore the two enumerations of Joint
  // and the fractional one of Marker.
  EXPECT_EQ(std::numeric_limits<int>::max(), joint->DefaultAttributeIndex.Get());

  // One warning per refused value, naming the object, the property and the value.
  ASSERT_EQ(3, importer->GetWarningCount());
  const std::string first = importer->GetWarning(0);
  EXPECT_NE(std::string::npos, first.find("\"Joint\"")) << first;
  EXPECT_NE(std::string::npos, first.find("RotationOrder 2147483648 is outside its range 0 to 6")) << first;
  EXPECT_NE(std::string::npos, std::string(importer->GetWarning(1)).find("InheritType"))
      << importer->GetWarning(1);
  EXPECT_NE(std::string::npos, std::string(importer->GetWarning(2)).find("\"Marker\": RotationOrder 2.5"))
      << importer->GetWarning(2);
  // An index one past the last warning gives an empty string and not null, so callers may print it
  // without a check.
  EXPECT_STREQ("", importer->GetWarning(3));

  FbxAnimStack* stack = scene->GetSrcObject<FbxAnimStack>(0);
  ASSERT_NE(nullptr, stack);
  // The stop time of 1e300 in the file is held at the largest time, and the duration computed from
  // it must not wrap around.
  EXPECT_EQ(kMax, stack->GetLocalTimeSpan().GetStop().Get());
  EXPECT_EQ(kMax, stack->GetLocalTimeSpan().GetDuration().Get());
  // The curve drives X only, and the joint sits directly under the root, so its global X is the
  // curve's value. The static X in the file is 1, which none of the samples expects, so a curve
  // that was not connected would show up at once.
  const struct {
    FbxLongLong time;
    double x;
  } samples[] = {{kMin, 0.0}, {kMin / 2, 5.0}, {0, 10.0}, {kMax / 2, 15.0}, {kMax - 1, 20.0}};
  // (The largest time itself is the infinite time, which reads the static values.)
  for (const auto& s : samples) {
    SCOPED_TRACE(s.time);
    EXPECT_NEAR(s.x, joint->EvaluateGlobalTransform(FbxTime(s.time)).GetT()[0], 1e-5);
  }
  manager->Destroy();
}

TEST(EnumerationProperties, ValuesOutsideTheRangeReadAsTheStoredValue) {
  FbxManager* manager = FbxManager::Create();
  FbxNode* node = FbxNode::Create(manager, "node");
  // Sets a value other than the one expected at the end, so the final check proves that the write
  // took effect.
  node->RotationOrder.Set(eEulerZYX);
  EXPECT_FALSE(node->RotationOrder.IsEnumValueInRange(7));
  EXPECT_FALSE(node->RotationOrder.IsEnumValueInRange(-1));
  // Lying between 0 and 6 is not enough: a fraction names no enumerator and counts as out of
  // range, as does a value that is not a number.
  EXPECT_FALSE(node->RotationOrder.IsEnumValueInRange(0.5));
  EXPECT_FALSE(node->RotationOrder.IsEnumValueInRange(std::nan("")));
  EXPECT_TRUE(node->RotationOrder.IsEnumValueInRange(6));
  // Writes are clamped into the range, so the stored value stays valid.
  node->RotationOrder.SetNumber(0, 1e300);
  // Writing through the property clamps, so 1e300 ends at 6, the last enumerator. The importer
  // does it differently and refuses such a value from a file, keeping the default.
  EXPECT_EQ(eSphericXYZ, node->RotationOrder.Get());
  manager->Destroy();
}

}  // namespace
