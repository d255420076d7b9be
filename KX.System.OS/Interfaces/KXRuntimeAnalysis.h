#pragma once
// KXRuntimeAnalysis: the process-wide holder of the profiling and
// allocation-tracking state that the runtime-analysis dialog shows and
// switches. It exists only in runs that asked for it (GetCreate); Get answers
// null otherwise, so callers test for it.
//
// Allocation monitoring and performance monitoring exclude each other:
// starting one stops the other, and every switch change is announced with
// the CaptureChanged event, sent at once. This build has no sampler: nothing
// fills the call-stack, object, allocation and size tables by itself, and
// performance data and symbols come back empty. The holder also keeps the
// content provision being recorded, and writes the object dump "KXMLK.txt"
// (live objects counted by class) when the modeller ends.

#include "KXCallStack.h"
#include "KXChrono.h"
#include "KXEventSource.h"
#include "KXFilePath.h"
#include "KXTDictionary.h"
#include "KXTList.h"
#include "KXThread.h"
#include "KXType.h"

/// Set before the analysis is made to start allocation monitoring with it;
/// 0 in this program.
extern int _StartMemoryTrackingAsap;

class KXRuntimeAnalysis : public KXEventSource {
  KX_DECLARE_TYPE()

 public:
  /// The statistics of one function in a performance capture.
  struct Call {
    KXTDictionary<KXCallStack::Call, KXFloat> callers;
    KXTDictionary<KXUInteger, KXFloat> lines;
  };

  KXRuntimeAnalysis();
  ~KXRuntimeAnalysis() override;

  /// The analysis, or null before the first GetCreate.
  static KXRuntimeAnalysis* Get() { return _instance; }
  /// The analysis, made on the first call.
  static KXRuntimeAnalysis* GetCreate();
  /// "KXRuntimeAnalysis::CaptureChanged", sent on every switch change.
  static KXEvent GetCaptureChangedEvent() { return CaptureChanged; }
  static KXEvent const CaptureChanged;

  /// 1 when a capture thread is set and its object still exists.
  int IsCapturingPerformances() const;
  /// Unless a capture runs: stops allocation monitoring, empties the
  /// call-stack table, zeroes both counters and sends CaptureChanged. Starts
  /// no thread and keeps no reference to the given one. Returns 0.
  int StartPerformancesMonitoring(R<KXThread> const& thread);
  /// When a capture thread exists: asks it to stop, waits for its end,
  /// deletes it and sends CaptureChanged. Returns 0.
  int StopPerformancesMonitoring();
  /// When off: stops performance monitoring, turns allocation monitoring on
  /// and sends CaptureChanged. Returns 0.
  int StartAllocationMonitoring();
  /// When on: turns it off and sends CaptureChanged. Returns 0.
  int StopAllocationMonitoring();
  int IsMonitoringAllocations() const { return _allocationMonitoring; }

  /// Appends a reference to every thread object of the process.
  void GetThreads(KXTList<R<KXThread>>& threads) const;
  /// No sampler in this build: fills nothing. Returns 0.
  int GetPerformanceData(KXCallStack const& stack, KXTDictionary<KXCallStack::Call, Call>& calls,
                         KXTDictionary<KXCallStack, KXUInteger>*& stacks, KXFloat& total);
  /// One shared empty record, whatever the address.
  static KXCallStack::Call const& GetSymbol(void const* address);

  /// The content provision being recorded (null when none).
  R<KXObject> const& GetCurrentProvision() const { return _currentProvision; }
  /// Holds a new provision and deletes the one held before.
  void SetCurrentProvision(R<KXObject> const& provision);

  /// Writes the object dump to the program's cache folder; a file that cannot
  /// be written is left out silently.
  void DumpMLK();
  /// Where DumpMLK writes: "KXMLK.txt" in the maker's XDG cache folder.
  static KXFilePath GetDumpPath();

  /// The tables and counts that a sampler or object tracker fills.
  KXTDictionary<KXCallStack, KXUInteger>& GetCallStacks() { return _callStacks; }
  KXTDictionary<R<KXObject>, KXCallStack>& GetObjects() { return _objects; }
  KXTDictionary<KXPointer, KXCallStack>& GetAllocations() { return _allocations; }
  KXTDictionary<KXPointer, int>& GetSizes() { return _sizes; }
  int& GetSpecCreatedCount() { return _specCreated; }
  int& GetSpecDestroyedCount() { return _specDestroyed; }
  /// The capture thread, which a sampler sets; it ends at the stop request.
  R<KXThread>& GetCaptureThread() { return _captureThread; }
  int IsStopRequested() const { return _stopRequest; }

 private:
  static KXRuntimeAnalysis* _instance;

  KXChrono _chrono;
  int _samples = 0;
  KXTDictionary<KXCallStack, KXUInteger> _callStacks;
  // The live objects and where each was made; keyed by reference so that an
  // object deleted since reads null and is left out of the dump.
  KXTDictionary<R<KXObject>, KXCallStack> _objects;
  KXTDictionary<KXPointer, KXCallStack> _allocations;
  KXTDictionary<KXPointer, int> _sizes;
  R<KXObject> _currentProvision;
  R<KXThread> _captureThread;
  int _stopRequest = 0;
  int _allocationMonitoring;
  int _specCreated = 0;
  int _specDestroyed = 0;
  int _secondCounter = 0;
};
