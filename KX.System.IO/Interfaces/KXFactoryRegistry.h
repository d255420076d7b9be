#pragma once
// KXFactoryRegistry: one class-factory registry, a dictionary from a class
// name to its creator. The generated registries (KXFactories.h, from
// schema/factories.src.xml) are made of it.
//
// Modules register their classes from static initialisers, in whatever order
// the linker runs them; tests may register more. The registrations made
// before the first use are held back; the first use puts the names of the
// registry's table first, in the table's order, then the others in the order
// of their first registration. A name registered again keeps its place and
// takes the later creator. A registration after the first use is appended.
//
// Registrations come from static initialisers and lookups from program code
// on the main thread, so there is no lock. The generated code keeps each
// registry behind a pointer that is never deleted, so code that runs at exit
// still finds it.

#include "KXString.h"
#include "KXTDictionary.h"
#include "KXTList.h"

template <class Fn>
class KXFactoryRegistry {
 public:
  /// order: the table's distinct names in their order (count of them).
  KXFactoryRegistry(char16_t const* const* order, int count) : _order(order), _count(count) {}
  KXFactoryRegistry(KXFactoryRegistry const&) = delete;
  KXFactoryRegistry& operator=(KXFactoryRegistry const&) = delete;

  void Register(KXString const& name, Fn create) { (_filled ? _table : _pending).Set(name, create); }

  /// The dictionary, filled on the first call.
  KXTDictionary<KXString, Fn>& Get() {
    if (!_filled) Fill();
    return _table;
  }

  /// The creator of the name, or null.
  Fn Find(KXString const& name) {
    int found = 0;
    Fn* create = Get().Get(name, found);
    return found ? *create : nullptr;
  }

  /// Appends every name in order. Returns 0.
  int Enum(KXTList<KXString>& names) {
    KXTDictionary<KXString, Fn>& table = Get();
    for (KXInteger i = 0; i < table.GetCount(); ++i) names.Add(table.KeyAt(i));
    return 0;
  }

 private:
  void Fill() {
    _filled = true;
    for (int i = 0; i < _count; ++i) {
      KXString const name(_order[i]);
      int found = 0;
      Fn* create = _pending.Get(name, found);
      if (found) _table.Set(name, *create);
    }
    for (KXInteger i = 0; i < _pending.GetCount(); ++i) {
      int found = 0;
      (void)_table.Get(_pending.KeyAt(i), found);
      if (!found) _table.Set(_pending.KeyAt(i), _pending.ValueAt(i));
    }
    _pending.RemoveAll();
  }

  char16_t const* const* _order;
  int _count;
  bool _filled = false;
  KXTDictionary<KXString, Fn> _pending;
  KXTDictionary<KXString, Fn> _table;
};
