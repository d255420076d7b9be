#include "KXBootstrap.h"

#include "KXBoxing.h"
#include "KXEventSource.h"
#include "KXProcess.h"
#include "KXStreamBufferRsc.h"
#include "KXStreamFile.h"
#include "KXStreamHttp.h"
#include "KXTestCase.h"
#include "KXThread.h"
#include "KXXmlParser.h"

KX_DEFINE_TYPE(KXBootstrap, KXObject)

namespace {

int ReadDocument(KXStream& stream, KXXmlDom& document) { return KXXmlParser::Parse(stream, document); }

}  // namespace

KXBootstrap::~KXBootstrap() = default;

KXBootstrap* KXBootstrap::Get() {
  // Never destroyed: download threads may still use it while the process ends.
  static auto* instance = new KXBootstrap();
  instance->Wait();
  return instance;
}

KXInteger KXBootstrap::GetSerial(KXXmlDom const& document) {
  return document.GetAttribute(KXString(u"serial")).ToInt();
}

KXFilePath KXBootstrap::GetLocalCopy() {
  return KXFilePath::GetLocalApplicationData(KXString(KXFilePath::kMakerName)) + KXString(u"Bootstrap.xml");
}

int KXBootstrap::AddBootstrap(KXXmlDom const& document, int save) {
  KXInteger serial = GetSerial(document);
  if (serial <= _newestSerial) return 0;
  _newestSerial = serial;
  if (!_ready) _document = document;
  if (!save) return 0;
  KXFilePath path = GetLocalCopy();
  (void)path.dirname().CreateDir();
  KXStreamFile file;
  if (file.OpenWriteAtomic(path)) return 1;
  int failed = KXXmlParser::Stream(document, file, 1, 1);
  failed |= file.Close();
  return failed ? 1 : 0;
}

int KXBootstrap::Download(KXString const& address) {
  KXStreamHttp http;
  KXXmlDom document;
  if (http.OpenURL(address) || ReadDocument(http, document)) return 1;
  return AddBootstrap(document, 1);
}

int KXBootstrap::Wait() {
  if (_ready) return 0;
  if (!_started) {
    _started = 1;
    _running = 1;
    KXXmlDom document;
    KXStreamBufferRsc builtIn;
    if (builtIn.Open(KXString(u"Bootstrap.xml")) == 0 && ReadDocument(builtIn, document) == 0)
      (void)AddBootstrap(document, 0);
    if (KXTestCase::RunningTest.Get()) {
      _running = 0;
      _ready = 1;
      return 0;
    }
    KXStreamFile local;
    document = KXXmlDom();
    if (local.OpenRead(GetLocalCopy()) == 0 && ReadDocument(local, document) == 0) (void)AddBootstrap(document, 0);

    R<KXThread> loader = KXThread::Start(KXString(u"Bootstrap"), R<KXObject>(this),
                                         KXThread::BodyFn(&KXBootstrap::LoadThread), R<KXObject>(),
                                         KXThread::Normal, 1, 0);
    if (!loader.Get()) {
      // Without its thread nothing would ever make the document ready.
      _running = 0;
      _ready = 1;
      return 0;
    }
    KXProcess::GetEventSource()->AddCallback(R<KXObject>(this), KXProcess::GetEndEvent(),
                                             KXEventSource::Fn(&KXBootstrap::OnProcessEnd));
  }
  while (!_ready) KXThread::Sleep(100);
  return 0;
}

void KXBootstrap::LoadThread(R<KXObject> const&) {
  KXXmlDom document = _document;
  KXTList<R<KXThread>> downloads;
  for (KXXmlDom const& child : document.children) {
    if (child.name != u"bootstrap") continue;
    R<KXObject> address = KXBoxing<KXString>::Box(child.text);
    R<KXThread> thread = KXThread::Start(KXString(u"BootstrapDownload"), R<KXObject>(this),
                                         KXThread::BodyFn(&KXBootstrap::DownloadThread), address,
                                         KXThread::Normal, 1, 0);
    if (thread.Get())
      downloads.Add(thread);
    else
      delete address.Get();
  }
  for (int sleeps = 0; _running && sleeps < kGiveUpAfterSleeps; ++sleeps) {
    int alive = 0;
    for (R<KXThread> const& t : downloads)
      if (t.Get()) ++alive;
    if (alive == 0) break;
    KXThread::Sleep(100);
    if (sleeps + 1 > kReadyAfterSleeps) _ready = 1;
  }
  _running = 0;
  _ready = 1;
}

void KXBootstrap::DownloadThread(R<KXObject> const& argument) {
  KXString address = KXBoxing<KXString>::Unbox(argument);
  delete argument.Get();
  (void)Download(address);
}

void KXBootstrap::OnProcessEnd(R<KXObject> const&, KXEvent const&, R<KXObject> const&) {
  if (!_running) return;
  _running = 0;
  while (!_ready) KXThread::Sleep(100);
}
