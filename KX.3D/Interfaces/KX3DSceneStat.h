#pragma once
// KX3DSceneStat: the process-wide record of the scene index's traversals, one
// Indexation per traversal in the order they ran: its root, its time, and,
// while a 3D pass is being recorded, the deepest nesting met and the nodes,
// occurrences and self-painting objects it counted. The scene index feeds
// it; the rendering statistics read it. Never persisted; used under the
// main-thread section.

#include "KXChrono.h"
#include "KXObject.h"
#include "KXTList.h"

class KX3DSceneStat {
 public:
  struct Indexation {
    /// Where the traversal started; reads null once that object is deleted.
    R<KXObject> root;
    float time = 0;
    unsigned depthMax = 0;
    unsigned nodes = 0;
    unsigned occurrences = 0;
    unsigned painted = 0;
  };
  /// The index value that asks the getters for the sum over all records.
  static constexpr unsigned kAll = 0xFFFFFFFFu;

  /// The process-wide record, made on first use.
  static KX3DSceneStat& _Instance();

  /// Appends an Indexation for the root (recording or not) and starts its
  /// clock.
  void _IndexBegin(R<KXObject> const& root);
  /// Stores the time of the last Indexation; nothing when there is none.
  void _IndexEnd();
  /// While recording: the deepest depth and one more node on the last
  /// Indexation.
  void _AddNode(unsigned depth);
  /// While recording: one more occurrence on the last Indexation.
  void _AddOccurence();
  /// While recording: one more self-painting object on the last Indexation.
  void _AddPainted();
  /// A 3D pass begins: every Indexation is dropped and counting starts.
  void _StartRecording();
  /// The 3D pass ended: counting stops.
  void _StopRecording() { recording = false; }

  int IndexationCount() const { return static_cast<int>(indexations.GetCount()); }
  /// The field of record i, or the sum over all records for kAll; any other
  /// i is below IndexationCount().
  float IndexationTime(unsigned i) const;
  unsigned NodeCount(unsigned i) const;
  unsigned OccurenceCount(unsigned i) const;
  unsigned PaintedCount(unsigned i) const;
  unsigned DepthMax(unsigned i) const;
  R<KXObject> GetRoot(unsigned i) const;

  KXTList<Indexation> indexations;
  KXChrono stopwatch;
  float traversalBegin = 0;
  float traversalEnd = 0;
  bool recording = false;

 private:
  KX3DSceneStat() = default;
  unsigned _Sum(unsigned i, unsigned Indexation::*field) const;
  Indexation* _Last() { return indexations.GetCount() ? &indexations[indexations.GetCount() - 1] : nullptr; }
};
