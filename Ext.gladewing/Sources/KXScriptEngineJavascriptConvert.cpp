// Values between scripts and program code: script values to boxed program
// values by declared type name (arguments, completion values), method
// results to script values by the declared type of their output, and globals
// by the kind of their box.

#include <cfloat>
#include <cmath>
#include <limits>

#include "GWEngine.h"
#include "KXError.h"
#include "KXScriptEngineJavascript.h"
#include "KXScriptEngineJavascriptContext.h"

namespace {

char const kSource[] = "Ext.gladewing/Sources/KXScriptEngineJavascriptContext";
char const kEngineSource[] = "Ext.gladewing/Sources/KXScriptEngineJavascript";

enum class Kind {
  kString,
  kStringList,
  kFloatList,
  kDoubleList,
  kIntList,
  kInt,
  kDouble,
  kFloat,
  kObjectList,
  kScriptObject,
  kReference,  // any other name: "...Ref" (and list types without a rule)
};

// By a dictionary: type names keep their hash, so a call's lookups cost a
// comparison each.
Kind KindOf(KXString const& type) {
  static KXTDictionary<KXString, Kind> const* const kinds = [] {
    auto* made = new KXTDictionary<KXString, Kind>;
    made->Set(KXString(u"KXString"), Kind::kString);
    made->Set(KXString(u"KXTList<KXString>"), Kind::kStringList);
    made->Set(KXString(u"KXTList<float>"), Kind::kFloatList);
    made->Set(KXString(u"KXTList<double>"), Kind::kDoubleList);
    made->Set(KXString(u"KXTList<int>"), Kind::kIntList);
    made->Set(KXString(u"int"), Kind::kInt);
    made->Set(KXString(u"double"), Kind::kDouble);
    made->Set(KXString(u"float"), Kind::kFloat);
    made->Set(KXString(u"KXTList<KXObjectRef>"), Kind::kObjectList);
    made->Set(KXString(u"scriptobject"), Kind::kScriptObject);
    return made;
  }();
  int found;
  Kind const* kind = kinds->Get(type, found);
  return found ? *kind : Kind::kReference;
}

// A double narrowed to single precision as IEEE rounding does it: beyond the
// float range it becomes an infinity (a plain conversion is undefined there).
float NarrowToFloat(double value) {
  // Halfway between FLT_MAX and 2^128: from there on, rounding gives infinity.
  constexpr double kOverflow = 340282356779733661637539395458142568448.0;
  if (value >= kOverflow) return std::numeric_limits<float>::infinity();
  if (value <= -kOverflow) return -std::numeric_limits<float>::infinity();
  if (value > FLT_MAX) return FLT_MAX;
  if (value < -FLT_MAX) return -FLT_MAX;
  return static_cast<float>(value);
}

int InvalidType(JSContext* cx, KXString const& type) {
  JS_ClearPendingException(cx);
  KXError::SetNonSystemError(kSource, __LINE__, "GWScriptContext.ConvertJStoKX.InvalidType") << type;
  return 1;
}

bool ToText(JSContext* cx, JS::HandleValue value, KXString& text) {
  JSString* string = JS::ToString(cx, value);
  return string && GW::ToKXString(cx, string, text);
}

// Reads a list: the value must be an object, not null, with a readable
// length; each element (undefined where absent) goes to `add`, which answers
// false to refuse it.
template <class Add>
bool ReadList(JSContext* cx, JS::HandleValue value, Add add) {
  if (!value.isObject()) return false;
  JS::RootedObject list(cx, &value.toObject());
  uint32_t length = 0;
  if (!JS::GetArrayLength(cx, list, &length)) return false;
  JS::RootedValue element(cx);
  for (uint32_t i = 0; i < length; ++i) {
    if (!JS_GetElement(cx, list, i, &element) || !add(element)) return false;
  }
  return true;
}

template <class T, class Convert>
bool ReadNumberList(JSContext* cx, JS::HandleValue value, R<KXObject>& out, Convert convert) {
  KXTList<T> items;
  if (!ReadList(cx, value, [&](JS::HandleValue element) {
        T item;
        if (!convert(element, item)) return false;
        items.Add(item);
        return true;
      }))
    return false;
  out = KXBoxing<KXTList<T>>::Box(items);
  return true;
}

// The value of a box of the declared kind, or of the missing result (null
// reference): the kind's empty value. Null when the box is of another kind.
template <class T>
T const* ResultValue(R<KXObject> const& value) {
  static T const empty{};
  return value ? KXBoxing<T>::Check(value) : &empty;
}

template <class T>
bool NewNumberArray(JSContext* cx, KXTList<T> const& items, JS::MutableHandleValue out) {
  JS::RootedObject array(cx, JS::NewArrayObject(cx, static_cast<size_t>(items.GetCount())));
  if (!array) return false;
  for (KXInteger i = 0; i < items.GetCount(); ++i) {
    if (!JS_SetElement(cx, array, static_cast<uint32_t>(i), static_cast<double>(items[i]))) return false;
  }
  out.setObject(*array);
  return true;
}

bool NewStringArray(JSContext* cx, KXTList<KXString> const& items, unsigned attributes, JS::MutableHandleValue out) {
  JS::RootedObject array(cx, JS::NewArrayObject(cx, static_cast<size_t>(items.GetCount())));
  if (!array) return false;
  for (KXInteger i = 0; i < items.GetCount(); ++i) {
    JS::RootedString string(cx, GW::NewString(cx, items[i]));
    if (!string || !JS_DefineElement(cx, array, static_cast<uint32_t>(i), string, attributes)) return false;
  }
  out.setObject(*array);
  return true;
}

bool NewString(JSContext* cx, KXString const& text, JS::MutableHandleValue out) {
  JSString* string = GW::NewString(cx, text);
  if (!string) return false;
  out.setString(string);
  return true;
}

// An object held by program code, brought into the current compartment.
bool ScriptObjectValue(JSContext* cx, JSObject* object, JS::MutableHandleValue out) {
  out.setObjectOrNull(object);
  return JS_WrapValue(cx, out);
}

}  // namespace

