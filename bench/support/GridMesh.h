#pragma once
// Small builders of the benchmarks' documents.

#include "objectmodel/Atom.h"

#include <QString>

#include <cstdint>

class CDataObject;
class CMesh;

// A new object of class T named `name` under `parent`.
template <class T>
T* Named(const char* name, CDataObject* parent) {
  T* object = T::Create_();
  object->SetName(CAtom(QString::fromLatin1(name)));
  object->SetParent(parent);
  return object;
}

// Gives `mesh` the quads of a grid of side x side vertices (vertex y * side + x): row by row, each
// quad's corners counter-clockwise from its lowest vertex, as its corner list and polygons. The
// vertices themselves are the caller's.
void SetGridQuads(CMesh* mesh, uint32_t side);
