#pragma once

// What the newest audio entry under an object holds at the moment the GUI thread takes the queued
// call that builds the waveform textures, before the call runs. The thread that decoded the sound
// waits for the texture by then: taking the texture mutex, which that wait released, hands over
// everything it wrote. Installed as the application's event filter for its lifetime (GUI thread).

#include "audio/AudioEntry.h"
#include "audio/AudioManager.h"
#include "objectmodel/DataObject.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QObject>

#include <cstdint>
#include <mutex>

namespace pomtest {

class AudioTextureWatch : public QObject {
 public:
  explicit AudioTextureWatch(CDataObject* parent) : _parent(parent) {
    QCoreApplication::instance()->installEventFilter(this);
  }
  ~AudioTextureWatch() override { QCoreApplication::instance()->removeEventFilter(this); }

  int calls = 0;        // texture calls taken
  int32_t state = -1;   // the entry's load state at the last one
  bool texture = false; // whether it had a texture then
  int columns = -1;     // and its waveform's columns

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::MetaCall || !watched ||
        watched->metaObject()->indexOfMethod("ComputePending()") < 0)
      return false;
    ++calls;
    std::lock_guard<std::mutex> lock(CAudioManager::Get().TextureMutex());
    const CAudioEntry* newest = nullptr;
    for (CDataObject* child : _parent->GetChildren())
      if (child->IsKindOf(CAudioEntry::ClassReg())) newest = static_cast<CAudioEntry*>(child);
    if (newest) {
      state = newest->GetLoadState();
      texture = newest->GetTexture() != nullptr;
      columns = newest->GetWaveform().columns;
    }
    return false;
  }

 private:
  CDataObject* _parent;
};

}  // namespace pomtest
