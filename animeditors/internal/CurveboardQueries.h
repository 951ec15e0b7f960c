#pragma once
// What the time bar's curve column asks of the curve editor control (the root's child named 185):
// the tangent types its key selection accepts and the type they share.

#include <cstdint>

class CRenderControl;

namespace curveboardqueries {

// Bit t set when tangent type t applies to the editor's selected keys; 0 when `editor` is not the
// curve editor.
uint32_t ApplicableTangentTypeMask(CRenderControl* editor);
// The tangent type the selected keys share, -1 when they differ, -2 without a selection or when
// `editor` is not the curve editor.
int SelectedTangentType(CRenderControl* editor);

}  // namespace curveboardqueries
