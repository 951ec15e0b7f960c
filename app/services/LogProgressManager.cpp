/*
 * Collects log lines and a progress percentage and tells the attached bars about them. On the GUI
 * thread, posting, flushing and updating progress first apply what other threads handed over, then
 * do their own work through the Do methods. On another thread the same calls only store a Request
 * under the mutex and make sure that one queued call is on its way to the GUI thread. The lists,
 * the waiting lines and the observers are therefore touched without a lock.
 */
#include "app/services/LogProgressManager.h"

#include "objectmodel/PathText.h"
#include "objectmodel/SingletonDestruction.h"

#include <QCoreApplication>
#include <QThread>

#include <mutex>
#include <set>
#include <tuple>

std::atomic<CLogProgressManager*> CLogProgressManager::_Instance{nullptr};
POM_SINGLETON_DESTRUCTOR(CLogProgressManager);

namespace {

std::mutex& CreationMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

// A post, a progress update or a flush made on another thread, waiting for the GUI thread.
struct CLogProgressManager::Request {
  enum Kind { Post, Progress, Flush } kind = Post;
  QString text;
  int mode = 0;
  bool queued = false;
  float percent = 0.f;
};

struct CLogProgressManager::Impl {
  struct Pending {
    QString line;
    int mode;
    size_t sequence;
    // Orders by severity first and by posting order within one severity, which is the order in
    // which a flush shows the lines.
    bool operator<(const Pending& other) const {
      return std::tie(mode, sequence) < std::tie(other.mode, other.sequence);
    }
  };

  // GUI thread only.
  std::set<Pending> pending;
  std::vector<QString> messages;
  std::vector<int> modes;
  float progress = 0.f;
  CLogProgressObserver* logObserver = nullptr;
  CLogProgressObserver* progressObserver = nullptr;

  // Shared with other threads, under `mutex`.
  std::mutex mutex;
  std::vector<Request> requests;
  // True while a queued delivery has yet to collect the requests; it keeps a burst of posts from
  // queuing one call each.
  bool deliveryPosted = false;
};

CLogProgressManager* CLogProgressManager::Get() {
  CLogProgressManager* instance = _Instance.load();
  if (instance) return instance;
  std::lock_guard<std::mutex> lock(CreationMutex());
  // Another thread may have created the instance while this one waited for the lock, so it is read
  // again.
  instance = _Instance.load();
  if (!instance) {
    instance = new CLogProgressManager;
    _Instance.store(instance);
  }
  return instance;
}

void CLogProgressManager::Release() {
  std::lock_guard<std::mutex> lock(CreationMutex());
  delete _Instance.exchange(nullptr);
}

CLogProgressManager::CLogProgressManager() : _impl(new Impl) {}

CLogProgressManager::~CLogProgressManager() {
  delete _impl;
}

QString CLogProgressManager::FormatLine(const QString& text, ELogMode mode) {
  QString line;
  if (mode == LogError)
    line = QStringLiteral("Error / ") + text;
  else if (mode == LogWarning)
    line = QStringLiteral("Warning / ") + text;
  else
    line = text;
  TurnBackslashesIntoSlashes(line);
  PutSpacesAroundSlashes(line);
  return line;
}

bool CLogProgressManager::OnGuiThread() const {
  const QCoreApplication* app = QCoreApplication::instance();
  // Without an application object there is no event loop to hand work to, so the caller does the
  // work itself.
  return !app || QThread::currentThread() == app->thread();
}

void CLogProgressManager::HandOver(const Request& request) {
  bool postDelivery = false;
  {
    std::lock_guard<std::mutex> lock(_impl->mutex);
    _impl->requests.push_back(request);
    postDelivery = !_impl->deliveryPosted;
    _impl->deliveryPosted = true;
  }
  // One queued call delivers everything handed over until it runs.
  if (postDelivery) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
          // The manager may have been released before this call runs, so it is looked up again;
          // Get would create a new one.
          if (CLogProgressManager* manager = GetOrNot()) manager->DeliverThreadRequests();
        },
        Qt::QueuedConnection);
  }
}

