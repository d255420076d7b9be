#pragma once
// KXType: the run-time class type of every class, its name and its parent's
// type. Types are built lazily, one per class, and entered in a registry by
// name. KX_DECLARE_TYPE / KX_DEFINE_TYPE write the per-class pattern.

#include "KXString.h"
#include "KXTDictionary.h"
#include "KXTPointer.h"

class KXType {
 public:
  /// Stores parent and name and enters the type in the registry (an earlier
  /// entry of the same name is replaced).
  KXType(KXString const& name, KXType const& parent);
  KXType(KXType const&) = delete;
  KXType& operator=(KXType const&) = delete;

  /// The registered type of that name, or Null.
  static KXType const& Get(KXString const& name);
  /// True when this type is the other or one of its ancestors is.
  bool Is(KXType const& other) const;
  KXType const& GetParent() const { return *_parent; }
  KXString const& GetName() const { return _name; }

  static KXTDictionary<KXString, KXTPointer<KXType const>>& GetTypeAll();

  /// The null type: its parent is itself and its name is empty.
  static KXType const Null;

 private:
  struct NullTag {};
  constexpr explicit KXType(NullTag) : _parent(this), _name() {}

  KXType const* _parent;
  KXString _name;
};

/// Declares GetClassType, _MakeType and the GetType override of a class.
#define KX_DECLARE_TYPE()                  \
 public:                                   \
  static KXType const& GetClassType();     \
  static KXType const& _MakeType();        \
  KXType const& GetType() const override;

/// Defines them, for class C derived from Parent.
#define KX_DEFINE_TYPE(C, Parent)                                 \
  KXType const& C::_MakeType() {                                  \
    static KXType const type(KXString(u"" #C), Parent::GetClassType()); \
    return type;                                                  \
  }                                                               \
  KXType const& C::GetClassType() {                               \
    static KXType const* const type = &_MakeType();               \
    return *type;                                                 \
  }                                                               \
  KXType const& C::GetType() const { return GetClassType(); }
