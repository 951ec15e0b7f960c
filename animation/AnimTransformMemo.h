#pragma once

// While one lives on a thread, the character-space transform an animation gives a node at a frame
// (CObject3D::GetAnimCTT) is computed once and then read back: readers that evaluate many nodes
// sharing parents at the same frames (the transform core taking a selection's transforms at every
// edited key) work out each parent once, not once per child and key. Nothing may change the
// document while one lives. A walk cut short by the space-chain depth limit (spaces leading back to
// a node) is not kept, so a kept value is the one a fresh walk gives.
class CAnimTransformMemo {
 public:
  CAnimTransformMemo();
  ~CAnimTransformMemo();
  CAnimTransformMemo(const CAnimTransformMemo&) = delete;
  CAnimTransformMemo& operator=(const CAnimTransformMemo&) = delete;
};
