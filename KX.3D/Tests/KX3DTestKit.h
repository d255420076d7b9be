#pragma once
// Helpers of the tests of the scene graph: transforms, a listener that
// records the events it receives, and (with KX3D_TEST_LOADER defined) a kind
// of group named as the group loader, which the graph operations know by its
// class name.

#include <vector>

#include "KX3DGroup.h"
#include "KXEventSource.h"
#include "KXTransform3.h"

namespace {

inline KXTransform3 Translation(KXFloat x, KXFloat y, KXFloat z) {
  KXTransform3 t;
  KXTransform3::GetTranslation(KXVector3(x, y, z), t);
  return t;
}

inline KXTransform3 Scaling(KXFloat x, KXFloat y, KXFloat z) {
  KXTransform3 t;
  KXTransform3::GetScaling(KXVector3(x, y, z), t);
  return t;
}

#ifdef KX3D_TEST_LOADER
class KX3DGroupLoader : public KX3DGroup {
  KX_DECLARE_TYPE()
};
KX_DEFINE_TYPE(KX3DGroupLoader, KX3DGroup)
#endif

class KXTestListener : public KXObject {
 public:
  void OnModified(R<KXObject> const& sender, KXEvent const& event, R<KXObject> const& argument) {
    senders.push_back(sender.Get());
    events.push_back(event);
    seen.push_back(argument.Get());
  }
  std::vector<KXObject*> senders;
  std::vector<KXEvent> events;
  std::vector<KXObject*> seen;
};

}  // namespace
