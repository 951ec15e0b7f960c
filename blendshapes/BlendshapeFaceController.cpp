/*
 * Keeps a face controller's pick area as a polygon list without duplicates and decides whether the
 * pushed Spinner quadrants reach the controller. Lookups read the plain vector, while changes go
 * through an accessor on the registered member, which makes them undoable. The quadrant test
 * stores nothing: it works from the controller's name, the mirror rules and the pushed states it
 * is given.
 */
#include "blendshapes/BlendshapeFaceController.h"

#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/DataObjectRegistration.h"
#include "scene/MirrorMatch.h"

#include <algorithm>

POM_DATA_OBJECT_CLASS(CBlendshapeFaceController, CBlendshapeController, "BlendshapeController", 0x1200, "");
POM_MEMBER(CBlendshapeFaceController, Click, _click, 0);
POM_MEMBER(CBlendshapeFaceController, InteractiveFaces, _interactiveFaces, 0);

CBlendshapeFaceController::CBlendshapeFaceController() {
  SetName(CAtom(QStringLiteral("BS Face Controller")));
}

CBlendshapeFaceController::~CBlendshapeFaceController() = default;

bool CBlendshapeFaceController::AddInteractiveFace(uint32_t face) {
  if (std::find(_interactiveFaces.begin(), _interactiveFaces.end(), face) != _interactiveFaces.end())
    return false;
  CArrayAccessor<uint32_t> faces(this, __InteractiveFaces);
  // Insert opens one slot at the end and returns its index; the polygon is then written into that
  // slot.
  const uint32_t at = faces.Insert(static_cast<uint32_t>(faces.Array().size()), 1);
  faces.Array()[at] = face;
  return true;
}

bool CBlendshapeFaceController::RemoveInteractiveFace(uint32_t face) {
  const auto found = std::find(_interactiveFaces.begin(), _interactiveFaces.end(), face);
  if (found == _interactiveFaces.end()) return false;
  CArrayAccessor<uint32_t> faces(this, __InteractiveFaces);
  faces.Remove(static_cast<uint32_t>(found - _interactiveFaces.begin()), 1);
  return true;
}

// A controller that spans several quadrants answers only when all of them are pushed. With upper
// right alone pushed, a name read as right and up gives true, while one read as right only gives
// false because quadrant 3 is missing.
bool CBlendshapeFaceController::CorrespondToSelectedBlendshapeZones(const std::vector<bool>& zones,
                                                                    const CMirrorMatch& match) const {
  // An index past the end reads as not pushed, so the empty list of a closed Spinner gives false
  // in every case.
  const auto zone = [&zones](size_t i) { return i < zones.size() && zones[i]; };
  const QString name = GetName().GetName();
  const bool up = match.IsUp(name);
  const bool down = !up && match.IsDown(name);
  // Quadrants: 0 upper left, 1 upper right, 2 lower left, 3 lower right.
  if (match.IsRight(name)) return up ? zone(1) : down ? zone(3) : zone(1) && zone(3);
  if (match.IsLeft(name)) return up ? zone(0) : down ? zone(2) : zone(0) && zone(2);
  if (up) return zone(0) && zone(1);
  if (down) return zone(2) && zone(3);
  return zone(0) && zone(1) && zone(2) && zone(3);
}
