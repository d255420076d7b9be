#include "KXRuntimeAnalysis.h"

#include "KXStreamFile.h"
#include "KXStreamWriter.h"

KX_DEFINE_TYPE(KXRuntimeAnalysis, KXEventSource)
KX_EVENT_DEFINE(KXRuntimeAnalysis, CaptureChanged);

int _StartMemoryTrackingAsap = 0;

KXRuntimeAnalysis* KXRuntimeAnalysis::_instance = nullptr;

KXRuntimeAnalysis::KXRuntimeAnalysis() : _allocationMonitoring(_StartMemoryTrackingAsap) {}

KXRuntimeAnalysis::~KXRuntimeAnalysis() {
  if (_instance == this) _instance = nullptr;
}

KXRuntimeAnalysis* KXRuntimeAnalysis::GetCreate() {
  if (!_instance) _instance = new KXRuntimeAnalysis;
  return _instance;
}

int KXRuntimeAnalysis::IsCapturingPerformances() const { return _captureThread ? 1 : 0; }

int KXRuntimeAnalysis::StartPerformancesMonitoring(R<KXThread> const&) {
  if (IsCapturingPerformances()) return 0;
  (void)StopAllocationMonitoring();
  _callStacks.RemoveAll();
  _samples = 0;
  _secondCounter = 0;
  SendEvent(CaptureChanged);
  return 0;
}

int KXRuntimeAnalysis::StopPerformancesMonitoring() {
  KXThread* thread = _captureThread.Get();
  if (!thread) return 0;
  _stopRequest = 1;
  (void)thread->Wait();
  delete thread;
  _captureThread = nullptr;
  _stopRequest = 0;
  SendEvent(CaptureChanged);
  return 0;
}

int KXRuntimeAnalysis::StartAllocationMonitoring() {
  if (_allocationMonitoring) return 0;
  (void)StopPerformancesMonitoring();
  _allocationMonitoring = 1;
  SendEvent(CaptureChanged);
  return 0;
}

int KXRuntimeAnalysis::StopAllocationMonitoring() {
  if (!_allocationMonitoring) return 0;
  _allocationMonitoring = 0;
  SendEvent(CaptureChanged);
  return 0;
}

void KXRuntimeAnalysis::GetThreads(KXTList<R<KXThread>>& threads) const {
  for (KXThread* thread = KXThread::GetFirst(); thread; thread = thread->GetNext()) threads.Add(R<KXThread>(thread));
}

int KXRuntimeAnalysis::GetPerformanceData(KXCallStack const&, KXTDictionary<KXCallStack::Call, Call>&,
                                          KXTDictionary<KXCallStack, KXUInteger>*&, KXFloat&) {
  return 0;
}

KXCallStack::Call const& KXRuntimeAnalysis::GetSymbol(void const*) {
  static KXCallStack::Call const* const empty = new KXCallStack::Call;
  return *empty;
}

void KXRuntimeAnalysis::SetCurrentProvision(R<KXObject> const& provision) {
  KXObject* previous = _currentProvision.GetObject();
  _currentProvision = provision;
  if (previous && previous != provision.GetObject()) delete previous;
}

KXFilePath KXRuntimeAnalysis::GetDumpPath() {
  return KXFilePath::GetLocalCache(KXString(KXFilePath::kMakerName)) + KXString(u"KXMLK.txt");
}

void KXRuntimeAnalysis::DumpMLK() {
  // The dump goes to the user's own cache folder, not to a fixed name in a
  // shared temporary folder, and it is written through a new file renamed
  // over the old one, so a planted link is replaced, never followed.
  KXFilePath path = GetDumpPath();
  if (path.dirname().CreateDir()) return;
  KXStreamFile file;
  if (file.OpenWriteAtomic(path, 0644)) return;
  KXStreamWriter out(file, KXCP_UTF8);
  int failed = 0;
  // 8-bit texts go out as their bytes: the labels are ISO 8859-1.
  failed |= out.Write("Nombre de Spec cr\xE9\xE9" "es        = ");
  failed |= out.Write(_specCreated);
  failed |= out.Write("\nNombre de Spec dans _objects = ");
  failed |= out.Write(static_cast<int>(_objects.GetCount()));
  failed |= out.Write("\nNombre de Spec d\xE9truites     = ");
  failed |= out.Write(_specDestroyed);
  failed |= out.Write("\n");

  KXTDictionary<KXString, KXInteger> counts;
  for (KXInteger i = 0; i < _objects.GetCount(); ++i) {
    KXObject const* object = _objects.KeyAt(i).GetObject();
    if (!object) continue;
    int found;
    ++*counts.GetCreate(object->GetType().GetName(), found);
  }
  for (KXInteger i = 0; i < counts.GetCount(); ++i) {
    failed |= out.Write("TYPE :");
    failed |= out.Write(counts.KeyAt(i));
    failed |= out.Write("    COUNT :");
    failed |= out.Write(static_cast<int>(counts.ValueAt(i)));
    failed |= out.Write("\n");
  }
  (void)failed;
  (void)file.Close();
}
