/*
 * Default mixing for channel adapters: both methods pass the adapter itself to keymixing, so the
 * shared mixing code can use its virtual channel operations.
 */
#include "scene/KeyAdapterBase.h"

#include "scene/internal/KeyMixing.h"

void CKeyAdapterBase::MixMatrix(CMRSKey& dst, const CMRSKey& a, const CMRSKey& b, float w,
                                unsigned additive) const {
  keymixing::Mix(*this, dst, a, b, w, additive);
}

void CKeyAdapterBase::AntiMixMatrix(CMRSKey& dst, const CMRSKey& a, const CMRSKey& b, float w,
                                    unsigned additive, bool solveBase) const {
  keymixing::AntiMix(*this, dst, a, b, w, additive, solveBase);
}
