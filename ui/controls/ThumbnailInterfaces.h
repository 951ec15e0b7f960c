#pragma once
// What a thumbnail control needs of its data object and of the dialog that holds it. The face
// editor's thumbnail data and thumbnail dialog implement them; the thumbnail itself knows only
// these.

#include <QPoint>

class CRenderThumbnail;
struct InterfaceTexture;

// Implemented by the data object behind a thumbnail (besides deriving from CDataObject).
class CThumbnailDataInterface {
 public:
  virtual ~CThumbnailDataInterface() = default;
  // The image, built on first use and cached by the data object; may be null.
  virtual InterfaceTexture* GetTexture() = 0;
  // The thumbnail's place in its dialog (up to date), -1 when it has none.
  virtual int GetThumbnailIndex() = 0;
  // Moves the thumbnail to `index` through an undoable command.
  virtual void SetThumbnailIndex(int index) = 0;
};

// Implemented by the dialog that arranges, selects, moves and applies thumbnails.
class CThumbnailDialogInterface {
 public:
  virtual ~CThumbnailDialogInterface() = default;
  virtual void LButtonDownOnThumbnail(const QPoint& point, CRenderThumbnail* thumbnail) = 0;
  virtual void LButtonUpOnThumbnail() = 0;
  virtual void RButtonUpOnThumbnail(const QPoint& point, CRenderThumbnail* thumbnail) = 0;
  virtual void MouseMove(const QPoint& point, CRenderThumbnail* thumbnail) = 0;
  virtual void ApplyThumbnailData(CRenderThumbnail* thumbnail) = 0;
  // The thumbnail is being destroyed: forget it.
  virtual void RemoveThumbnail(CRenderThumbnail* thumbnail) = 0;
};
