#pragma once

#include "Kestrune/fbxsdk/FbxObject.h"

namespace fbxsdk {

// Descriptive information written in a file's header: title and other texts, and the name,
// vendor and version of the program that created the file and of the one that saved it last.
class FbxDocumentInfo : public FbxObject {
  FBXSDK_LAYER_OBJECT(FbxDocumentInfo)
 public:
  FbxString mTitle;
  FbxString mSubject;
  FbxString mAuthor;
  FbxString mKeywords;
  FbxString mRevision;
  FbxString mComment;

  FbxPropertyT<FbxString> Original_ApplicationVendor;
  FbxPropertyT<FbxString> Original_ApplicationName;
  FbxPropertyT<FbxString> Original_ApplicationVersion;
  FbxPropertyT<FbxString> Original_FileName;
  FbxPropertyT<FbxString> LastSaved_ApplicationVendor;
  FbxPropertyT<FbxString> LastSaved_ApplicationName;
  FbxPropertyT<FbxString> LastSaved_ApplicationVersion;

 protected:
  FbxDocumentInfo(FbxManager* manager, const char* name);
};

}  // namespace fbxsdk
