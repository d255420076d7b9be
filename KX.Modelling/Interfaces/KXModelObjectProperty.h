#pragma once
// Single-valued properties of the data model. Every named property of a
// data-model class (an integer, a double, a string or a model object) is a
// member of the class, a property instance KXSpecificationProperty<T>::
// KXInstance: undefined (the class's default applies), defined by a value
// stored in it, or defined by another model object (a value, a value
// holder, or a link to one) that supplies the value. Beside the instances,
// one static descriptor per property and class, a KXSpecificationProperty<T>,
// tells where the instance lies in objects of the class, the invalidation
// type a change of the property passes and the class's default getter; the
// introspector finds descriptors by name.
//
// Setters keep three things consistent: the change log (the owner is saved
// before and after), the dependency graph (the owner is a father, with the
// propagate flag, of the model object that defines one of its properties)
// and invalidation (the owner is invalidated with the given type; -1 means
// not at all). The instance does not know its owner: every operation takes
// it, and the owner hands itself over when it dies (_DestroyForOwner).

#include <new>
#include <type_traits>

#include "KXModelObjectBase.h"

class KXSpecification;

/// The type the default getter of a kind returns: model object properties
/// default to an empty R<KXSpecification>.
template <class T>
struct KXPropertyDefault {
  typedef T Type;
};
template <>
struct KXPropertyDefault<R<KXSpecificationBase>> {
  typedef R<KXSpecification> Type;
};

template <class T>
class KXSpecificationProperty {
 public:
  static constexpr bool kIsSpec = std::is_same_v<T, R<KXSpecificationBase>>;
  typedef typename KXPropertyDefault<T>::Type DefaultType;
  /// The non-virtual default getter of the class that registers the property.
  typedef DefaultType (KXSpecificationBase::*DefaultGetter)() const;

  class KXInstance {
   public:
    /// Bits of the flags: 1 defined, 2 defined by a model object. The values
    /// that occur are 0, 1 (a stored value) and 3 (a model object).
    static constexpr KXInteger kDefined = 1;
    static constexpr KXInteger kBySpec = 2;

    typedef R<KXSpecificationBase> SpecRef;

    KXInstance() { new (&_value) T(); }
    ~KXInstance() {
      if (_flags & kBySpec)
        _spec.~SpecRef();
      else
        _value.~T();
    }
    KXInstance(KXInstance const&) = delete;
    KXInstance& operator=(KXInstance const&) = delete;

    KXInteger GetFlags() const { return _flags; }
    bool IsDefined() const { return (_flags & kDefined) != 0; }
    bool IsDefinedBySpec() const { return (_flags & (kDefined | kBySpec)) == (kDefined | kBySpec); }
    /// The stored value of an instance defined by a value (the value kinds).
    T const& GetStoredValue() const { return _value; }

    /// Stores a value (the value kinds): save, leave a defining
    /// model object, store, invalidate, save. Always 0; setting the value it
    /// already holds is saved and invalidates again.
    int SetValue(KXSpecificationBase& owner, T const& value, int type);
    /// The value (the value kinds): the stored one, or the one a defining
    /// model object delivers (a live, active value or value holder of the
    /// kind, or one behind a live, active link). 1 when none can be
    /// delivered; out changes only on 0. Callers test IsDefined first.
    [[nodiscard]] int GetValue(T& out) const;
    /// Defines the property by the model object, the owner becoming its
    /// father. Nothing happens (no save) when it already is. Always 0.
    int SetValueSpec(KXSpecificationBase& owner, R<KXSpecificationBase> const& spec, int type);
    /// Back to the default with saves; nothing when undefined. Always 0.
    int Undefine(KXSpecificationBase& owner, int type);
    /// Back to the default without saves: the owner leaves the defining
    /// model object (which is never deleted here), invalidate. Always 0.
    int Undefine_NoSaveIfResult(KXSpecificationBase& owner, int type);
    /// Drops the payload and clears the flags; nothing else.
    void Undefine_NoSaveNoDelete(KXSpecificationBase& owner);
    /// Releases the payload as the flags say; the flags stay.
    void _UndefineData();
    /// The defining model object: 0, or 1 (out unchanged) when the instance
    /// is not defined by one.
    [[nodiscard]] int GetSpecIFP(R<KXSpecificationBase>& out) const;
    /// The same, a link brought up to date and replaced by its target.
    [[nodiscard]] int GetSpecIFP_TargetIfNecessary(R<KXSpecificationBase>& out) const;
    /// The same, delivering only an active model object: 1 with out null
    /// for an inactive one (or inactive target), 1 for a deleted one.
    [[nodiscard]] int GetSpecIFP_TargetIfNecessary_CheckIfActivated(R<KXSpecificationBase>& out) const;
    /// The owner's part of its own destruction, run while the owner is still
    /// whole: unless a rollback runs, a live defining model object that the
    /// owner aggregates is deleted, any other loses the owner as father (the
    /// owner saved before and after); then the payload is released.
    void _DestroyForOwner(KXSpecificationBase& owner);

