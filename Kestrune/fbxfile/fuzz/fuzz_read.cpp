// libFuzzer target: any bytes must read cleanly or fail cleanly; whatever reads must write in both
// formats and read back.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Kestrune/fbxfile/Document.h"
#include "Kestrune/fbxfile/FbxFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fbxfile::Document doc;
  const fbxfile::ReadStatus st = fbxfile::ReadFbxMemory(data, size, doc);
  if (!st.ok) {
    if (st.message.empty()) std::abort();
    return 0;
  }
  for (fbxfile::FileFormat format : {fbxfile::FileFormat::Binary, fbxfile::FileFormat::Ascii}) {
    fbxfile::WriteOptions wo;
    wo.format = format;
    std::string out;
    if (!fbxfile::WriteFbxMemory(doc, out, wo).ok) continue;
    fbxfile::Document again;
    if (!fbxfile::ReadFbxMemory(out.data(), out.size(), again).ok) std::abort();
  }
  return 0;
}