// Text helpers.

bool GW::ToKXString(JSContext* cx, JSString* string, KXString& out) {
  size_t const length = JS_GetStringLength(string);
  if (length > static_cast<size_t>(std::numeric_limits<KXInteger>::max() - 1)) return false;
  KXString text;
  if (length) {
    char16_t* units = text.Write(static_cast<KXInteger>(length));
    if (!JS_CopyStringChars(cx, mozilla::Range<char16_t>(units, length), string)) return false;
  }
  out = text;
  return true;
}

JSString* GW::NewString(JSContext* cx, KXString const& text) {
  return JS_NewUCStringCopyN(cx, text.Get(), static_cast<size_t>(text.Length()));
}

std::string GW::ShortUTF8(KXString const& text) {
  char bytes[1024];
  text.ConvertCP(bytes, sizeof bytes, KXCP_UTF8);
  return bytes;
}

bool GW::ToId(JSContext* cx, KXString const& text, JS::MutableHandleId id) {
  JS::RootedString atom(cx, JS_AtomizeUCStringN(cx, text.Get(), static_cast<size_t>(text.Length())));
  return atom && JS_StringToId(cx, atom, id);
}

void GW::DeleteValueBoxes(KXScript::Method const& method, KXTList<R<KXObject>>& boxes, bool results) {
  KXInteger k = 0;
  for (KXScript::Argument const& argument : method.arguments) {
    if ((argument.output != 0) != results) continue;
    if (k < boxes.GetCount() && argument.IsValue()) delete boxes[k].GetObject();
    ++k;
  }
}

// Script to program.

