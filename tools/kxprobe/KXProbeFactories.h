#pragma once
// kxprobe's view of the class-factory registries: one entry per registry,
// generated from the factory table (KXFactoriesProbe.cpp in the build tree).

#include <string>
#include <type_traits>
#include <typeinfo>

#include "KXObject.h"
#include "KXString.h"
#include "KXTList.h"

struct KXProbeFactory {
  char16_t const* base;
  /// 0: no creator arguments; 1: one string (the change-log items' class
  /// name); 2: other arguments, which the probe cannot make up.
  int arguments;
  /// Appends the registry's names in order.
  void (*list)(KXTList<KXString>& names);
  /// Creates the name (with the string argument where there is one), and
  /// gives "TYPE CLASS" of the new object, which it deletes, or "null".
  std::string (*make)(KXString const& name, KXString const& argument);
};

extern KXProbeFactory const kKXProbeFactories[];
extern int const kKXProbeFactoryCount;

/// "TYPE CLASS": the object's type-record name, then its own C++ class name.
std::string KXProbeDescribe(KXObject const* object);
/// "- CLASS" for an object outside the type records.
std::string KXProbeDescribeOther(std::type_info const& type);

/// The description of a new object of a registry, through the type records
/// when its base is a KXObject.
template <class T>
std::string KXProbeDescribeMade(T const* made) {
  if constexpr (std::is_convertible_v<T const*, KXObject const*>)
    return KXProbeDescribe(made);
  else
    return KXProbeDescribeOther(typeid(*made));
}
