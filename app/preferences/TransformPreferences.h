#pragma once

#include "app/preferences/PreferenceNode.h"

// The transform tools' preferences: whether mirroring keys onto the symmetrical IK controller also
// carries the lock state over ("MirrorIKColor"), and whether pasting keys onto an IK track carries
// the copied lock state ("CopyPasteIKColor").
class CTransformPreferences : public CPreferenceNode {
  POM_DATA_OBJECT(CTransformPreferences)

 public:
  static CMemberStructAtom<bool> __MirrorIKColor;
  static CMemberStructAtom<bool> __CopyPasteIKColor;

  CTransformPreferences();
  ~CTransformPreferences() override;

  // The first transform node of the preferences document (loaded on first use), or null when it
  // holds none.
  static CTransformPreferences* Find();

  bool GetMirrorIKColor() const { return _mirrorIKColor; }
  bool GetCopyPasteIKColor() const { return _copyPasteIKColor; }

 private:
  bool _mirrorIKColor = true;
  bool _copyPasteIKColor = true;
};