void CLogProgressManager::DeliverThreadRequests() {
  if (!OnGuiThread()) return;
  std::vector<Request> requests;
  {
    std::lock_guard<std::mutex> lock(_impl->mutex);
    // Taking the whole list keeps the lock short and leaves it free while observers run. Clearing
    // the flag under the same lock means that a request added later posts a new delivery.
    requests.swap(_impl->requests);
    _impl->deliveryPosted = false;
  }
  for (const Request& request : requests) {
    switch (request.kind) {
      case Request::Post:
        DoPost(request.text, request.mode, request.queued);
        break;
      case Request::Progress:
        DoUpdateProgress(request.percent);
        break;
      case Request::Flush:
        DoFlush();
        break;
    }
  }
}

void CLogProgressManager::PostLogMessage(const QString& text, ELogMode mode, bool queued) {
  if (!OnGuiThread()) {
    Request request;
    request.kind = Request::Post;
    request.text = text;
    request.mode = mode;
    request.queued = queued;
    HandOver(request);
    return;
  }
  // Earlier posts of other threads go first, so the list keeps their order ahead of this line.
  DeliverThreadRequests();
  DoPost(text, mode, queued);
}

void CLogProgressManager::Flush() {
  if (!OnGuiThread()) {
    Request request;
    request.kind = Request::Flush;
    HandOver(request);
    return;
  }
  DeliverThreadRequests();
  DoFlush();
}

void CLogProgressManager::UpdateProgress(float percent) {
  if (!OnGuiThread()) {
    Request request;
    request.kind = Request::Progress;
    request.percent = percent;
    HandOver(request);
    return;
  }
  DeliverThreadRequests();
  DoUpdateProgress(percent);
}

void CLogProgressManager::DoPost(const QString& text, int mode, bool queued) {
  const QString line = FormatLine(text, static_cast<ELogMode>(mode));
  if (!queued && _impl->pending.empty()) {
    Show(line, mode);
    return;
  }
  // The set only grows until a flush empties it, so its size is a fresh sequence number and equal
  // lines are all kept.
  _impl->pending.insert({line, mode, _impl->pending.size()});
  if (!queued) DoFlush();
}

void CLogProgressManager::DoFlush() {
  std::set<Impl::Pending> pending;
  // Swapped out first, so a line queued by an observer during the loop waits for the next flush.
  pending.swap(_impl->pending);
  for (const Impl::Pending& message : pending) Show(message.line, message.mode);
}

void CLogProgressManager::Show(const QString& line, int mode) {
  // Lines are kept even while no log bar exists; the bar shows the last one when it is attached.
  _impl->messages.push_back(line);
  _impl->modes.push_back(mode);
  if (_impl->logObserver) _impl->logObserver->OnUpdateLog();
}

void CLogProgressManager::DoUpdateProgress(float percent) {
  CLogProgressObserver* bar = _impl->progressObserver;
  if (!bar) return;
  const double width = bar->GetProgressFilledWidth();
  // Compares whole pixels: with a width of 200, going from 10.2 to 10.4 percent stays at pixel 20
  // and is not reported, while 10.6 reaches 21. The new percentage is stored either way.
  const int before = int(double(_impl->progress) * width * 0.01);
  const int after = int(double(percent) * width * 0.01);
  _impl->progress = percent;
  if (before != after) bar->OnUpdateProgress();
}

void CLogProgressManager::SetLogObserver(CLogProgressObserver* observer) {
  DeliverThreadRequests();
  _impl->logObserver = observer;
  if (observer && !_impl->messages.empty()) observer->OnUpdateLog();
}

void CLogProgressManager::SetProgressObserver(CLogProgressObserver* observer) {
  _impl->progressObserver = observer;
}

const std::vector<QString>& CLogProgressManager::GetMessages() const {
  return _impl->messages;
}

const std::vector<int>& CLogProgressManager::GetModes() const {
  return _impl->modes;
}

float CLogProgressManager::GetProgress() const {
  return _impl->progress;
}
