#pragma once

#include "scene/MRSKey.h"

// A value expressed under a fixed reference `n`: CMRSKey::ComputeKey(out, value, n, every channel),
// the x with Compose(n, x) = value. Written out channel by channel with the same operations in the
// same order, so with the same bits, and with the inverse of the reference's rotation worked out
// once for all the values taken under it instead of once per value. Only while the key channels are
// ready (CMRSKey::AdaptersReady): before, the general operation leaves `out` as it is.
class CKeyUnderReference {
 public:
  explicit CKeyUnderReference(const CMRSKey& n) : _n(n) {
    // The rotation composer's inverse: the conjugate over the squared length.
    const Quatf& q = n.rotation;
    const float lengthSquared = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    _nInverse = Quatf(q.w, -q.x, -q.y, -q.z) * (1.f / lengthSquared);
  }

  // `out` takes `value` under the reference (every channel is written; `out` may be `value`).
  void Express(const CMRSKey& value, CMRSKey& out) const {
    // Translations compose by addition, scales by multiplication, rotations by product.
    const float tx = value.translationX, ty = value.translationY, tz = value.translationZ;
    const Quatf r = value.rotation;
    const float sx = value.scaleX, sy = value.scaleY, sz = value.scaleZ;
    out.translationX = tx - _n.translationX;
    out.translationY = ty - _n.translationY;
    out.translationZ = tz - _n.translationZ;
    out.rotation = QuatProduct(_nInverse, r);
    out.scaleX = sx / _n.scaleX;
    out.scaleY = sy / _n.scaleY;
    out.scaleZ = sz / _n.scaleZ;
  }

 private:
  CMRSKey _n;
  Quatf _nInverse;
};

// The conversion of a key's value when its controller's reference changes from `o` to `n`: the
// value taken to the old reference's space (CMRSKey::Compose(o, key)), then expressed under the new
// one (CKeyUnderReference). The same bits as the general operations, under the same condition.
class CReferenceChange {
 public:
  CReferenceChange(const CMRSKey& o, const CMRSKey& n) : _o(o), _under(n) {}

  // `out` takes the converted value of `key` (every channel is written; `out` may be `key`).
  void Apply(const CMRSKey& key, CMRSKey& out) const {
    CMRSKey value;
    value.translationX = _o.translationX + key.translationX;
    value.translationY = _o.translationY + key.translationY;
    value.translationZ = _o.translationZ + key.translationZ;
    value.rotation = QuatProduct(_o.rotation, key.rotation);
    value.scaleX = _o.scaleX * key.scaleX;
    value.scaleY = _o.scaleY * key.scaleY;
    value.scaleZ = _o.scaleZ * key.scaleZ;
    _under.Express(value, out);
  }

 private:
  CMRSKey _o;
  CKeyUnderReference _under;
};
