// What the views keep in the GL host's OpenGL context, freed with it.
#include "scene/PomeliaView.h"

#include "render/ViewRenderer.h"
#include "views/Interface3DResource.h"

void CPomeliaView::ReleaseGLResources() {
  CViewRenderer::Release();
  // The interface meshes hold buffers of the context; the next Get reads them again.
  CInterface3DResource::Release();
}
