#include "KX3DSceneStat.h"

#include "KXTypes.h"

KX3DSceneStat& KX3DSceneStat::_Instance() {
  static KX3DSceneStat* instance = new KX3DSceneStat;  // lives as long as the process
  return *instance;
}

void KX3DSceneStat::_IndexBegin(R<KXObject> const& root) {
  Indexation* record = indexations.Add();
  record->root = root;
  traversalBegin = traversalEnd = stopwatch.Get();
}

void KX3DSceneStat::_IndexEnd() {
  Indexation* last = _Last();
  if (!last) return;
  traversalEnd = stopwatch.Get();
  last->time = traversalEnd - traversalBegin;
}

void KX3DSceneStat::_AddNode(unsigned depth) {
  Indexation* last = _Last();
  if (!recording || !last) return;
  if (depth > last->depthMax) last->depthMax = depth;
  ++last->nodes;
}

void KX3DSceneStat::_AddOccurence() {
  Indexation* last = _Last();
  if (recording && last) ++last->occurrences;
}

void KX3DSceneStat::_AddPainted() {
  Indexation* last = _Last();
  if (recording && last) ++last->painted;
}

void KX3DSceneStat::_StartRecording() {
  indexations.RemoveAll();
  recording = true;
}

unsigned KX3DSceneStat::_Sum(unsigned i, unsigned Indexation::*field) const {
  if (i != kAll) {
    KX_CHECK(static_cast<KXInteger>(i), <, indexations.GetCount());
    return indexations[static_cast<KXInteger>(i)].*field;
  }
  unsigned sum = 0;
  for (Indexation const& record : indexations) sum += record.*field;
  return sum;
}

float KX3DSceneStat::IndexationTime(unsigned i) const {
  if (i != kAll) {
    KX_CHECK(static_cast<KXInteger>(i), <, indexations.GetCount());
    return indexations[static_cast<KXInteger>(i)].time;
  }
  float sum = 0;
  for (Indexation const& record : indexations) sum += record.time;
  return sum;
}

unsigned KX3DSceneStat::NodeCount(unsigned i) const { return _Sum(i, &Indexation::nodes); }
unsigned KX3DSceneStat::OccurenceCount(unsigned i) const { return _Sum(i, &Indexation::occurrences); }
unsigned KX3DSceneStat::PaintedCount(unsigned i) const { return _Sum(i, &Indexation::painted); }

unsigned KX3DSceneStat::DepthMax(unsigned i) const {
  KX_CHECK(static_cast<KXInteger>(i), <, indexations.GetCount());
  return indexations[static_cast<KXInteger>(i)].depthMax;
}

R<KXObject> KX3DSceneStat::GetRoot(unsigned i) const {
  KX_CHECK(static_cast<KXInteger>(i), <, indexations.GetCount());
  return indexations[static_cast<KXInteger>(i)].root;
}
