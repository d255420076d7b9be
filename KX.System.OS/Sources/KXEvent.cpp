#include "KXEvent.h"

constinit KXEvent const KXEvent::Null;

KXTDictionary<KXString, KXEvent>& KXEvent::GetEvents() {
  static auto* events = new KXTDictionary<KXString, KXEvent>;
  return *events;
}

KXEvent KXEvent::GetEventByName(KXType const& type, KXString const& name) {
  for (KXType const* t = &type; t != &KXType::Null; t = &t->GetParent()) {
    int found;
    KXEvent const* e = GetEvents().Get(t->GetName() + u"::" + name, found);
    if (found) return *e;
  }
  return Null;
}

KXEventRegister::KXEventRegister(char16_t const* className, char16_t const* eventName, KXEvent const& event) {
  KXEvent::GetEvents().Set(KXString(className) + u"::" + eventName, event);
}
