/*
 * Keeps a stored item's picture and grid cell, and turns the picture's raw pixels into an image,
 * PNG bytes or a GPU texture. Each conversion works out the side of the square from the byte count
 * and takes 0 as no picture. SetIndex does not write the index itself: it runs
 * CActionModifyThumbnailIndex, which writes it through an accessor. Deleting and applying an item
 * have commands of their own.
 */
#include "blendshapes/ThumbnailData.h"

#include "app/actions/ParamList.h"
#include "app/actions/ParamListBase.h"
#include "app/actions/Parameter.h"
#include "app/actions/ReadParameter.h"
#include "app/actions/UserActionManager.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectRegistration.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "render/Texture.h"

#include <QBuffer>
#include <QImage>

#include <cmath>
#include <cstring>

POM_DATA_OBJECT_CLASS(CThumbnailData, CDataObject, "ThumbnailData", 0x200, "");
POM_MEMBER(CThumbnailData, Texture, _texture, 0);
// Recorded for undo like any member, so that every move of a thumbnail is its own undo step.
POM_MEMBER(CThumbnailData, Index, _index, 0);

CUserActionInfo<CActionModifyThumbnailIndex> CActionModifyThumbnailIndex::ActionInfo(
    "CActionModifyThumbnailIndex", 9);
CUserActionInfo<CActionDeleteThumbnailData> CActionDeleteThumbnailData::ActionInfo(
    "CActionDeleteThumbnailData", 0);
CUserActionInfo<CActionApplyThumbnailData> CActionApplyThumbnailData::ActionInfo("CActionApplyThumbnailData",
                                                                                 0);

CThumbnailData::CThumbnailData() : _texture(this) {}

CThumbnailData::~CThumbnailData() = default;

CTexture* CThumbnailData::GetTextureObject() const {
  return _texture.Get();
}

void CThumbnailData::SetTexture(CTexture* texture) {
  CAccessor accessor(this, __Texture);
  accessor.Value() = texture;
}

void CThumbnailData::SetIndex(int index) {
  CUserActionManager::Get()->ExecuteAction(
      CActionModifyThumbnailIndex::ActionInfo,
      CParamList(2, new CParameterDirect<CThumbnailData*>(this), new CParameterDirect<int>(index)), nullptr);
}

void CThumbnailData::ApplyData() {}

int CThumbnailData::SideOfPixelBytes(size_t byteCount) {
  // Four bytes make a pixel: 65536 bytes are 16384 pixels and a side of 128. For 120 bytes, 30
  // pixels give a side of 5, and the 5 pixels beyond 25 go unused.
  int side = static_cast<int>(std::sqrt(static_cast<double>(byteCount / 4)));
  // Square roots of large perfect squares may land a hair below the integer.
  while (size_t(side + 1) * size_t(side + 1) <= byteCount / 4) ++side;
  while (side > 0 && size_t(side) * size_t(side) > byteCount / 4) --side;
  return side;
}

QImage CThumbnailData::PictureOf(const CTexture* texture) {
  if (!texture) return QImage();
  const std::vector<unsigned char>& data = texture->GetData();
  const int side = SideOfPixelBytes(data.size());
  if (side <= 0) return QImage();
  QImage picture(side, side, QImage::Format_RGBA8888);
  const size_t row = size_t(side) * 4;
  // Copied row by row to the start the image reports for each line. The side was rounded down, so
  // the last row still ends within the data.
  for (int y = 0; y < side; ++y) std::memcpy(picture.scanLine(y), data.data() + row * size_t(y), row);
  return picture;
}

QByteArray CThumbnailData::EncodePng(const CTexture* texture) {
  const QImage picture = PictureOf(texture);
  QByteArray bytes;
  if (picture.isNull()) return bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // A failed encoding may have written some bytes; they are dropped so that a caller sees an empty
  // result.
  if (!picture.save(&buffer, "PNG")) bytes.clear();
  return bytes;
}

InterfaceTexture* CThumbnailData::GetTexture() {
  // _textureTried also remembers a failed attempt, so an item without pixels or with a refused
  // upload is not tried again at each call.
  if (_interfaceTexture || _textureTried) return _interfaceTexture.get();
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  const CTexture* texture = _texture.Get();
  if (!engine || !texture) return nullptr;
  // Set only once both engine and texture are there, so a call that comes too early can still
  // succeed later.
  _textureTried = true;
  const std::vector<unsigned char>& data = texture->GetData();
  const int side = SideOfPixelBytes(data.size());
  if (side <= 0) return nullptr;
  auto made = std::make_unique<InterfaceTexture>();
  made->textureId = engine->TexImage2D(unsigned(side), unsigned(side), ETextureFormat::RGBA, data.data());
  // An id of 0 counts as a failed upload, and no interface texture is kept.
  if (made->textureId == 0) return nullptr;
  engine->SetTextureFilterMode(made->textureId, false, CRenderEngine::FilterLinear);
  engine->SetTextureAddress(made->textureId, ETextureWrap::ClampToEdge, ETextureWrap::ClampToEdge);
  made->width = side;
  made->height = side;
  _interfaceTexture = std::move(made);
  return _interfaceTexture.get();
}

// ---- Commands ----

void CActionModifyThumbnailIndex::Execute(const CParamListBase& params, CParamList**) {
  CThumbnailData* data = nullptr;
  int index = -1;
  params.ReadParams(2, new CReadParameterDirect<CThumbnailData*>(&data),
                    new CReadParameterDirect<int>(&index));
  // An unchanged index opens no accessor, so dropping a thumbnail where it was writes nothing.
  if (!data || data->GetIndex() == index) return;
  CAccessor accessor(data, CThumbnailData::__Index);
  accessor.Value() = int32_t(index);
}

void CActionDeleteThumbnailData::Execute(const CParamListBase& params, CParamList**) {
  CThumbnailData* data = nullptr;
  params.ReadParams(1, new CReadParameterDirect<CThumbnailData*>(&data));
  if (data) data->Erase();
}

void CActionApplyThumbnailData::Execute(const CParamListBase& params, CParamList**) {
  CThumbnailData* data = nullptr;
  params.ReadParams(1, new CReadParameterDirect<CThumbnailData*>(&data));
  // ApplyData is virtual: the item's own class decides what applying does.
  if (data) data->ApplyData();
}
