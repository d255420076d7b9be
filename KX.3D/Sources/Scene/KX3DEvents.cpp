#include "KX3DEvents.h"

#include "KX3DOccurenceBox.h"

KX_EVENT_DEFINE(KX3DEvents, Modified);

namespace {

/// Sends the event on the kind's source; nothing when nobody ever listened.
void Send(KXPointer kind, KXObjectRefBase const& argument) {
  int found;
  R<KXEventSource> const* source = KX3DEvents::_GetEventSources().Get(kind, found);
  if (found && source->Get()) (*source)->SendEvent(KX3DEvents::Modified, R<KXObject>(argument));
}

}  // namespace

KXTDictionary<KXPointer, R<KXEventSource>>& KX3DEvents::_GetEventSources() {
  // Never destroyed: the sources live as long as the process.
  static auto* const sources = new KXTDictionary<KXPointer, R<KXEventSource>>;
  return *sources;
}

KXEventSource::CallbackID KX3DEvents::AddCallback(R<KXObject> const& listener, KXPointer kind,
                                                  KXEventSource::Function function) {
  int found;
  R<KXEventSource>* source = _GetEventSources().GetCreate(kind, found);
  if (!source->Get()) *source = new KXEventSource;
  return (*source)->AddCallback(listener, Modified, function);
}

void KX3DEvents::RemoveCallback(KXPointer kind, KXEventSource::CallbackID id) {
  int found = 0;
  R<KXEventSource>* source = _GetEventSources().Get(kind, found);
  if (found && source->Get()) (*source)->RemoveCallback(id);
}

void KX3DEvents::ModifiedScene(R<KX3DScene> const& scene) { Send(Kind(&ModifiedScene), scene); }
void KX3DEvents::ModifiedGraph(R<KX3DScene> const& scene) { Send(Kind(&ModifiedGraph), scene); }
void KX3DEvents::ModifiedLights(R<KX3DScene> const& scene) { Send(Kind(&ModifiedLights), scene); }
void KX3DEvents::ModifiedCells(R<KX3DCellManager> const& cells) { Send(Kind(&ModifiedCells), cells); }
void KX3DEvents::ModifiedAssembly(R<KX3DGroup> const& group) { Send(Kind(&ModifiedAssembly), group); }
void KX3DEvents::ModifiedMaterial(R<KX3DMaterial> const& material) { Send(Kind(&ModifiedMaterial), material); }
void KX3DEvents::ModifiedGeometry(R<KX3DGeometry> const& geometry) { Send(Kind(&ModifiedGeometry), geometry); }
void KX3DEvents::LoadedGroup(R<KX3DGroupLoader> const& loader) { Send(Kind(&LoadedGroup), loader); }

void KX3DEvents::ModifiedOccurence(KX3DOccurence const& occurence) {
  KXPointer const kind = Kind(&ModifiedOccurence);
  int found;
  _GetEventSources().Get(kind, found);
  if (!found) return;
  KX3DOccurenceBox box(occurence);
  Send(kind, R<KXObject>(&box));
}
