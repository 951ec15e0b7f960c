#pragma once
// Combos whose items are interface images named by a pattern ("Brush_%1.png": images 1 to n).
// Index 0 and index 1 both show image 1, so there are n + 1 items; the drop list repeats the
// current image in its first row. A tint colour with a non-zero alpha draws the images tinted with
// a black outline. CRenderComboBitmapData keeps the selection in an unsigned 8-bit member of a
// data object, written through an accessor.

#include "objectmodel/RefOwner.h"
#include "ui/edits/BoundMember.h"
#include "ui/controls/RenderCombo.h"

#include <vector>

class CRenderComboBitmap : public CRenderCombo {
 public:
  CRenderComboBitmap(CRenderControl* parent, const CLocalString& name, const QString& pattern,
                     unsigned imageCount);

  int GetCount() override { return int(_imageCount) + 1; }
  bool UsesImageItems() override { return true; }
  // Rebuilds the images at the size of the box less the inset.
  void OnResize() override;
  void Paint() override;
  void PaintItem(const QRectangle& rect, const QRectangle& clip, int index, const RGBAi& colour) override;

  void SetTint(const RGBAi& colour) { _tint = colour; }
  const RGBAi& GetTint() const { return _tint; }
  void SetInset(int inset) { _inset = inset; }
  // The resource name of item `index` (0 and 1 name image 1).
  QString ImageName(int index) const;

 private:
  std::vector<InterfaceTexture*> _images;
  RGBAi _tint{0, 0, 0, 0};
  int _inset = 0;
  QString _pattern;
  InterfaceTexture* _corner = nullptr;
  unsigned _imageCount;
};

class CRenderComboBitmapData : public CRenderComboBitmap, public CRefOwner {
 public:
  CRenderComboBitmapData(CRenderControl* parent, const CLocalString& name, const QString& pattern,
                         CDataObject* object, const CMemberAtomBase& member, unsigned imageCount);

  void RefreshValue() override;
  // The selection's low 8 bits through an accessor.
  void WriteValue() override;
  void OnRefDeleted(CReferenceBase* reference, CDataObject* target) override;
  void OnRefValueChanged(const CDataObject* target, const CAtom& name) override;

 private:
  CBoundMember _bound;
};
