#pragma once
// The registered data-model classes: the class list in registration order
// (ascending class name by character code), each with its type record, its
// registration function and, for the classes that can be made, its creator;
// and the start-up registration that files every class's properties, with
// those of its ancestors, in the introspector.

#include "KXModelObjectIntrospector.h"

class KXSpecification;

struct KXDataModelClass {
  char16_t const* name;
  KXType const& (*type)();
  KXRegisterPropertiesFunction registerProperties;
  /// Null for a class that is never made (abstract, or without constructor).
  KXSpecification* (*create)();
};

extern KXDataModelClass const kKXDataModelClasses[];
extern int const kKXDataModelClassCount;

/// Registers every listed class: an empty table of each kind for each, then
/// the walk of each class (its own registration function first, then its
/// ancestors', each with its type). Run by KXSpecification::ReadDataModel.
void InitCallbackRegistrationMethod();

/// The listed class of that name, or null.
KXDataModelClass const* KXDataModelFind(KXString const& name);
