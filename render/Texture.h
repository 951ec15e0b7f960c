#pragma once

#include "objectmodel/DataObject.h"
#include "objectmodel/RegistrationDeclare.h"

#include <cstdint>
#include <vector>

class QString;

// An image that belongs to a document (a material texture, a face thumbnail), stored as the image
// file's bytes in "Data" so that a saved scene carries it. Its OpenGL texture is made by
// CTextureManager on the first GetTextureID() and queued for deletion when the object is destroyed.
class CTexture : public CDataObject {
  POM_DATA_OBJECT(CTexture)

 public:
  static CMemberArrayStructAtom<unsigned char> __Data;

  CTexture() = default;
  ~CTexture() override;

  // A texture holding the bytes of the file at `path`, named after the file and put under
  // `parent`; null (nothing created) when the file cannot be read.
  static CTexture* BuildFromFile(const QString& path, CDataObject* parent);

  // The OpenGL texture, made on first use (the context must be current); 0 when "Data" is empty or
  // cannot be decoded. A failed decoding is remembered until "Data" changes.
  unsigned GetTextureID() const;
  // The texture made so far, 0 when none (does not make it).
  unsigned GetMadeTextureID() const { return _textureId; }
  const std::vector<unsigned char>& GetData() const { return _data; }
  // Writes "Data" through an accessor.
  void SetData(const std::vector<unsigned char>& data);

 private:
  std::vector<unsigned char> _data;
  mutable unsigned _textureId = 0;
  // Fingerprint of bytes that could not be decoded.
  mutable bool _decodeFailed = false;
  mutable size_t _failedSize = 0;
  mutable uint32_t _failedHash = 0;
};
