#pragma once

#include "audio/AudioDecode.h"
#include "objectmodel/DataObject.h"
#include "objectmodel/RegistrationDeclare.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

struct InterfaceTexture;

// One imported sound inside a document. The file is decoded once, at import, into PCM in the audio
// manager's output format; the samples live in the stored member "EmbedBufferData" (so a saved
// scene carries its sounds, never the files) and in a transient PCM buffer that the audio outputs
// read in place. Loading a document or re-creating the entry by undo rebuilds the buffer from the
// stored bytes without decoding. The entry also owns the small waveform texture the time bar draws
// on audio keys, built on the GUI thread.
class CAudioEntry : public CDataObject {
  POM_DATA_OBJECT(CAudioEntry)

 public:
  // Load states.
  enum : int32_t {
    StateReady = 0,       // waveform texture built
    StateDecoded = 1,     // PCM filled, texture not built yet
    StateEmpty = 2,       // nothing loaded (new, or restored with no data)
    StateOpenFailed = 3,  // the file could not be decoded
    StateSilent = 4,      // the data holds no usable sound
  };
  // "Audio file loading failed. You may want to try with another audio file format."
  static constexpr unsigned TextLoadFailed = 927;
  // "Audio file loading failure probable : you probably want to turn volume down ..."
  static constexpr unsigned TextTooLoud = 928;

  static CMemberArrayStructAtom<uint8_t> __EmbedBufferData;
  static CMemberStructAtom<QString> __FileName;

  CAudioEntry();
  ~CAudioEntry() override;

  // Decodes the file at `path` into the entry; "FileName" and "EmbedBufferData" are written through
  // accessors (recorded in the open undo step). A file that cannot be decoded leaves state 3, one
  // without sound state 4, both with warning 927.
  void Init(const QString& path);
  // Rebuilds the PCM buffer, the duration and the waveform from "EmbedBufferData".
  void OnAfterConstruction() override;
  void OnBeforeDestruction() override;

  // The duration from the PCM size, then the waveform texture, built on the GUI thread (this thread
  // waits for it when it is another one).
  void ComputeNonBufferInfo();
  // Builds the waveform texture from the PCM buffer; GUI thread only (it owns the GL context).
  // Wakes every thread waiting for it, also when nothing could be built.
  void ComputeTexture();

  int32_t GetLoadState() const { return _loadState; }
  float GetDuration() const { return _durationMs; }
  const QString& GetFileName() const { return _fileName; }
  const std::vector<uint8_t>& GetEmbedBufferData() const { return _embed; }
  // The samples the outputs play; never reallocated while the entry lives.
  const QByteArray& GetPcm() const { return _pcm; }
  // The waveform texture, null until built. Bind it only while holding the audio manager's texture
  // mutex.
  InterfaceTexture* GetTexture() const { return _texture.get(); }
  // The waveform picture of the last ComputeTexture (kept for inspection), columns wide, 32 rows.
  const AudioDecode::Waveform& GetWaveform() const { return _waveform; }

  // "FileName" of an import path: what follows the later of its last "/" and its last "\".
  static QString FileNameOfPath(const QString& path);
  // The texture size the next ComputeTexture assumes instead of asking the GL context (0: ask).
  static void SetMaxTextureSizeForTests(int size);

 private:
  // Fills the PCM buffer from "EmbedBufferData" and sets the state (1, or 4 when `silent`).
  void TakePcmFromEmbed(bool silent);

  std::vector<uint8_t> _embed;
  QString _fileName;

  QByteArray _pcm;
  std::unique_ptr<InterfaceTexture> _texture;
  AudioDecode::Waveform _waveform;
  float _durationMs = 1.f;
  int32_t _loadState = StateEmpty;
  // Set under the manager's texture mutex when ComputeTexture has run: a requester that starts
  // waiting after the GUI thread finished does not wait for good.
  bool _textureDone = false;
};
