#include "animeditors/internal/CurveboardQueries.h"

// The curve editor control is not part of the program yet: the host's stand-in answers that no
// tangent type applies, which keeps the tangent buttons disabled.
namespace curveboardqueries {

uint32_t ApplicableTangentTypeMask(CRenderControl*) {
  return 0;
}

int SelectedTangentType(CRenderControl*) {
  return -2;
}

}  // namespace curveboardqueries
