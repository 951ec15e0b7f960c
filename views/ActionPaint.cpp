#include "views/ActionPaint.h"

#include "ui/host/CustomControlGL.h"
#include "ui/host/GLHostAccess.h"

int CActionPaint::ComputeBrushRadius(float factor) {
  const CCustomControlGL* host = MainGLHost();
  return host ? ComputeBrushRadius(factor, host->height()) : 0;
}

int CActionPaint::ComputeBrushRadius(float factor, int clientHeight) {
  return static_cast<int>(static_cast<float>(clientHeight) * factor / 5.f);
}
