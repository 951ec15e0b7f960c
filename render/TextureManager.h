#pragma once

#include <set>

class CTexture;

// Makes the OpenGL textures of document textures and deletes them later, from the idle step,
// outside any drawing. GUI thread only, with the host's context current.
class CTextureManager {
 public:
  static CTextureManager* Get();
  static CTextureManager* GetOrNot() { return _Instance; }
  // Destroys the manager: queued textures are deleted (when a context is current), live ones are
  // forgotten (their context goes with it).
  static void Release(void* unused);
  static void Release() { Release(nullptr); }

  virtual ~CTextureManager();

  // Decodes the texture's bytes and makes a mipmapped, repeating texture; 0 when the bytes cannot
  // be decoded. A 48- or 64-bit image is used as 32-bit and a warning is posted.
  unsigned SetupTexture(const CTexture* texture);
  // Moves the texture's id from the live set to the deletion set (once).
  void ReleaseTexture(const CTexture* texture);
  // Deletes the queued textures (nothing when there is no manager).
  static void GarbageCollection();

  const std::set<unsigned>& GetLiveTextures() const { return _live; }
  const std::set<unsigned>& GetQueuedTextures() const { return _toDelete; }
  // Number of decodings attempted by SetupTexture.
  int GetSetupCount() const { return _setupCount; }

 private:
  CTextureManager() = default;

  std::set<unsigned> _live;
  std::set<unsigned> _toDelete;
  int _setupCount = 0;
  static CTextureManager* _Instance;
};
