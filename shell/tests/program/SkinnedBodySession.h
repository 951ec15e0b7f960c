#pragma once
// A session for painting weights: the written character with a skinned triangle "Body" facing the
// camera, the skin workshop's list holding the hip and the second joint, and the second joint
// picked by a click.

#include "shell/tests/program/UserSession.h"

#include <cstddef>
#include <cstdint>

class CCharacter;
class CMesh;

class SkinnedBodySession : public UserSession {
 protected:
  // The body's corners, every one wholly on the hip: (-30, -10, 0), (30, -10, 0) and (0, 40, 0).
  // The character leaves its start mode and becomes the current one; the brush paints the front
  // faces only, with the soft brush in the add mode, value 0.5, strength 1 and radius factor 0.1.
  void BuildSkinnedBody();
  float Weight(size_t vertex, uint32_t joint) const;
  float SecondWeight(size_t vertex) const { return Weight(vertex, _secondIndex); }

  CCharacter* _walker = nullptr;
  CMesh* _body = nullptr;
  uint32_t _hipIndex = 0, _secondIndex = 0;
};
