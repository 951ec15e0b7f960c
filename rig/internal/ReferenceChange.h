#pragma once

#include "scene/MRSKey.h"

// The conversion of a key's value when its controller's reference changes from `o` to `n`: the
// value taken to the old reference's space (CMRSKey::Compose(o, key)), then expressed under the new
// one (CMRSKey::ComputeKey(value, absolute, n, every channel)). Written out channel by channel with
// the same operations in the same order, so with the same bits, and with the inverse of the new
// reference's rotation worked out once for all the keys of a track instead of once per key. Only
// while the key channels are ready (CMRSKey::AdaptersReady): before, the general operations leave
// the value as it is.
class CReferenceChange {
 public:
  CReferenceChange(const CMRSKey& o, const CMRSKey& n) : _o(o), _n(n) {
    // The rotation composer's inverse: the conjugate over the squared length.
    const Quatf& q = n.rotation;
    const float lengthSquared = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    _nInverse = Quatf(q.w, -q.x, -q.y, -q.z) * (1.f / lengthSquared);
  }

  // `out` takes the converted value of `key` (every channel is written; `out` may be `key`).
  void Apply(const CMRSKey& key, CMRSKey& out) const {
    // Translations compose by addition, scales by multiplication, rotations by product.
    const float tx = _o.translationX + key.translationX;
    const float ty = _o.translationY + key.translationY;
    const float tz = _o.translationZ + key.translationZ;
    const Quatf r = QuatProduct(_o.rotation, key.rotation);
    const float sx = _o.scaleX * key.scaleX;
    const float sy = _o.scaleY * key.scaleY;
    const float sz = _o.scaleZ * key.scaleZ;
    out.translationX = tx - _n.translationX;
    out.translationY = ty - _n.translationY;
    out.translationZ = tz - _n.translationZ;
    out.rotation = QuatProduct(_nInverse, r);
    out.scaleX = sx / _n.scaleX;
    out.scaleY = sy / _n.scaleY;
    out.scaleZ = sz / _n.scaleZ;
  }

 private:
  CMRSKey _o;
  CMRSKey _n;
  Quatf _nInverse;
};