int GWScriptContext::ConvertJStoKX(JS::HandleValue value, KXString const& type, R<KXObject>& out) {
  JSContext* cx = GetJSContext();
  if (!cx) return InvalidType(cx, type);
  GWFinalizeHold hold;
  auto toNumber = [cx](JS::HandleValue v, double& d) { return JS::ToNumber(cx, v, &d); };
  bool ok = false;
  R<KXObject> made;
  switch (KindOf(type)) {
    case Kind::kString: {
      KXString text;
      ok = ToText(cx, value, text);
      if (ok) made = KXBoxing<KXString>::Box(text);
      break;
    }
    case Kind::kStringList: {
      KXTList<KXString> items;
      ok = ReadList(cx, value, [&](JS::HandleValue element) {
        KXString text;
        if (!ToText(cx, element, text)) return false;
        items.Add(text);
        return true;
      });
      if (ok) made = KXBoxing<KXTList<KXString>>::Box(items);
      break;
    }
    case Kind::kFloatList:
      ok = ReadNumberList<float>(cx, value, made, [&](JS::HandleValue v, float& f) {
        double d;
        if (!toNumber(v, d)) return false;
        f = NarrowToFloat(d);
        return true;
      });
      break;
    case Kind::kDoubleList:
      ok = ReadNumberList<double>(cx, value, made, toNumber);
      break;
    case Kind::kIntList:
      // ToInt32: truncation toward zero within the int range, modulo 2^32
      // beyond it (a plain conversion would be undefined there).
      ok = ReadNumberList<int>(cx, value, made, [cx](JS::HandleValue v, int& i) { return JS::ToInt32(cx, v, &i); });
      break;
    case Kind::kInt: {
      int32_t i;
      ok = JS::ToInt32(cx, value, &i);
      if (ok) made = KXBoxing<int>::Box(i);
      break;
    }
    case Kind::kDouble: {
      double d;
      ok = toNumber(value, d);
      if (ok) made = KXBoxing<double>::Box(d);
      break;
    }
    case Kind::kFloat: {
      double d;
      ok = toNumber(value, d);
      if (ok) made = KXBoxing<float>::Box(NarrowToFloat(d));
      break;
    }
    case Kind::kObjectList: {
      KXTList<R<KXObject>> items;
      // Null refuses the list; objects that are not wrappers of this
      // context, and values that are not objects, become null entries.
      ok = ReadList(cx, value, [&](JS::HandleValue element) {
        if (element.isNull()) return false;
        items.Add(element.isObject() ? GetObject(&element.toObject()) : R<KXObject>());
        return true;
      });
      if (ok) made = KXBoxing<KXTList<R<KXObject>>>::Box(items);
      break;
    }
    case Kind::kScriptObject:
      ok = value.isNullOrUndefined() || value.isObject();
      if (ok && value.isObject()) made = KXBoxing<JSObject*>::Box(&value.toObject());
      break;
    case Kind::kReference:
      if (value.isNullOrUndefined()) {
        out = nullptr;
        return 0;
      }
      // Only a wrapper of this context; the caller names the type.
      if (!value.isObject() || !_GetBinding(&value.toObject()) ||
          _GetBinding(&value.toObject())->context.Get() != this)
        return 1;
      out = GetObject(&value.toObject());
      return 0;
  }
  if (!ok) return InvalidType(cx, type);
  out = made;
  return 0;
}

// Program to script.

int GWScriptContext::ConvertKXtoJS(KXString const& type, R<KXObject> const& value, JS::MutableHandleValue out) {
  JSContext* cx = GetJSContext();
  out.setUndefined();
  if (!cx) return 1;
  GWFinalizeHold hold;
  bool ok = false;
  switch (KindOf(type)) {
    case Kind::kString:
      if (KXString const* text = ResultValue<KXString>(value)) ok = NewString(cx, *text, out);
      break;
    case Kind::kStringList:
      if (auto const* items = ResultValue<KXTList<KXString>>(value)) ok = NewStringArray(cx, *items, 0, out);
      break;
    case Kind::kInt:
      if (int const* i = ResultValue<int>(value)) {
        out.setInt32(*i);
        ok = true;
      }
      break;
    case Kind::kDouble:
      if (double const* d = ResultValue<double>(value)) {
        out.set(JS::NumberValue(*d));
        ok = true;
      }
      break;
    case Kind::kFloat:
      if (float const* f = ResultValue<float>(value)) {
        out.set(JS::NumberValue(static_cast<double>(*f)));
        ok = true;
      }
      break;
    case Kind::kIntList:
      if (auto const* items = ResultValue<KXTList<int>>(value)) ok = NewNumberArray(cx, *items, out);
      break;
    case Kind::kDoubleList:
      if (auto const* items = ResultValue<KXTList<double>>(value)) ok = NewNumberArray(cx, *items, out);
      break;
    case Kind::kFloatList:
      if (auto const* items = ResultValue<KXTList<float>>(value)) ok = NewNumberArray(cx, *items, out);
      break;
    case Kind::kScriptObject:
      if (!value) {
        out.setNull();
        ok = true;
      } else if (JSObject* const* object = KXBoxing<JSObject*>::Check(value)) {
        ok = ScriptObjectValue(cx, *object, out);
      }
      break;
    case Kind::kObjectList:
      if (auto const* items = ResultValue<KXTList<R<KXObject>>>(value)) {
        JS::RootedObject array(cx, JS::NewArrayObject(cx, 0));
        ok = array != nullptr;
        // A wrapper that cannot be made ends the filling; the call succeeds.
        JS::RootedObject wrapper(cx);
        for (KXInteger i = 0; ok && i < items->GetCount(); ++i) {
          if (RegisterObject((*items)[i], &wrapper)) break;
          ok = JS_SetElement(cx, array, static_cast<uint32_t>(i), wrapper);
        }
        if (ok) out.setObject(*array);
      }
      break;
    case Kind::kReference: {
      static KXString const kRef(u"Ref");
      if (!type.EndWith(kRef)) break;  // a list without a rule
      JS::RootedObject wrapper(cx);
      // A wrapper that cannot be made leaves undefined, with its reason.
      if (RegisterObject(value, &wrapper) == 0) out.setObjectOrNull(wrapper);
      return 0;
    }
  }
  if (ok) return 0;
  JS_ClearPendingException(cx);
  out.setUndefined();
  return 1;
}

