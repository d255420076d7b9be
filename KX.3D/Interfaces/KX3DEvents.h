#pragma once
// KX3DEvents: the process-wide switchboard through which code that changes
// a scene tells the views, painters, caches and tools that depend on it.
// Scene objects are not event sources themselves (a geometry does not know
// who displays it). There is one notification function per kind of change
// and one event source per kind, made when the first listener of that kind
// registers, so a listener hears only the kinds it asked for. Every kind
// sends the same event, "KX3DEvents::Modified", with the changed object as
// its argument; the kind is named by its notification function's address.
//
// Notifications are sent at once on the calling thread (KXEventSource::
// SendEvent): every listener of the kind has run when the function returns.

#include "KX3DOccurence.h"
#include "KXEvent.h"
#include "KXEventSource.h"
#include "KXTDictionary.h"

class KX3DCellManager;
class KX3DGeometry;
class KX3DGroup;
class KX3DGroupLoader;
class KX3DMaterial;
class KX3DScene;

class KX3DEvents {
 public:
  /// "KX3DEvents::Modified", sent by every kind.
  static KXEvent const Modified;

  /// The scene was rebuilt or replaced as a whole.
  static void ModifiedScene(R<KX3DScene> const& scene);
  /// Objects were added to, removed from or moved within the scene's graph.
  static void ModifiedGraph(R<KX3DScene> const& scene);
  /// The scene's lights or shadows changed.
  static void ModifiedLights(R<KX3DScene> const& scene);
  /// The visibility cells were rebuilt.
  static void ModifiedCells(R<KX3DCellManager> const& cells);
  /// A group's child slots changed.
  static void ModifiedAssembly(R<KX3DGroup> const& group);
  /// A material's values or textures changed.
  static void ModifiedMaterial(R<KX3DMaterial> const& material);
  /// A geometry's mesh changed, or the geometry is about to be deleted.
  static void ModifiedGeometry(R<KX3DGeometry> const& geometry);
  /// One placed object moved or changed visibility. The argument is a
  /// KX3DOccurenceBox holding a copy of the occurrence, which ends with the
  /// call: listeners copy the occurrence out if they keep it.
  static void ModifiedOccurence(KX3DOccurence const& occurence);
  /// A group loader has put its loaded content in place.
  static void LoadedGroup(R<KX3DGroupLoader> const& loader);

  /// The key of a kind: the address of its notification function, as in
  /// Kind(&KX3DEvents::ModifiedMaterial).
  template <class Function>
  static KXPointer Kind(Function notification) {
    return KXPointer(reinterpret_cast<void const*>(notification));
  }
  /// Registers the listener's member function for "KX3DEvents::Modified" on
  /// the kind's event source (made now when the kind has none), with no user
  /// data; returns the callback id. The callback receives the kind's source
  /// as sender. RemoveCallback removes it.
  static KXEventSource::CallbackID AddCallback(R<KXObject> const& listener, KXPointer kind,
                                               KXEventSource::Function function);
  /// Removes a callback that AddCallback registered for the kind; nothing
  /// when the kind has no event source.
  static void RemoveCallback(KXPointer kind, KXEventSource::CallbackID id);
  /// Each kind's event source, kept for the life of the process.
  static KXTDictionary<KXPointer, R<KXEventSource>>& _GetEventSources();
};
