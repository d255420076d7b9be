// The generated script interface: the tables of the bound classes are found
// from an executable through the registry, calls through the invokers reach
// the member functions with boxed values, and every invoker refuses a wrong
// target, missing inputs and inputs of the wrong kind without touching them.

#include "KXScriptInterface.h"

#include <gtest/gtest.h>

#include <initializer_list>

#include "KX3DCamera.h"
#include "KXError.h"
#include "KXPoint3Script.h"
#include "KXTestErrors.h"
#include "KXTransform3Script.h"
#include "KXXmlDomScript.h"

namespace {

typedef KXTList<R<KXObject>> Values;

// Calls a bound method by name, as an engine does, and deletes the boxed
// inputs afterwards.
int Call(KXObject* target, char16_t const* method, std::initializer_list<R<KXObject>> values, Values& outputs) {
  Values inputs;
  for (R<KXObject> const& value : values) inputs.Add(value);
  KXScript::Method* m = KXScript::GetMethod(target->GetType(), KXString(method));
  EXPECT_NE(m, nullptr) << KXString::UTF8(KXString(method)).Get();
  if (!m) return -1;
  int result = m->invoker(R<KXObject>(target), m->name, inputs, outputs);
  KXInteger input = 0;
  for (KXScript::Argument const& argument : m->arguments) {
    if (argument.output) continue;
    if (argument.IsValue() && input < inputs.GetCount()) delete inputs[input].GetObject();
    ++input;
  }
  return result;
}

float TakeFloat(Values& outputs, KXInteger i) {
  float const* value = KXBoxing<float>::Check(outputs[i]);
  EXPECT_NE(value, nullptr);
  float copy = value ? *value : -1;
  delete outputs[i].GetObject();
  return copy;
}

KXString TakeString(Values& outputs, KXInteger i) {
  KXString const* value = KXBoxing<KXString>::Check(outputs[i]);
  EXPECT_NE(value, nullptr);
  KXString copy = value ? *value : KXString(u"?");
  delete outputs[i].GetObject();
  return copy;
}

TEST(KXScriptInterfaceTest, TheBoundClassesAreFoundWithTheirMethodsInOrder) {
  struct Case {
    KXType const& type;
    char16_t const* methods[12];
  } const cases[] = {
      {KXPoint3Script::GetClassType(), {u"Finalize", u"GetX", u"GetY", u"GetZ", u"SetX", u"SetY", u"SetZ", u"Set"}},
      {KXTransform3Script::GetClassType(),
       {u"Finalize", u"GetTranslation", u"GetRotationX", u"GetRotationY", u"GetRotationZ", u"Cross", u"CrossPoint"}},
      {KXXmlDomScript::GetClassType(),
       {u"GetTag", u"SetTag", u"GetText", u"SetText", u"GetAttribute", u"SetAttribute", u"GetChildren",
        u"GetChildAttr", u"SetChildAttr", u"AddXmlDom", u"Finalize"}},
      {KX3DCamera::GetClassType(), {u"GetEye"}},
  };
  for (Case const& c : cases) {
    KXScriptClass* table = KXScript::GetClass(c.type);
    KXInteger count = 0;
    while (c.methods[count]) ++count;
    ASSERT_EQ(table->methods.GetCount(), count);
    for (KXInteger i = 0; i < count; ++i) EXPECT_EQ(table->methods[i]->name, c.methods[i]);
  }
  KXScript::Method* crossPoint = KXScript::GetMethod(KXTransform3Script::GetClassType(), KXString(u"CrossPoint"));
  ASSERT_NE(crossPoint, nullptr);
  ASSERT_EQ(crossPoint->arguments.GetCount(), 2);
  EXPECT_EQ(crossPoint->arguments[0].name, u"iPoint");
  EXPECT_EQ(crossPoint->arguments[0].type, u"KXPoint3ScriptRef");
  EXPECT_EQ(crossPoint->arguments[0].IsValue(), 0);
  EXPECT_EQ(crossPoint->arguments[1].output, 1);
  EXPECT_EQ(crossPoint->GetInputCount(), 1);
  KXScript::Method* children = KXScript::GetMethod(KXXmlDomScript::GetClassType(), KXString(u"GetChildren"));
  ASSERT_NE(children, nullptr);
  EXPECT_EQ(children->arguments[0].type, u"KXTList<KXObjectRef>");
  KXScript::Method* eye = KXScript::GetMethod(KX3DCamera::GetClassType(), KXString(u"GetEye"));
  ASSERT_NE(eye, nullptr);
  ASSERT_EQ(eye->arguments.GetCount(), 1);
  EXPECT_EQ(eye->arguments[0].name, u"oEye");
  EXPECT_EQ(eye->arguments[0].type, u"KXPoint3ScriptRef");
  EXPECT_EQ(eye->arguments[0].output, 1);
}

TEST(KXScriptInterfaceTest, CameraGivesANewPointOfItsEye) {
  KX3DCamera camera;
  camera.viewpoint.eye = KXPoint3(1, 2, 3);
  Values out;
  ASSERT_EQ(Call(&camera, u"GetEye", {}, out), 0);
  ASSERT_EQ(out.GetCount(), 1);
  R<KXPoint3Script> eye;
  eye.SafeSet(out[0]);
  ASSERT_NE(eye.Get(), nullptr);
  EXPECT_EQ(eye->y, 2);
  delete eye.Get();
}

TEST(KXScriptInterfaceTest, PointsAndTransformsWorkThroughTheInvokers) {
  auto* point = new KXPoint3Script;
  R<KXObject> pointRef(point);
  Values out;
  ASSERT_EQ(Call(point, u"Set", {KXBoxing<float>::Box(1), KXBoxing<float>::Box(2), KXBoxing<float>::Box(3)}, out),
            0);
  ASSERT_EQ(Call(point, u"SetY", {KXBoxing<float>::Box(5)}, out), 0);
  ASSERT_EQ(Call(point, u"GetX", {}, out), 0);
  ASSERT_EQ(Call(point, u"GetY", {}, out), 0);
  ASSERT_EQ(Call(point, u"GetZ", {}, out), 0);
  ASSERT_EQ(out.GetCount(), 3);
  EXPECT_EQ(TakeFloat(out, 0), 1.0f);
  EXPECT_EQ(TakeFloat(out, 1), 5.0f);
  EXPECT_EQ(TakeFloat(out, 2), 3.0f);
  out.RemoveAll();

  auto* transform = new KXTransform3Script;
  R<KXObject> transformRef(transform);
  ASSERT_EQ(Call(transform, u"GetTranslation", {KXBoxing<float>::Box(10), KXBoxing<float>::Box(20),
                                                KXBoxing<float>::Box(30)},
                 out),
            0);
  ASSERT_EQ(Call(transform, u"CrossPoint", {pointRef}, out), 0);
  ASSERT_EQ(out.GetCount(), 1);
  R<KXPoint3Script> moved;
  moved.SafeSet(out[0]);
  ASSERT_NE(moved.Get(), nullptr);
  EXPECT_EQ(moved->x, 11.0f);
  EXPECT_EQ(moved->y, 25.0f);
  EXPECT_EQ(moved->z, 33.0f);
  out.RemoveAll();

  // The member's own error comes back as it is.
  EXPECT_FAILS_WITH(Call(transform, u"CrossPoint", {R<KXObject>()}, out), "iTransfo.iPointNULL");
  EXPECT_EQ(out.GetCount(), 0);
  ASSERT_EQ(Call(transform, u"Cross", {transformRef}, out), 0);

  // Finalize deletes the object the script held.
  ASSERT_EQ(Call(moved.Get(), u"Finalize", {}, out), 0);
  EXPECT_EQ(moved.Get(), nullptr);
  ASSERT_EQ(Call(transform, u"Finalize", {}, out), 0);
  EXPECT_EQ(transformRef.GetObject(), nullptr);
  delete point;
}

TEST(KXScriptInterfaceTest, XmlTreesWorkThroughTheInvokers) {
  auto* root = new KXXmlDomScript;
  R<KXObject> rootRef(root);
  Values out;
  ASSERT_EQ(Call(root, u"SetTag", {KXBoxing<KXString>::Box(KXString(u"room"))}, out), 0);
  ASSERT_EQ(Call(root, u"SetAttribute",
                 {KXBoxing<KXString>::Box(KXString(u"id")), KXBoxing<KXString>::Box(KXString(u"r1"))}, out),
            0);
  ASSERT_EQ(Call(root, u"SetChildAttr",
                 {KXBoxing<KXString>::Box(KXString(u"width")), KXBoxing<KXString>::Box(KXString(u"3200"))}, out),
            0);
  ASSERT_EQ(Call(root, u"AddXmlDom", {}, out), 0);
  ASSERT_EQ(out.GetCount(), 1);
  R<KXXmlDomScript> child;
  child.SafeSet(out[0]);
  ASSERT_NE(child.Get(), nullptr);
  out.RemoveAll();

  ASSERT_EQ(Call(root, u"GetTag", {}, out), 0);
  ASSERT_EQ(Call(root, u"GetAttribute", {KXBoxing<KXString>::Box(KXString(u"id"))}, out), 0);
  ASSERT_EQ(Call(root, u"GetAttribute", {KXBoxing<KXString>::Box(KXString(u"none"))}, out), 0);
  ASSERT_EQ(Call(root, u"GetChildAttr", {KXBoxing<KXString>::Box(KXString(u"width"))}, out), 0);
  ASSERT_EQ(out.GetCount(), 4);
  EXPECT_EQ(TakeString(out, 0), u"room");
  EXPECT_EQ(TakeString(out, 1), u"r1");
  EXPECT_TRUE(TakeString(out, 2).IsEmpty());
  EXPECT_EQ(TakeString(out, 3), u"3200");
  out.RemoveAll();

  ASSERT_EQ(Call(root, u"GetChildren", {}, out), 0);
  ASSERT_EQ(out.GetCount(), 1);
  KXTList<R<KXObject>> const* list = KXBoxing<KXTList<R<KXObject>>>::Check(out[0]);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetCount(), 2);
  EXPECT_EQ((*list)[1].GetObject(), child.Get());
  delete out[0].GetObject();
  out.RemoveAll();