int GWScriptContext::ConvertGlobal(R<KXObject> const& value, JS::MutableHandleValue out) {
  JSContext* cx = GetJSContext();
  R<KXBoxingBase> box;
  box.SafeSet(value);
  if (!box) {
    JS::RootedObject wrapper(cx);
    if (RegisterObject(value, &wrapper)) return 1;
    out.setObjectOrNull(wrapper);
    return 0;
  }
  void const* kind = box->GetBoxingType();
  bool ok = false;
  if (kind == KXBoxing<KXString>::Tag()) {
    ok = NewString(cx, KXBoxing<KXString>::Unbox(value), out);
  } else if (kind == KXBoxing<int>::Tag()) {
    out.setInt32(KXBoxing<int>::Unbox(value));
    ok = true;
  } else if (kind == KXBoxing<float>::Tag()) {
    out.set(JS::NumberValue(static_cast<double>(KXBoxing<float>::Unbox(value))));
    ok = true;
  } else if (kind == KXBoxing<double>::Tag()) {
    out.set(JS::NumberValue(KXBoxing<double>::Unbox(value)));
    ok = true;
  } else if (kind == KXBoxing<KXTList<KXString>>::Tag()) {
    ok = NewStringArray(cx, KXBoxing<KXTList<KXString>>::Unbox(value), JSPROP_ENUMERATE | JSPROP_PERMANENT, out);
  } else if (kind == KXBoxing<JSObject*>::Tag()) {
    ok = ScriptObjectValue(cx, KXBoxing<JSObject*>::Unbox(value), out);
  } else {
    KXError::SetNonSystemError(kEngineSource, __LINE__, "KXScriptEngineJavascript.Execute.Boxing.Invalid")
        << value->GetType().GetName();
    return 1;
  }
  if (ok) return 0;
  (void)GWScript::_ReportPendingException(cx, _privateData);
  return 1;
}

// The box of script objects.

char const KXBoxing<JSObject*>::_type = 0;

KXBoxing<JSObject*>::KXBoxing(JSObject* object) : _root(nullptr) {
  if (JSContext* cx = KXScriptEngineJavascript::_GetRuntime()) _root = new JS::PersistentRooted<JSObject*>(cx, object);
}

KXBoxing<JSObject*>::~KXBoxing() { delete _root; }

R<KXObject> KXBoxing<JSObject*>::Box(JSObject* object) { return R<KXObject>(new KXBoxing<JSObject*>(object)); }

JSObject* KXBoxing<JSObject*>::Unbox(R<KXObject> const& ref) {
  auto* box = static_cast<KXBoxing<JSObject*>*>(ref.GetObject());
  return box && box->_root ? box->_root->get() : nullptr;
}

JSObject* const* KXBoxing<JSObject*>::Check(R<KXObject> const& ref) {
  R<KXBoxingBase> box;
  box.SafeSet(ref);
  if (!box || box->GetBoxingType() != Tag()) return nullptr;
  static JSObject* const none = nullptr;
  auto* self = static_cast<KXBoxing<JSObject*>*>(box.Get());
  return self->_root ? self->_root->address() : &none;
}
