#pragma once
// KXBootstrap: the process-wide holder of the bootstrap document, the small
// XML document that says where the program's services are: one child per
// service whose text is its address, "bootstrap" children whose texts are
// addresses of newer versions of the document, and a "serial" attribute on
// the root that orders the versions (absent or unreadable: 0). A version is
// built in as the resource "Bootstrap.xml"; a newer one may be kept in the
// user's application-data folder; newer ones still are downloaded in the
// background. The first Get waits until the document in use is final for
// the run: the newest of the built-in and local copies, replaced by any
// download that completes within about two seconds. A download that arrives
// later is only stored, for the next start.

#include "KXEvent.h"
#include "KXFilePath.h"
#include "KXObject.h"
#include "KXType.h"
#include "KXXmlDom.h"

class KXBootstrap : public KXObject {
  KX_DECLARE_TYPE()

 public:
  ~KXBootstrap() override;

  /// The instance, once its document is ready (waits outside the
  /// main-thread section).
  static KXBootstrap* Get();
  /// Starts the loading on the first call and waits until ready. Returns 0.
  int Wait();
  /// Offers a version: it replaces the document in use (before ready) and,
  /// with save, the local copy, when its serial is above every serial seen.
  /// 0, or 1 when the local copy could not be written.
  [[nodiscard]] int AddBootstrap(KXXmlDom const& document, int save);
  /// Reads the document at an HTTP address and offers it with saving: 0, or
  /// 1 with the stream's, the parser's or the file's error.
  [[nodiscard]] int Download(KXString const& address);
  void DownloadThread(R<KXObject> const& argument);
  void LoadThread(R<KXObject> const& argument);
  void OnProcessEnd(R<KXObject> const& sender, KXEvent const& event, R<KXObject> const& argument);

  /// The document in use.
  KXXmlDom const& GetDocument() const { return _document; }
  int IsReady() const { return _ready; }
  /// Whether the loading thread still waits for downloads.
  int IsRunning() const { return _running; }
  /// The serial of a document: its root's "serial", 0 when absent.
  static KXInteger GetSerial(KXXmlDom const& document);
  /// The local copy: "Bootstrap.xml" in the maker's application-data folder.
  static KXFilePath GetLocalCopy();

  /// Sleeps of 100 ms after which the program goes on without the downloads,
  /// and after which the loading thread stops waiting for them.
  static constexpr int kReadyAfterSleeps = 20;
  static constexpr int kGiveUpAfterSleeps = 600;

 private:
  KXXmlDom _document;
  int _ready = 0;
  int _running = 0;
  int _started = 0;
  /// The highest serial offered so far (in use, or stored once ready).
  KXInteger _newestSerial = 0;
};
