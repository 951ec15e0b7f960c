#pragma once

#include "Kestrune/fbxsdk/FbxString.h"

namespace fbxsdk {

// Outcome of the last operation of an importer or exporter, with a readable message.
class FbxStatus {
 public:
  enum EStatusCode {
    eSuccess,
    eFailure,
    eInsufficientMemory,
    eInvalidParameter,
    eIndexOutOfRange,
    ePasswordError,
    eInvalidFileVersion,
    eInvalidFile,
    eSceneCheckFail
  };
  EStatusCode GetCode() const { return mCode; }
  const char* GetErrorString() const { return mMessage.Buffer(); }
  bool Error() const { return mCode != eSuccess; }
  void SetCode(EStatusCode code, const char* message = nullptr) {
    mCode = code;
    mMessage = message ? message : "";
  }
  void Clear() { SetCode(eSuccess); }

 private:
  EStatusCode mCode = eSuccess;
  FbxString mMessage;
};

// Progress of a read or write in percent, with a status text; returning false cancels.
using FbxProgressCallback = bool (*)(void* args, float percentage, const char* status);

}  // namespace fbxsdk
