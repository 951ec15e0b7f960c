#pragma once

class CObject3D;

// Tells an object's pick render which of its elements (polygons of a mesh, parts of a joint or a
// gizmo) take part in a pick: elements it rejects still use their identifier but are not drawn.
class CElementPredicate {
 public:
  virtual ~CElementPredicate() = default;
  virtual bool operator()(const CObject3D* object, unsigned element) const = 0;
};