   private:
    void _ToValue(T const& value);
    void _ToSpec(R<KXSpecificationBase> const& spec);
    void _ToUndefined();

    KXInteger _flags = 0;
    // The value while bit 2 is clear, the defining model object while set.
    union {
      T _value;
      R<KXSpecificationBase> _spec;
    };
  };

  /// The function that reaches the instance inside an object of the class
  /// (or of a class derived from it).
  typedef KXInstance& (*Accessor)(KXSpecificationBase& object);

  /// The descriptor of a member of class C, reached through the accessor,
  /// with the type a change passes and the class's default getter.
  template <class C>
  KXSpecificationProperty(Accessor access, int invalidationType, DefaultType (C::*getter)() const)
      : _access(access), _invalidationType(invalidationType), _default(static_cast<DefaultGetter>(getter)) {}
  /// A function that calls the class's default getter on an object of the
  /// class: the generated descriptors take their default this way, so that
  /// they are constants (filled before any code runs).
  typedef DefaultType (*DefaultCall)(KXSpecificationBase const& object);
  constexpr KXSpecificationProperty(Accessor access, int invalidationType, DefaultCall call)
      : _access(access), _invalidationType(invalidationType), _default(nullptr), _call(call) {}
  /// The same without a default.
  constexpr KXSpecificationProperty(Accessor access, int invalidationType)
      : _access(access), _invalidationType(invalidationType), _default(nullptr) {}
  KXSpecificationProperty(KXSpecificationProperty const&) = delete;
  KXSpecificationProperty& operator=(KXSpecificationProperty const&) = delete;

  /// The instance inside an object of the class (or of a class derived from it).
  KXInstance& GetInstance(KXSpecificationBase& object) const { return _access(object); }
  KXInstance const& GetInstance(KXSpecificationBase const& object) const {
    return _access(const_cast<KXSpecificationBase&>(object));
  }
  int GetInvalidationType() const { return _invalidationType; }
  bool HasDefault() const { return _default != nullptr || _call != nullptr; }
  /// The class's default, called on the object (virtual dispatch inside the
  /// getter). Only when HasDefault.
  DefaultType CallDefault(KXSpecificationBase const& object) const {
    return _call ? _call(object) : (object.*_default)();
  }
  /// 1 without a default getter; else 0 with the default in out.
  [[nodiscard]] int GetDefault(KXSpecificationBase const& object, DefaultType& out) const {
    if (!HasDefault()) return 1;
    out = CallDefault(object);
    return 0;
  }

 private:
  Accessor _access;
  int _invalidationType;
  DefaultGetter _default;
  DefaultCall _call = nullptr;
};

extern template class KXSpecificationProperty<int>;
extern template class KXSpecificationProperty<double>;
extern template class KXSpecificationProperty<KXString>;
extern template class KXSpecificationProperty<R<KXSpecificationBase>>;

/// When spec is a live link: brings it up to date, sets target to its target
/// and answers 0; else 1 with target unchanged.
[[nodiscard]] int GetSpecIfSpecIsLink(R<KXSpecificationBase> const& spec, R<KXSpecificationBase>& target);

/// When spec is a live value: its evaluation (EvalDouble truncated toward
/// zero for int, EvalString for strings) and 0; else 1, out unchanged.
template <class T>
[[nodiscard]] int GetValueIfSpecValue(R<KXSpecificationBase> const& spec, T& out);

/// When spec is a live value holder of the kind: its value and 0; else 1.
template <class T>
[[nodiscard]] int GetValueIfSpecAtt(R<KXSpecificationBase> const& spec, T& out);
