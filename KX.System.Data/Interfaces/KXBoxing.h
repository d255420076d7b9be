#pragma once
// KXBoxing<T>: a plain value wrapped in a KXObject, so that it can travel as
// the R<KXObject> argument of events, threads and script calls. Every boxing
// has the class type "KXBoxingBase"; which T it holds is told by the address
// of the instantiation's tag (GetBoxingType). The receiver that takes the
// value out deletes the box.

#include "KXObject.h"
#include "KXString.h"
#include "KXType.h"

class KXBoxingBase : public KXObject {
  KX_DECLARE_TYPE()

 public:
  /// The identity of the instantiation: the address of its tag.
  virtual void const* GetBoxingType() const = 0;
};

template <class T>
class KXBoxing : public KXBoxingBase {
 public:
  explicit KXBoxing(T const& value) : _value(value) {}

  /// A new box holding a copy of the value; the receiver deletes it.
  static R<KXObject> Box(T const& value) { return R<KXObject>(new KXBoxing<T>(value)); }
  /// The value inside the referenced box (taken to be a KXBoxing<T>), or the
  /// default value when the reference reads null.
  static T const& Unbox(R<KXObject> const& ref) {
    KXObject* object = ref.GetObject();
    if (!object) {
      static T const defaultValue{};
      return defaultValue;
    }
    return static_cast<KXBoxing<T>*>(object)->_value;
  }
  /// The value when the object is a KXBoxing<T>; null otherwise.
  static T const* Check(R<KXObject> const& ref) {
    R<KXBoxingBase> box;
    box.SafeSet(ref);
    if (!box || box->GetBoxingType() != Tag()) return nullptr;
    return &static_cast<KXBoxing<T>*>(box.Get())->_value;
  }
  static void const* Tag() { return &_type; }
  void const* GetBoxingType() const override { return Tag(); }

  T _value;

 private:
  static inline KXString const _type{};
};
