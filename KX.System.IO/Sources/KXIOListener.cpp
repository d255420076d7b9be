#include "KXIOListener.h"

#include <climits>

#include "KXFilePath.h"

KX_DEFINE_TYPE(KXIOListener, KXObject)

KXTHashtable<R<KXIOListener>> KXIOListener::_Listeners;

// The file stream's notice of an opened file.
extern void (*KXStreamFileOpenHook)(KXFilePath const& path, int64_t size, bool read);

namespace {

int Clamp(int64_t size) {
  if (size > INT_MAX) return INT_MAX;
  if (size < 0) return 0;
  return static_cast<int>(size);
}

template <class Notice>
void NotifyAll(Notice notice) {
  if (KXIOListener::_Listeners.GetCount() == 0) return;
  // A copy: a listener may add or remove listeners while it is told.
  KXTList<R<KXIOListener>> listeners;
  for (auto const& entry : KXIOListener::_Listeners.entries) listeners.Add(entry.key);
  for (R<KXIOListener> const& listener : listeners)
    if (KXIOListener* l = listener.Get()) notice(*l);
}

void OnFileOpened(KXFilePath const& path, int64_t size, bool read) {
  if (read)
    KXIOListener::NotifyRead(path, size);
  else
    KXIOListener::NotifyWrite(path, size);
}

struct InstallFileHook {
  InstallFileHook() { KXStreamFileOpenHook = OnFileOpened; }
} gInstallFileHook;

}  // namespace

KXIOListener::~KXIOListener() = default;

int KXIOListener::OnRead(KXString const&, int) { return 0; }

int KXIOListener::OnWrite(KXString const&, int) { return 0; }

void KXIOListener::NotifyRead(KXString const& name, int64_t size) {
  int n = Clamp(size);
  NotifyAll([&](KXIOListener& l) { (void)l.OnRead(name, n); });
}

void KXIOListener::NotifyWrite(KXString const& name, int64_t size) {
  int n = Clamp(size);
  NotifyAll([&](KXIOListener& l) { (void)l.OnWrite(name, n); });
}
