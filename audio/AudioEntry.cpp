#include "audio/AudioEntry.h"

#include "app/services/AppShellHooks.h"
#include "app/services/LogProgressManager.h"
#include "app/text/LocalString.h"
#include "audio/AudioManager.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectRegistration.h"
#include "render/Img.h"
#include "render/InterfaceDrawEngine.h"
#include "ui/host/CustomControlGL.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLoggingCategory>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

Q_LOGGING_CATEGORY(lcAudioEntry, "pomelia.audio.entry")

POM_DATA_OBJECT_CLASS(CAudioEntry, CDataObject, "AudioEntry", CDataObjectRegBase::FlagStoredWhileReferenced,
                      "");
POM_MEMBER(CAudioEntry, EmbedBufferData, _embed, 0);
POM_MEMBER(CAudioEntry, FileName, _fileName, 0);

namespace {

std::atomic<int> s_maxTextureSizeForTests{0};

void TimeLog(const char* stage) {
  qCDebug(lcAudioEntry) << "Timelog:" << stage << QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
}

void Warn(unsigned text) {
  CLogProgressManager::Get()->PostLogMessage(CLocalString(text), CLogProgressManager::LogWarning, false);
}

bool OnGuiThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return !app || QThread::currentThread() == app->thread();
}

// Builds, on the GUI thread, the waveform textures that other threads ask for. It is made on the GUI
// thread with the application, before any other thread can ask. The asking thread leaves its entry
// in `s_pending` under `s_relayMutex` and wakes the relay with a queued call that carries nothing;
// the relay takes the list under the same mutex, so the entry's samples and state, written before,
// are handed over by that lock.
class CAudioTextureRelay : public QObject {
  Q_OBJECT

 public:
  ~CAudioTextureRelay() override;
  Q_INVOKABLE void ComputePending();
};

std::mutex s_relayMutex;
// Guarded by s_relayMutex.
std::vector<CAudioEntry*> s_pending;
CAudioTextureRelay* s_relay = nullptr;

CAudioTextureRelay::~CAudioTextureRelay() {
  std::lock_guard<std::mutex> lock(s_relayMutex);
  if (s_relay == this) s_relay = nullptr;
}

void CAudioTextureRelay::ComputePending() {
  std::vector<CAudioEntry*> entries;
  {
    std::lock_guard<std::mutex> lock(s_relayMutex);
    entries.swap(s_pending);
  }
  for (CAudioEntry* entry : entries) entry->ComputeTexture();
}