  // A node inside a tree outlives the script's handle; the root does not.
  ASSERT_EQ(Call(child.Get(), u"Finalize", {}, out), 0);
  EXPECT_NE(child.Get(), nullptr);
  ASSERT_EQ(Call(root, u"Finalize", {}, out), 0);
  EXPECT_EQ(rootRef.GetObject(), nullptr);
  EXPECT_EQ(child.Get(), nullptr);
}

TEST(KXScriptInterfaceTest, EveryInvokerRefusesWrongTargetsAndInputs) {
  KXPoint3Script point;
  KXTransform3Script transform;
  KXXmlDomScript dom;
  KX3DCamera camera;
  KXObject* const targets[] = {&point, &transform, &dom, &camera};
  KXObject plain;

  for (KXObject* target : targets) {
    KXScriptClass* table = KXScript::GetClass(target->GetType());
    for (KXScript::Method const* method : table->methods) {
      SCOPED_TRACE(KXString::UTF8(method->name).Get());
      Values out;
      // Another class as target: nothing runs (Finalize would delete it).
      KXObject* wrong = target == &point ? static_cast<KXObject*>(&dom) : static_cast<KXObject*>(&point);
      EXPECT_FAILS_WITH(method->invoker(R<KXObject>(wrong), method->name, Values(), out), "Invoke.BadTarget");
      EXPECT_EQ(method->invoker(R<KXObject>(), method->name, Values(), out), 1);
      EXPECT_EQ(out.GetCount(), 0);
      if (method->GetInputCount() == 0) continue;

      EXPECT_FAILS_WITH(method->invoker(R<KXObject>(target), method->name, Values(), out), "Invoke.MissingArgument");

      // Every input of the wrong kind: an int box for a value, a plain
      // object for a reference.
      Values bad;
      for (KXScript::Argument const& argument : method->arguments) {
        if (argument.output) continue;
        bad.Add(argument.IsValue() ? KXBoxing<int>::Box(1) : R<KXObject>(&plain));
      }
      EXPECT_FAILS_WITH(method->invoker(R<KXObject>(target), method->name, bad, out), "Invoke.BadArgument");
      EXPECT_EQ(out.GetCount(), 0);
      for (R<KXObject> const& value : bad)
        if (value.GetObject() != &plain) delete value.GetObject();
    }
  }
  EXPECT_EQ(point.x, 0.0f);
  EXPECT_TRUE(dom.tag.IsEmpty());
}

}  // namespace
