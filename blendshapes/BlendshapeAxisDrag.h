#pragma once

#include <QPoint>

#include <array>
#include <cstdint>
#include <vector>

class CAnimStack;
class CBlendshapeController;

// The arithmetic of dragging a face controller's two values on the face, free of documents and views.
// Screen y grows downwards; `roll` is the face's roll in the view (radians), `distance` the scene
// length of one pixel at the dragged point, `lengths` the displacement per unit of value by direction
// (0 up, 1 down, 2 left, 3 right).
namespace blendshapedrag {

using LengthFactors = std::array<float, 4>;

// Per direction the largest MaxLength(shape) x Attenuation(channel) / |Position| over the channels
// below `controller` of that direction and their placements that hold a shape; 0 for a direction
// without shapes.
LengthFactors ComputeLengthFactors(const CBlendshapeController& controller);

// Where the pointer would be for the values 0, 0 when it is at `point` with the values `x`
// (horizontal) and `y` (vertical). An axis whose scale cannot be computed (no shape in the direction,
// or a zero distance factor) keeps the pointer's coordinate.
QPoint ComputeOrigin(QPoint point, float x, float y, float roll, float distance,
                     const LengthFactors& lengths);

// The values the pointer at `point` asks for, given the drag's origin: the pointer's offset turned by
// the roll, times the distance factor, over the length factor of the direction it points to. An axis
// pointing to a direction whose length factor is 0 (no shape there) gives 0: it does not move.
std::array<float, 2> ComputeValues(QPoint point, QPoint origin, float roll, float distance,
                                   const LengthFactors& lengths);

// One step of a drag: adds `deltaX` and `deltaY` to the values of keys `keys` (those before the
// layer's closing entry) of the tracks of `controllers` in `stack`, each result limited by its
// controller, each key recorded for undo.
void WriteDelta(CAnimStack& stack, const std::vector<CBlendshapeController*>& controllers,
                const std::vector<uint32_t>& keys, float deltaX, float deltaY);

}  // namespace blendshapedrag
