/*
 * Converts between pointer positions and a controller's two values, and writes value changes into
 * keys. ComputeLengthFactors supplies the four lengths that both conversions scale by:
 * ComputeOrigin finds the zero point from the current values, and ComputeValues measures later
 * pointer positions against that point. WriteDelta is separate from this arithmetic and takes
 * differences, not absolute values.
 */
#include "blendshapes/BlendshapeAxisDrag.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackElementsAccessor.h"
#include "blendshapes/AnimTrackBlendshape.h"
#include "blendshapes/Blendshape.h"
#include "blendshapes/BlendshapeChannel.h"
#include "blendshapes/BlendshapeController.h"
#include "blendshapes/BlendshapeInfoBlendshape.h"
#include "blendshapes/KeyBlendshape.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

void CollectChannels(const CDataObject* object, std::vector<const CBlendshapeChannel*>& out) {
  for (const CDataObject* child : object->GetChildren()) {
    if (child->IsKindOf(CBlendshapeChannel::ClassReg()))
      out.push_back(static_cast<const CBlendshapeChannel*>(child));
    CollectChannels(child, out);
  }
}

// The pixel offset `value / (distance / scale)` truncated toward zero; 0 when it is not a finite
// number of pixels that fits an int.
int PixelOffset(double value, double distance, double scale) {
  // A zero scale makes the divisor infinite and the offset 0. A zero distance makes the quotient
  // infinite or NaN, which the next line turns into 0.
  const double offset = value / (distance / scale);
  if (!std::isfinite(offset)) return 0;
  // Converting a double outside the int range is undefined, so the offset is limited before the
  // cast.
  const double limit = static_cast<double>(std::numeric_limits<int>::max());
  return static_cast<int>(std::trunc(std::clamp(offset, -limit, limit)));
}

// `amount` times the distance factor over `length`; 0 without a length (no shape in that direction).
float Value(double amount, double distance, float length) {
  if (amount == 0.0 || length == 0.f) return 0.f;
  const double value = amount * distance / length;
  return std::isfinite(value) ? static_cast<float>(value) : 0.f;
}

}  // namespace

namespace blendshapedrag {

LengthFactors ComputeLengthFactors(const CBlendshapeController& controller) {
  LengthFactors lengths{0.f, 0.f, 0.f, 0.f};
  std::vector<const CBlendshapeChannel*> channels;
  CollectChannels(&controller, channels);
  for (const CBlendshapeChannel* channel : channels) {
    const uint32_t direction = channel->GetDirection();
    // The direction indexes the four lengths, so a larger number must not get past here.
    if (direction > 3) continue;
    const CReferenceArray<CBlendshapeInfoBlendshape>& infos = channel->GetBlendshapeInfoArray();
    for (size_t i = 0; i < infos.GetCount(); ++i) {
      const CBlendshapeInfoBlendshape* info = infos[i];
      const CBlendshape* shape = info ? info->GetBlendshape().Get() : nullptr;
      if (!shape) continue;
      // MaxLength 2, attenuation 1 and position -0.5 give 4. Position 0 gives infinity or NaN,
      // which the finite test below leaves out of the maximum.
      const float length = shape->GetMaxLength() * channel->GetAttenuation() / std::fabs(info->GetPosition());
      if (std::isfinite(length)) lengths[direction] = std::max(lengths[direction], length);
    }
  }
  return lengths;
}

// Scales each value to pixels and steps back from the pointer. With roll 0, x = 0.5, a right
// length of 4 and a distance of 0.125, dx is -0.5 / (0.125 / 4) = -16, so the origin lies 16
// pixels left of the pointer; ComputeValues turns those 16 pixels back into 16 * 0.125 / 4 = 0.5.
QPoint ComputeOrigin(QPoint point, float x, float y, float roll, float distance,
                     const LengthFactors& lengths) {
  const double s = std::sin(roll);
  const double c = std::cos(roll);
  const double hx = x >= 0.f ? lengths[3] : lengths[2];
  const double hy = y > 0.f ? lengths[0] : lengths[1];
  const int dx = PixelOffset(-x * c - y * s, distance, std::fabs(hx * c - hy * s));
  const int dy = PixelOffset(y * c - x * s, distance, std::fabs(hy * c + hx * s));
  // The origin may lie off screen, but within the int range.
  const auto within = [](int64_t v) {
    return static_cast<int>(
        std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
  };
  // The sum is formed in 64 bits because a point plus an offset near the int limit would overflow
  // an int.
  return QPoint(within(int64_t(point.x()) + dx), within(int64_t(point.y()) + dy));
}

std::array<float, 2> ComputeValues(QPoint point, QPoint origin, float roll, float distance,
                                   const LengthFactors& lengths) {
  const double s = std::sin(roll);
  const double c = std::cos(roll);
  const double ux = static_cast<double>(point.x()) - origin.x();
  const double uy = static_cast<double>(point.y()) - origin.y();
  // uy is negated because screen y grows downwards: at roll 0 a pointer 16 pixels above the origin
  // has uy = -16 and h = 16, which selects the up length. An offset of exactly 0 gives 0 whichever
  // length is picked.
  const double h = -uy * c + ux * s;
  const double f = ux * c + uy * s;
  return {Value(f, distance, f <= 0.0 ? lengths[2] : lengths[3]),
          Value(h, distance, h >= 0.0 ? lengths[0] : lengths[1])};
}

void WriteDelta(CAnimStack& stack, const std::vector<CBlendshapeController*>& controllers,
                const std::vector<uint32_t>& keys, float deltaX, float deltaY) {
  // An empty layer gives 0, so no key passes the `key < closing` test and nothing is written.
  const uint32_t closing = stack.GetTimeArraySize() > 0 ? stack.GetTimeArraySize() - 1 : 0;
  for (CBlendshapeController* controller : controllers) {
    CAnimTrackBlendshape* track = controller ? controller->GetBlendshapeTrack(&stack) : nullptr;
    if (!track) continue;
    CArrayAccessorTrackElements<CSmartPointer<CKeyBase>> accessor(track, CAnimTrackBase::__KeyList);
    // The delta is added to the key's current value, so a key listed twice in `keys` moves twice.
    for (uint32_t key : keys) {
      CKeyBlendshape* written = key < closing ? track->GetKeyBlendshape(key) : nullptr;
      if (!written) continue;
      // The mark comes before both writes, so that the key is recorded for undo ahead of its
      // change.
      accessor.MarkElement(key);
      written->SetValue(0, written->GetValue(0) + deltaX, true, controller);
      written->SetValue(1, written->GetValue(1) + deltaY, true, controller);
    }
  }
}

}  // namespace blendshapedrag
