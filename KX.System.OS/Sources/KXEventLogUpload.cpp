// The upload of the event log: once the login sets it up, every logged entry
// is queued and a thread sends the queue to the application server every 20
// seconds as one "Commands" document through the compressed XML exchange.
// The queue is bounded (the oldest entries go first when it is full), a
// failed upload is dropped with its entries, and the process end waits for
// the last upload only for a bounded time.

#include "KXAppServerServices.h"
#include "KXEventLog.h"
#include "KXEventSource.h"
#include "KXHttpClient.h"
#include "KXProcess.h"
#include "KXProcessConfig.h"
#include "KXSettings.h"
#include "KXThread.h"
#include "KXXmlDom.h"

namespace {

class KXEventLogUploadDriver : public KXEventLog::Driver {
 public:
  /// Most entries queued between two uploads.
  static constexpr KXInteger kMaxQueued = 10000;
  /// Sleeps of 500 ms between two uploads.
  static constexpr int kSleepsPerRound = 40;
  /// Longest wait, in steps of 100 ms, for the last upload at the process end.
  static constexpr int kEndWaitSteps = 100;

  int Write(KXEventLog const& entry) override {
    if (_queue.GetCount() >= kMaxQueued) _queue.Remove(0);
    // The queue's copy is never logged again. It is made inactive before it
    // goes in: a list that grows copies the value it adds, and a temporary
    // copy of an active entry would be logged (and queued) a second time.
    KXEventLog copy(entry);
    copy.active = 0;
    _queue.Add(copy);
    return 0;
  }

  void Loop(R<KXObject> const&) {
    // One round more once the process ends, for what was logged since.
    for (bool last = false; !last;) {
      for (int i = 0; i < kSleepsPerRound && _running; ++i) KXThread::Sleep(500);
      last = !_running;
      if (_queue.GetCount() == 0) continue;
      KXXmlDom request;
      request.name = u"Commands";
      for (KXEventLog const& entry : _queue) entry.Stream(*request.children.Add());
      _queue.RemoveAll();
      KXXmlDom answer;
      KXString url = KXProcessConfig::GetServerURL() + KXAppServerServices::kUploadCommandLog;
      (void)KXHttpClient::XMLRequest(url, request, answer);
    }
  }

  void OnProcessEnd(R<KXObject> const&, KXEvent const&, R<KXObject> const&) {
    _running = 0;
    for (int i = 0; i < kEndWaitSteps && _thread.Get(); ++i) KXThread::Sleep(100);
  }

  int _running = 1;
  R<KXThread> _thread;

 private:
  KXTList<KXEventLog> _queue;
};

}  // namespace

int KXEventLog::SetOutputServer() {
  if (_driver.Get()) return 0;
  auto* driver = new KXEventLogUploadDriver();
  driver->_thread = KXThread::Start(KXString(u"KXEventLogUpload"), R<KXObject>(driver),
                                    KXThread::BodyFn(&KXEventLogUploadDriver::Loop), R<KXObject>(), KXThread::Low,
                                    1, 0);
  KXProcess::GetEventSource()->AddCallback(R<KXObject>(driver), KXProcess::GetEndEvent(),
                                           KXEventSource::Fn(&KXEventLogUploadDriver::OnProcessEnd));
  _driver = driver;

  KXString deployment;
  if (KXSettings* attributes = KXSettings::GetSettings(KXString(u"Identification"), KXString(u"Attributes")))
    deployment = attributes->strings.Get(KXString(u"deployment-id"));
  KXString workspace, version;
  KXFilePath executable = KXProcess::GetMainExecutable();
  {
    KXErrorKeepScope keep;
    if (KXProcess::GetWorkspace(workspace, executable)) workspace = KXString();
    if (KXProcess::GetVersion(version, executable)) version = KXString();
  }
  KXEventLog(KXString(u"session"), KXString(u"start")) << deployment << workspace << version;
  return 0;
}
