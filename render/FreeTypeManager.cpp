/*
 * Keeps one FreeType library and a cache of opened faces behind a singleton created on the first
 * Get. GetFtFace opens a file once, corrects its metrics and gives the same face to later callers.
 * SetFaceSizeFromLineHeight changes that shared face, so a font has to set its size again if
 * another font of the file has been used since.
 */
#include "render/FreeTypeManager.h"

#include "app/services/AppShellHooks.h"
#include "app/services/AppTools.h"
#include "objectmodel/SingletonDestruction.h"

#include <ft2build.h>
#include FT_FREETYPE_H

CFreeTypeManager* CFreeTypeManager::_instance = nullptr;
std::vector<CAtom> CFreeTypeManager::_replacementFonts;

namespace {
SingletonDestructor<CFreeTypeManager> s_destructor;
}

CFreeTypeManager* CFreeTypeManager::Get() {
  if (!_instance) _instance = new CFreeTypeManager();
  return _instance;
}

void CFreeTypeManager::Release() {
  delete _instance;
  _instance = nullptr;
}

CFreeTypeManager::CFreeTypeManager() {
  if (FT_Init_FreeType(&_library) != 0) _library = nullptr;
  const CAtom fallback("DejaVuSans.ttf");
  bool listed = false;
  // The list is static and outlives the instance, so a manager made after Release must not add the
  // fallback twice.
  for (const CAtom& atom : _replacementFonts) listed = listed || atom == fallback;
  if (!listed) _replacementFonts.push_back(fallback);
}

CFreeTypeManager::~CFreeTypeManager() {
  // Faces belong to the library and go first; pointers handed out by GetFtFace are invalid from
  // here on.
  for (auto& entry : _faces) FT_Done_Face(entry.second);
  _faces.clear();
  if (_library) FT_Done_FreeType(_library);
}

FT_FaceRec_* CFreeTypeManager::GetFtFace(const CAtom& fileName) {
  auto found = _faces.find(fileName);
  if (found != _faces.end()) return found->second;
  const QByteArray path = apptools::GetResourcePath(fileName.GetName()).toLocal8Bit();
  FT_Face face = nullptr;
  if (!_library || FT_New_Face(_library, path.constData(), 0, &face) != 0 || !face) {
    KillApp(QStringLiteral("Font file missing"));
    return nullptr;
  }
  // Some faces give a positive descender or a height below their extent; the metrics assume
  // neither.
  if (face->descender > 0) face->descender = 0;
  if (face->height < face->ascender - face->descender) {
    face->height = static_cast<FT_Short>(face->ascender - face->descender);
  }
  _faces.emplace(fileName, face);
  return face;
}

void CFreeTypeManager::SetFaceSizeFromLineHeight(FT_FaceRec_* face, int size, bool realDimension, float) {
  if (!face) return;
  FT_Size_RequestRec request{};
  request.type = realDimension ? FT_SIZE_REQUEST_TYPE_REAL_DIM : FT_SIZE_REQUEST_TYPE_NOMINAL;
  request.width = 0;
  // FreeType takes sizes in 1/64 units: 12 pixels become 768. With both resolutions 0 the value
  // counts as pixels, not points.
  request.height = static_cast<FT_Long>(size) * 64;
  request.horiResolution = 0;
  request.vertResolution = 0;
  FT_Request_Size(face, &request);
}
