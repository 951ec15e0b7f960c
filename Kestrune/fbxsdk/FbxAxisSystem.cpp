/*
 * Describes axis systems and length units and computes the conversions between them. An axis
 * system assigns the up, front and left-over roles to three different axes, each with a sign, and
 * its handedness is not stored but derived from those signs and the order of the axes. The
 * conversion matrix sends each role's axis to the axis with the same role in the target. Units
 * reduce to centimetres per unit, so a conversion factor is a quotient of two such sizes.
 */
#include "Kestrune/fbxsdk/FbxAxisSystem.h"

#include <cmath>
#include <cstdlib>

namespace fbxsdk {
namespace {

// Sign of the permutation (a, b, c) of (0, 1, 2): +1 even, -1 odd.
int Levi(int a, int b, int c) {
  if (a == b || b == c || a == c) return 0;
  // With three different indices, the first two settle the order. (0, 1, 2) gives 1 and thus +1,
  // (2, 0, 1) also gives 1, and (0, 2, 1) gives 2 and thus -1. Adding 3 keeps the left side
  // positive, as % takes the sign of its left operand.
  return ((b - a + 3) % 3 == 1) ? 1 : -1;
}

}  // namespace

const FbxAxisSystem FbxAxisSystem::MayaYUp(FbxAxisSystem::eYAxis, FbxAxisSystem::eParityOdd,
                                           FbxAxisSystem::eRightHanded);
const FbxAxisSystem FbxAxisSystem::MayaZUp(FbxAxisSystem::eZAxis,
                                           static_cast<FbxAxisSystem::EFrontVector>(-2),
                                           FbxAxisSystem::eRightHanded);
const FbxAxisSystem FbxAxisSystem::Max(FbxAxisSystem::eZAxis, static_cast<FbxAxisSystem::EFrontVector>(-2),
                                       FbxAxisSystem::eRightHanded);
// Up is +Y and front is +Z as in MayaYUp; only the left-over axis differs, pointing to -X.
const FbxAxisSystem FbxAxisSystem::DirectX(FbxAxisSystem::eYAxis, FbxAxisSystem::eParityOdd,
                                           FbxAxisSystem::eLeftHanded);

FbxAxisSystem::FbxAxisSystem() = default;

FbxAxisSystem::FbxAxisSystem(EUpVector up, EFrontVector front, ECoordSystem coord) {
  const int upValue = static_cast<int>(up);
  const int frontValue = static_cast<int>(front);
  // Values out of range leave the member defaults in place, which is the Y-up, right-handed
  // system.
  if (std::abs(upValue) < 1 || std::abs(upValue) > 3 || std::abs(frontValue) < 1 || std::abs(frontValue) > 2)
    return;
  mUp = std::abs(upValue) - 1;
  mUpSign = upValue < 0 ? -1 : 1;
  // The two axes other than up, in X, Y, Z order: Y and Z for X up, X and Z for Y up, X and Y for
  // Z up.
  const int first = (mUp == 0) ? 1 : 0;
  const int second = (mUp == 2) ? 1 : 2;
  mFront = (std::abs(frontValue) == eParityEven) ? first : second;
  mFrontSign = frontValue < 0 ? -1 : 1;
  // The three indices add up to 0 + 1 + 2 = 3, so the rest is the unused axis.
  mCoord = 3 - mUp - mFront;
  // Right-handed: coord x up = front.
  const int rightHandedSign = mFrontSign * mUpSign * Levi(mCoord, mUp, mFront);
  mCoordSign = (coord == eRightHanded) ? rightHandedSign : -rightHandedSign;
}

FbxAxisSystem FbxAxisSystem::FromAxes(int upAxis, int upSign, int frontAxis, int frontSign, int coordAxis,
                                      int coordSign, bool* valid) {
  FbxAxisSystem s;
  // The range checks come before Levi, which expects indices from 0 to 2 and returns 0 when an
  // axis is repeated. Either handedness is accepted.
  const bool ok = upAxis >= 0 && upAxis <= 2 && frontAxis >= 0 && frontAxis <= 2 && coordAxis >= 0 &&
                  coordAxis <= 2 && Levi(upAxis, frontAxis, coordAxis) != 0 &&
                  (upSign == 1 || upSign == -1) && (frontSign == 1 || frontSign == -1) &&
                  (coordSign == 1 || coordSign == -1);
  if (valid) *valid = ok;
  if (!ok) return s;
  s.mUp = upAxis;
  s.mUpSign = upSign;
  s.mFront = frontAxis;
  s.mFrontSign = frontSign;
  s.mCoord = coordAxis;
  s.mCoordSign = coordSign;
  return s;
}

FbxAxisSystem::EUpVector FbxAxisSystem::GetUpVector(int& sign) const {
  sign = mUpSign;
  // The enum value is always positive; a downward axis shows only in sign.
  return static_cast<EUpVector>(mUp + 1);
}

FbxAxisSystem::EFrontVector FbxAxisSystem::GetFrontVector(int& sign) const {
  sign = mFrontSign;
  // Repeats the constructor's choice of the first free axis; the two must stay in step for parity
  // to survive a round trip.
  const int first = (mUp == 0) ? 1 : 0;
  return mFront == first ? eParityEven : eParityOdd;
}

FbxAxisSystem::ECoordSystem FbxAxisSystem::GetCoorSystem() const {
  // Recomputes the sign the left-over axis would have in a right-handed system and compares it
  // with the stored one.
  return mCoordSign == mFrontSign * mUpSign * Levi(mCoord, mUp, mFront) ? eRightHanded : eLeftHanded;
}

FbxAMatrix FbxAxisSystem::GetConversionMatrixTo(const FbxAxisSystem& target) const {
  FbxAMatrix m;
  // Clears the upper three rows, so that the three entries set below are the only nonzero ones
  // there.
  for (int r = 0; r < 3; ++r) m.mData[r] = FbxVector4(0, 0, 0, 0);
  // Row i of the matrix is the image of source axis i.
  m.mData[mUp][target.mUp] = mUpSign * target.mUpSign;
  // From MayaYUp to MayaZUp, Y goes to Z, Z to -Y and X stays, so (x, y, z) becomes (x, -z, y).
  m.mData[mFront][target.mFront] = mFrontSign * target.mFrontSign;
  m.mData[mCoord][target.mCoord] = mCoordSign * target.mCoordSign;
  return m;
}

bool FbxAxisSystem::operator==(const FbxAxisSystem& o) const {
  return mUp == o.mUp && mUpSign == o.mUpSign && mFront == o.mFront && mFrontSign == o.mFrontSign &&
         mCoord == o.mCoord && mCoordSign == o.mCoordSign;
}

const FbxSystemUnit FbxSystemUnit::mm(0.1);
const FbxSystemUnit FbxSystemUnit::dm(10.0);
const FbxSystemUnit FbxSystemUnit::cm(1.0);
const FbxSystemUnit FbxSystemUnit::m(100.0);
const FbxSystemUnit FbxSystemUnit::km(100000.0);
const FbxSystemUnit FbxSystemUnit::Inch(2.54);
const FbxSystemUnit FbxSystemUnit::Foot(30.48);
const FbxSystemUnit FbxSystemUnit::Mile(160934.4);
const FbxSystemUnit FbxSystemUnit::Yard(91.44);
const FbxSystemUnit::ConversionOptions FbxSystemUnit::DefaultConversionOptions{};

FbxSystemUnit::FbxSystemUnit(double scaleFactor, double multiplier)
    : mScaleFactor(scaleFactor), mMultiplier(multiplier) {}

double FbxSystemUnit::GetConversionFactorTo(const FbxSystemUnit& target) const {
  const double to = target.mScaleFactor * target.mMultiplier;
  // A target size of zero, infinity or NaN cannot be divided by meaningfully; 1.0 leaves lengths
  // unchanged.
  if (to == 0.0 || !std::isfinite(to)) return 1.0;
  // From inches to centimetres this is 2.54 / 1 = 2.54.
  return mScaleFactor * mMultiplier / to;
}

bool FbxSystemUnit::operator==(const FbxSystemUnit& o) const {
  // Compares the products, so a factor of 1 with multiplier 100 equals the metre. The comparison
  // is exact, without a tolerance.
  return mScaleFactor * mMultiplier == o.mScaleFactor * o.mMultiplier;
}

}  // namespace fbxsdk