void MakeTextureRelay() {
  auto* relay = new CAudioTextureRelay;
  relay->setParent(QCoreApplication::instance());
  std::lock_guard<std::mutex> lock(s_relayMutex);
  s_relay = relay;
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(MakeTextureRelay)

namespace {

bool InstallHooks() {
  // The main window's queued texture request lands here on the GUI thread.
  AppShellHooks().computeAudioTexture = [](CAudioEntry* entry) {
    if (entry) entry->ComputeTexture();
  };
  return true;
}

[[maybe_unused]] const bool s_hooksInstalled = InstallHooks();

}  // namespace

CAudioEntry::CAudioEntry() {
  SetName(CAtom(QStringLiteral("Audio Entry")));
}

CAudioEntry::~CAudioEntry() {
  // No output may read the samples once they are freed.
  if (CAudioManager* manager = CAudioManager::GetOrNull()) manager->DropBuffer(&_pcm);
}

void CAudioEntry::OnBeforeDestruction() {
  if (CAudioManager* manager = CAudioManager::GetOrNull()) manager->DropBuffer(&_pcm);
  CDataObject::OnBeforeDestruction();
}

QString CAudioEntry::FileNameOfPath(const QString& path) {
  const int cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
  return cut < 0 ? path : path.mid(cut + 1);
}

void CAudioEntry::SetMaxTextureSizeForTests(int size) {
  s_maxTextureSizeForTests = size;
}

void CAudioEntry::Init(const QString& path) {
  TimeLog("import start");
  SetMemberValue(this, __FileName, FileNameOfPath(path));
  const AudioFormat format = CAudioManager::Get().GetOutputFormat();
  std::vector<uint8_t> decoded;
  QString error;
  if (!AudioDecode::DecodeFile(path, format, decoded, error)) {
    qCDebug(lcAudioEntry).noquote() << "decoding failed:" << error;
    _loadState = StateOpenFailed;
    Warn(TextLoadFailed);
    return;
  }
  TimeLog("decoded");
  // One byte that is not zero makes a sound.
  const bool silent = std::all_of(decoded.begin(), decoded.end(), [](uint8_t b) { return b == 0; });
  SetMemberValue(this, __EmbedBufferData, std::move(decoded));
  if (silent) {
    _pcm.clear();
    _loadState = StateSilent;
    Warn(TextLoadFailed);
    return;
  }
  TakePcmFromEmbed(false);
  ComputeNonBufferInfo();
}

void CAudioEntry::TakePcmFromEmbed(bool silent) {
  // The outputs read the buffer in place: it is filled once, before any output exists.
  _pcm = QByteArray(reinterpret_cast<const char*>(_embed.data()), static_cast<int>(_embed.size()));
  _loadState = silent ? StateSilent : StateDecoded;
}

void CAudioEntry::OnAfterConstruction() {
  CDataObject::OnAfterConstruction();
  if (_embed.empty() || !_pcm.isEmpty()) return;
  TimeLog("rebuild start");
  const bool allEqual =
      std::all_of(_embed.begin(), _embed.end(), [this](uint8_t b) { return b == _embed.front(); });
  TakePcmFromEmbed(allEqual);
  ComputeNonBufferInfo();
  TimeLog("rebuild end");
}

void CAudioEntry::ComputeNonBufferInfo() {
  CAudioManager& manager = CAudioManager::Get();
  const AudioFormat& format = manager.GetOutputFormat();
  const qint64 frames = _pcm.size() / std::max(1, format.BytesPerFrame());
  _durationMs = static_cast<float>(frames) * 1000.f / static_cast<float>(format.sampleRate);
  if (OnGuiThread()) {
    ComputeTexture();
    return;
  }
  std::unique_lock<std::mutex> lock(manager.TextureMutex());
  _textureDone = false;
  {
    std::lock_guard<std::mutex> relayLock(s_relayMutex);
    // The application is going: nobody builds the texture, the entry stays decoded.
    if (!s_relay) return;
    s_pending.push_back(this);
    QMetaObject::invokeMethod(s_relay, "ComputePending", Qt::QueuedConnection);
  }
  manager.TextureWaitCondition().wait(lock, [this] { return _textureDone; });
}

void CAudioEntry::ComputeTexture() {
  CAudioManager& manager = CAudioManager::Get();
  auto finish = [&] {
    std::lock_guard<std::mutex> lock(manager.TextureMutex());
    _textureDone = true;
    manager.TextureWaitCondition().notify_all();
  };
  if (_loadState != StateDecoded) {
    qCDebug(lcAudioEntry) << "texture NOT loaded";
    finish();
    return;
  }
  TimeLog("waveform start");
  // The GL host's context, when there is one, holds the interface textures.
  CCustomControlGL* host = CCustomControlGL::GetRenderingHost();
  if (host && !QOpenGLContext::currentContext()) host->makeCurrent();
  QOpenGLContext* context = QOpenGLContext::currentContext();
  int maxSize = s_maxTextureSizeForTests.load();
  if (maxSize == 0 && context) context->functions()->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  const auto* samples = reinterpret_cast<const int16_t*>(_pcm.constData());
  _waveform =
      AudioDecode::ComputeWaveform(samples, static_cast<size_t>(_pcm.size()) / sizeof(int16_t), maxSize);
  qCDebug(lcAudioEntry) << "Energy :" << _waveform.rms * _waveform.rms;
  if (_waveform.rms > AudioDecode::LoudRms) Warn(TextTooLoud);
  if (context) {
    CImg image;
    if (image.LoadFromRaw(static_cast<unsigned>(_waveform.columns), AudioDecode::Waveform::Rows,
                          _waveform.rgba.data())) {
      std::lock_guard<std::mutex> lock(manager.TextureMutex());
      _texture.reset(CInterfaceDrawEngine::Get()->GetInterfaceTextureFromImg(image, 1.f, 1.f));
    }
  }
  qCDebug(lcAudioEntry) << "texture supposedly loaded";
  // Without a GL context (tools, tests) the waveform is ready, its texture is made by none.
  _loadState = StateReady;
  TimeLog("waveform end");
  finish();
}

#include "AudioEntry.moc"
