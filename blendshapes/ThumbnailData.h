#pragma once
// A stored item shown as one thumbnail of a thumbnail dialog: a picture (a document texture whose
// "Data" holds the raw pixels of a square image, four bytes red, green, blue, alpha per pixel, top
// row first) and a cell of the dialog's grid ("Index", -1 when not placed). Moves, deletions and
// applications are commands, so undo covers them. Kinds of stored items derive from it and say
// what applying them does (ApplyData).

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"
#include "objectmodel/DataObject.h"
#include "objectmodel/Reference.h"
#include "ui/controls/ThumbnailInterfaces.h"

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <vector>

class CTexture;
class QImage;

class CThumbnailData : public CDataObject, public CThumbnailDataInterface {
  POM_DATA_OBJECT(CThumbnailData)

 public:
  static CMemberRefStructAtom<CReference<CTexture>> __Texture;
  static CMemberStructAtom<int32_t> __Index;

  CThumbnailData();
  ~CThumbnailData() override;

  CTexture* GetTextureObject() const;
  int32_t GetIndex() const { return _index; }
  // Writes "Texture" through an accessor.
  void SetTexture(CTexture* texture);
  // Moves the item to cell `index` through CActionModifyThumbnailIndex (one undo step).
  void SetIndex(int index);
  // Applies the stored item; nothing here.
  virtual void ApplyData();

  // The picture as an interface texture, made from the texture's pixels on the first call (a GL
  // context must be current) and kept until the object goes; null without a texture, without
  // pixels, or without a render engine. The pixels go straight to the GPU: they are never
  // written to a file nor handed to an image-file decoder.
  InterfaceTexture* GetTexture() override;
  int GetThumbnailIndex() override { return _index; }
  void SetThumbnailIndex(int index) override { SetIndex(index); }

  // The side of the square picture whose raw pixels take `byteCount` bytes: the integer part of
  // the square root of byteCount / 4.
  static int SideOfPixelBytes(size_t byteCount);
  // The texture's pixels as a square image (side × side, RGBA, top row first); null image when
  // there are none. Bytes beyond side × side × 4 are ignored.
  static QImage PictureOf(const CTexture* texture);
  // The texture's pixels as PNG file bytes, encoded in memory; empty when there are none.
  static QByteArray EncodePng(const CTexture* texture);

 private:
  CReference<CTexture> _texture;
  int32_t _index = -1;
  std::unique_ptr<InterfaceTexture> _interfaceTexture;
  bool _textureTried = false;
};

// Parameters: the CThumbnailData* and the new index (int). Writes "Index".
class CActionModifyThumbnailIndex : public CUserAction {
  POM_USER_ACTION(CActionModifyThumbnailIndex)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};

// Parameter: the CThumbnailData*. Erases it (undoable); nothing for null.
class CActionDeleteThumbnailData : public CUserAction {
  POM_USER_ACTION(CActionDeleteThumbnailData)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};

// Parameter: the CThumbnailData*. Calls its ApplyData(); nothing for null.
class CActionApplyThumbnailData : public CUserAction {
  POM_USER_ACTION(CActionApplyThumbnailData)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};
