#pragma once
// The invoker of a bound member function, made from the member itself:
// KXScriptInvoke<&C::Method> checks the target is a C, unboxes the inputs in
// order, calls the member and boxes its outputs in order. A parameter taken
// by value or by const reference is an input; one taken by non-const
// reference is an output, which starts from its type's empty value. The
// member's int result is the invoker's; a void member answers 0.

#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

#include "KXBoxing.h"
#include "KXScript.h"
#include "KXString.h"
#include "KXTList.h"

namespace KXScriptMarshal {

typedef KXTList<R<KXObject>> Values;

/// The name of a boxed input's type, for "Invoke.BadArgument".
template <class T>
char16_t const* TypeName();
template <>
inline char16_t const* TypeName<KXString>() {
  return u"KXString";
}
template <>
inline char16_t const* TypeName<float>() {
  return u"float";
}

/// An input: a boxed value, read through KXScript::GetInput.
template <class T>
struct Input {
  T const* value = nullptr;
  [[nodiscard]] int Read(Values const& inputs, KXInteger& index) {
    return KXScript::GetInput(inputs, index++, TypeName<T>(), value);
  }
  T const& Get() const { return *value; }
  void Box(Values&) const {}
};

/// An input that is a reference to a program object (null passed on).
template <class C>
struct Input<R<C>> {
  R<C> value;
  [[nodiscard]] int Read(Values const& inputs, KXInteger& index) {
    return KXScript::GetInputRef(inputs, index++, value);
  }
  R<C> const& Get() const { return value; }
  void Box(Values&) const {}
};

/// An output: a value boxed as a copy, or a program object passed as a
/// reference.
template <class T>
struct Output {
  T value{};
  [[nodiscard]] int Read(Values const&, KXInteger&) { return 0; }
  T& Get() { return value; }
  void Box(Values& outputs) const { outputs.Add(KXBoxing<T>::Box(value)); }
};
template <class C>
struct Output<R<C>> {
  R<C> value;
  [[nodiscard]] int Read(Values const&, KXInteger&) { return 0; }
  R<C>& Get() { return value; }
  void Box(Values& outputs) const { outputs.Add(R<KXObject>(value.Get())); }
};

/// The slot of one parameter: an output for a non-const reference, else an
/// input.
template <class Parameter>
using Slot =
    std::conditional_t<std::is_lvalue_reference_v<Parameter> && !std::is_const_v<std::remove_reference_t<Parameter>>,
                       Output<std::remove_reference_t<Parameter>>, Input<std::remove_cvref_t<Parameter>>>;

template <class Member>
struct Traits;
template <class C, class Result, class... Parameters>
struct Traits<Result (C::*)(Parameters...)> {
  typedef C Class;
  typedef std::tuple<Slot<Parameters>...> Slots;
};
template <class C, class Result, class... Parameters>
struct Traits<Result (C::*)(Parameters...) const> : Traits<Result (C::*)(Parameters...)> {};

template <auto Member, class C, class... S>
int Call(C& object, S&... slots) {
  if constexpr (std::is_void_v<decltype((object.*Member)(slots.Get()...))>) {
    (object.*Member)(slots.Get()...);
    return 0;
  } else {
    return (object.*Member)(slots.Get()...);
  }
}

}  // namespace KXScriptMarshal

/// A KXScript::Invoker for the member function.
template <auto Member>
int KXScriptInvoke(R<KXObject> const& target, KXString const& name, KXTList<R<KXObject>> const& inputs,
                   KXTList<R<KXObject>>& outputs) {
  typedef KXScriptMarshal::Traits<decltype(Member)> Traits;
  typename Traits::Class* object;
  if (KXScript::GetTarget(target, name, object)) return 1;
  typename Traits::Slots slots;
  KXInteger index = 0;
  bool const unboxed = std::apply([&](auto&... slot) { return (... && (slot.Read(inputs, index) == 0)); }, slots);
  if (!unboxed) return 1;
  if (std::apply([&](auto&... slot) { return KXScriptMarshal::Call<Member>(*object, slot...); }, slots)) return 1;
  std::apply([&](auto const&... slot) { (slot.Box(outputs), ...); }, slots);
  return 0;
}
