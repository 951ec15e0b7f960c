#pragma once

#include "objectmodel/RegistrationDeclare.h"

#include <cstdint>
#include <tuple>

// One edge of a mesh: two vertex indices. Edges derived from polygons keep Vertex1 <= Vertex2.
// A fresh edge names no vertex: both indices hold the largest unsigned value.
struct CEdge {
  POM_SMART_STRUCT(CEdge)

  static CMemberStructAtom<uint32_t> __Vertex1;
  static CMemberStructAtom<uint32_t> __Vertex2;

  CEdge() = default;
  CEdge(uint32_t vertex1, uint32_t vertex2) : Vertex1(vertex1), Vertex2(vertex2) {}

  uint32_t Vertex1 = 0xFFFFFFFFu;
  uint32_t Vertex2 = 0xFFFFFFFFu;

  // Ordered by Vertex1, then Vertex2.
  bool operator<(const CEdge& other) const {
    return std::tie(Vertex1, Vertex2) < std::tie(other.Vertex1, other.Vertex2);
  }
  bool operator==(const CEdge& other) const { return Vertex1 == other.Vertex1 && Vertex2 == other.Vertex2; }
  bool operator!=(const CEdge& other) const { return !(*this == other); }
};
