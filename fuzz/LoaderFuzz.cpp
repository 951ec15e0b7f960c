// libFuzzer target over the container-file loader: any bytes are loaded into a fresh document,
// which must either read them or throw std::runtime_error and keep nothing.
#include "objectmodel/BufferStream.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/tests/PersistenceFixtures.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  persisttest::FinalizeRegistrations();
  // With POM_FUZZ_WRITE_SEEDS set, writes real documents into that folder as a starting corpus.
  if (const char* seeds = std::getenv("POM_FUZZ_WRITE_SEEDS")) {
    const QString folder = QString::fromLocal8Bit(seeds) + "/";
    QDir().mkpath(folder);
    const int shapes[][2] = {{0, 0}, {1, 1}, {3, 2}, {6, 4}};
    for (const auto& shape : shapes) {
      CFileObject* document = persisttest::MakeSampleDocument(shape[0], shape[1]);
      document->Save(folder + QStringLiteral("seed-%1-%2.pom").arg(shape[0]).arg(shape[1]), nullptr, false,
                     true);
      document->Destroy();
    }
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  CBufferStream stream;
  stream.Resize(static_cast<uint32_t>(size));
  if (size) std::memcpy(stream.GetData(), data, size);
  stream.SetPosition(0);
  stream.SetWriting(false);
  CFileObject* document = persisttest::NewDocument();
  try {
    document->Load(stream, nullptr);
    document->NotifyFileLoaded();
  } catch (const std::runtime_error&) {
    if (document->GetChildCount() != 0) std::abort();  // a failed load must keep nothing
  }
  document->Destroy();
  return 0;
}
