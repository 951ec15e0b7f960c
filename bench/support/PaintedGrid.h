#pragma once

#include <QPoint>

#include <cstdint>

class CFileObject;
class CMesh;
class CScene;

// A character with two joints and a grid of side x side vertices 10 units wide, facing the
// perspective camera of a single-view layout of 1280 x 720, skinned half and half to the two
// joints; the upper joint is selected as the paint joint and the skin workshop preferences are set
// for a soft add brush painting front and back. `centre` is where the grid's middle is drawn.
struct PaintedGrid {
  CFileObject* document = nullptr;
  CScene* scene = nullptr;
  CMesh* mesh = nullptr;
  QPoint centre;
};

// Builds the grid and points the view painter at its scene. Throws when no view lies
// under the middle of the window.
PaintedGrid BuildPaintedGrid(uint32_t side);
