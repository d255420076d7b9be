#include "KXEventLog.h"

#include <cstdio>

#include "KXError.h"
#include "KXErrorReporting.h"
#include "KXKey.h"
#include "KXProcess.h"
#include "KXXmlDom.h"

KX_DEFINE_TYPE(KXEventLog::Driver, KXObject)

KXString KXEventLog::_id;
int KXEventLog::_roundStart = 0;
KXObjectCounterHandler<KXEventLog::Driver> KXEventLog::_driver;

namespace {

// The ring lives for the whole process: entries are logged until the very
// end, after static destructors may have run.
KXEventLog* Ring() {
  static KXEventLog* const ring = new KXEventLog[KXEventLog::kRingSize];
  return ring;
}

// Made before main, as the program loads.
struct MakeRing {
  MakeRing() { Ring(); }
} gMakeRing;

char16_t const* LevelText(int level) {
  switch (level) {
    case KXEventLog::Info: return u"info";
    case KXEventLog::Warning: return u"warning";
    case KXEventLog::Error: return u"error";
    default: return u"";
  }
}

// Every displayed error list becomes an entry of level error.
void LogError(KXError const& error) { KXEventLog entry(error); }

struct InstallLogHook {
  InstallLogHook() { KXErrorLogHook = LogError; }
} gInstallLogHook;

}  // namespace

KXEventLog::Driver::~Driver() = default;

void KXEventLog::_MakeId() {
  if (_id.IsEmpty()) _id = KXKey::Create().ToString();
}

KXEventLog::KXEventLog(KXString const& c, KXString const& t)
    : active(1), level(Info), category(c), text(t), time(KXTime::GetNow()) {
  _MakeId();
}

KXEventLog::KXEventLog(KXError const& error) : active(1), level(Error), time(KXTime::GetNow()) {
  _MakeId();
  KXTList<KXString> ids, messages;
  error.GetErrorStack(ids, messages);
  category = ids.count ? ids[0] : KXString(u"Unknown");
  text = messages.count ? messages[0] : KXString(u"Unknown");
}

KXEventLog::KXEventLog() : active(0), level(Info) { _MakeId(); }

KXEventLog::~KXEventLog() {
  if (!active) return;
  // From the first logged entry on, every error report carries the ring.
  static bool const providing = (KXErrorReporting::Get()->AddProvider(&KXEventLog::GetRoundBuffer), true);
  (void)providing;
  if (Driver* driver = _driver.Get()) (void)driver->Write(*this);
  KXEventLog& slot = Ring()[_roundStart];
  slot = *this;
  slot.active = 0;  // the ring's copy is never logged again
  _roundStart = (_roundStart + 1) % kRingSize;
}

void KXEventLog::Stream(KXXmlDom& dom) const {
  dom = KXXmlDom();
  dom.name = u"event";
  dom.attributes.Set(KXString(u"category"), category);
  dom.attributes.Set(KXString(u"id"), _id);
  dom.attributes.Set(KXString(u"level"), KXString(LevelText(level)));
  dom.attributes.Set(KXString(u"time"), time.ToString());
  KXString all = text;
  for (KXString const& argument : GetList()) all += KXString(u" [") + argument + u"]";
  dom.text = all;
}

void KXEventLog::GetRoundBuffer(KXXmlDom& dom) {
  KXXmlDom* log = dom.children.Add();
  log->name = u"event-log";
  KXEventLog const* ring = Ring();
  for (int i = 0; i < kRingSize; ++i) {
    KXEventLog const& entry = ring[(_roundStart + i) % kRingSize];
    if (entry.category.IsEmpty()) continue;
    entry.Stream(*log->children.Add());
  }
}

KXFilePath KXEventLog::GetLogFile(KXString const& name) {
  // Built once; logging never records an error of its own.
  static KXString const base = [] {
    KXErrorQuietScope quiet;
    KXFilePath folder = KXFilePath::GetLocalState(KXString(KXFilePath::kMakerName)) + KXString(u"Logs");
    (void)folder.CreateDir();
    KXString module;
    if (KXProcess::GetModule(module, KXFilePath::GetExecutable())) module = KXString();
    return KXString(folder + (module + u".exe_"));
  }();
  int year, month, day, hour, minute, second;
  KXTime::GetNow().Get(year, month, day, hour, minute, second);
  char date[48];
  std::snprintf(date, sizeof date, "_%.4d-%.2d-%.2d", year, month, day);
  return KXFilePath(base + name + KXString::ConvertCP(date, KXCP_UTF8));
}
