#pragma once
// Owner of the FreeType library and of one face per interface font file, shared by every font of
// that file. GUI thread only.

#include "objectmodel/Atom.h"

#include <map>
#include <vector>

struct FT_LibraryRec_;
struct FT_FaceRec_;

class CFreeTypeManager {
 public:
  static CFreeTypeManager* Get();
  static CFreeTypeManager* GetOrNot() { return _instance; }
  static void Release();

  virtual ~CFreeTypeManager();

  // The face of the resource font file `fileName`, loaded on first use. A file that FreeType cannot
  // open stops the application with "Font file missing" and gives null (nothing is cached).
  FT_FaceRec_* GetFtFace(const CAtom& fileName);
  // Sizes `face` to `size` pixels, nominal or real-dimension request; the last argument is unused.
  static void SetFaceSizeFromLineHeight(FT_FaceRec_* face, int size, bool realDimension, float);

  // Fonts tried in order for characters a font lacks; the manager adds "DejaVuSans.ttf".
  static std::vector<CAtom> _replacementFonts;

 private:
  CFreeTypeManager();

  FT_LibraryRec_* _library = nullptr;
  std::map<CAtom, FT_FaceRec_*> _faces;
  static CFreeTypeManager* _instance;
};
