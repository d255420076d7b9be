#pragma once
// KXEvent: the identity of one kind of event, the address of its unique
// UTF-16 literal "Class::Name". Events are compared by address, never by
// text. Every event is a process-wide constant registered by name when the
// program loads (KX_EVENT_DEFINE), so scripts, XML interfaces and logs can
// find it by name.

#include "KXString.h"
#include "KXTDictionary.h"
#include "KXType.h"

class KXEvent {
 public:
  constexpr KXEvent() : _name(nullptr) {}
  constexpr explicit KXEvent(char16_t const* name) : _name(name) {}

  bool operator==(KXEvent const& o) const { return _name == o._name; }
  bool operator!=(KXEvent const& o) const { return _name != o._name; }
  bool operator!() const { return _name == nullptr; }
  /// The literal "Class::Name", or null for the null event.
  char16_t const* GetName() const { return _name; }
  KXUInteger GetHash() const { return (KXPointerBits(_name) >> 1) * 23u; }

  /// "Class::Name" to the event, filled as the program loads.
  static KXTDictionary<KXString, KXEvent>& GetEvents();
  /// The event of that name declared by the type or its nearest parent.
  static KXEvent GetEventByName(KXType const& type, KXString const& name);

  static KXEvent const Null;

 private:
  char16_t const* _name;
};

/// Enters an event in the event dictionary under "Class::Name" when the
/// program loads (a later registration of the same name wins).
class KXEventRegister {
 public:
  KXEventRegister(char16_t const* className, char16_t const* eventName, KXEvent const& event);
};

/// Registers the event constant Class::Name (declared `static KXEvent const
/// Name;` in the class) in a source file: defines it and its registrar.
#define KX_EVENT_DEFINE(Class, Name)                             \
  constinit KXEvent const Class::Name{u"" #Class "::" #Name};    \
  static KXEventRegister Register##Class##Name##Event(u"" #Class, u"" #Name, Class::Name)
