/*
 * Ranks objects by kind, then address, counting null as a non-controller.
 */
#include "scene/Clipboard.h"

#include "scene/Controller3D.h"

#include <functional>

bool RFCmpStruct::operator()(const CObject3D* a, const CObject3D* b) const {
  const bool aController = a && a->IsKindOf(CController3D::ClassReg());
  const bool bController = b && b->IsKindOf(CController3D::ClassReg());
  if (aController != bController) return bController;
  // std::less gives unrelated pointers a total order, which a bare < does not guarantee.
  return std::less<const CObject3D*>()(a, b);
}
