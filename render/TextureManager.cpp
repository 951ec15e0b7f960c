/*
 * Decodes image bytes into engine textures and tracks their ids in two sets, live and waiting for
 * deletion. SetupTexture adds an id to the first set, ReleaseTexture moves it to the second, and
 * GarbageCollection or the destructor frees what waits there. Freeing needs a current context, so
 * releasing a texture makes no OpenGL call itself.
 */
#include "render/TextureManager.h"

#include "app/services/LogProgressManager.h"
#include "app/text/LocalString.h"
#include "objectmodel/SingletonDestruction.h"
#include "render/GLFunctions.h"
#include "render/Img.h"
#include "render/RenderEngine.h"
#include "render/Texture.h"

#include <QOpenGLFunctions_3_3_Core>

CTextureManager* CTextureManager::_Instance = nullptr;

POM_SINGLETON_DESTRUCTOR(CTextureManager);

CTextureManager* CTextureManager::Get() {
  if (!_Instance) _Instance = new CTextureManager();
  return _Instance;
}

void CTextureManager::Release(void*) {
  delete _Instance;
  _Instance = nullptr;
}

namespace {

// Deletes a texture through the engine, or directly when the engine is already gone (at exit); the
// context must be current.
void DeleteTexture(unsigned id) {
  if (CRenderEngine* engine = CRenderEngine::GetOrNot())
    engine->ReleaseTexture(id);
  else if (QOpenGLFunctions_3_3_Core* gl = GLF())
    gl->glDeleteTextures(1, &id);
}

}  // namespace

CTextureManager::~CTextureManager() {
  if (GLF())
    for (unsigned id : _toDelete) DeleteTexture(id);
}

unsigned CTextureManager::SetupTexture(const CTexture* texture) {
  // Counted before decoding, so failed attempts are included.
  ++_setupCount;
  CImg image;
  bool converted = false;
  const QString name = texture->GetName().GetName();
  if (!image.LoadImageFromMemory(texture->GetData(), converted, name)) return 0;
  if (converted)
    CLogProgressManager::Get()->PostLogMessage(QString(CLocalString(1008)).arg(name),
                                               CLogProgressManager::LogWarning, false);
  CRenderEngine* engine = CRenderEngine::Get();
  const unsigned id = engine->CreateTextureFromImg(image, true);
  // Id 0 means no texture was made; it must not enter the live set, because ReleaseTexture ignores
  // 0 and would never take it out.
  if (id == 0) return 0;
  engine->SetTextureAddress(id, ETextureWrap::Repeat, ETextureWrap::Repeat);
  engine->SetTextureFilterMode(id, true, CRenderEngine::FilterLinear);
  _live.insert(id);
  return id;
}

void CTextureManager::ReleaseTexture(const CTexture* texture) {
  // The id is read from the texture object, so this must run while that object still exists, as it
  // does in its destructor.
  const unsigned id = texture->GetMadeTextureID();
  if (id == 0) return;
  _live.erase(id);
  _toDelete.insert(id);
}

void CTextureManager::GarbageCollection() {
  if (!_Instance) return;
  if (!GLF()) return;  // kept until a context is current
  for (unsigned id : _Instance->_toDelete) DeleteTexture(id);
  // Emptied only after the deletions; a later pass would otherwise delete ids that OpenGL may have
  // given to new textures.
  _Instance->_toDelete.clear();
}
