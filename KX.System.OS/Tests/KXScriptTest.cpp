// The script registry: tables expanded along the class chain, lookups where
// the farthest ancestor wins, methods added and removed at run time without
// moving any record, and the checks of the invoker helpers.

#include "KXScript.h"

#include <gtest/gtest.h>

#include <cstring>

#include "KXError.h"
#include "KXTestErrors.h"

// A three-level chain with bound methods at the first two levels, and
// branches of it that the tests change at run time.
class ScriptBase : public KXObject {
  KX_DECLARE_TYPE()
};
class ScriptMiddle : public ScriptBase {
  KX_DECLARE_TYPE()
};
class ScriptLeaf : public ScriptMiddle {
  KX_DECLARE_TYPE()
};
class ScriptDynamic : public ScriptBase {
  KX_DECLARE_TYPE()
};
class ScriptDynamicChild : public ScriptDynamic {
  KX_DECLARE_TYPE()
};
class ScriptUnbound : public KXObject {
  KX_DECLARE_TYPE()
};
KX_DEFINE_TYPE(ScriptBase, KXObject)
KX_DEFINE_TYPE(ScriptMiddle, ScriptBase)
KX_DEFINE_TYPE(ScriptLeaf, ScriptMiddle)
KX_DEFINE_TYPE(ScriptDynamic, ScriptBase)
KX_DEFINE_TYPE(ScriptDynamicChild, ScriptDynamic)
KX_DEFINE_TYPE(ScriptUnbound, KXObject)

namespace {

int InvokeBase(R<KXObject> const&, KXString const&, KXTList<R<KXObject>> const&, KXTList<R<KXObject>>&) { return 0; }
int InvokeMiddle(R<KXObject> const&, KXString const&, KXTList<R<KXObject>> const&, KXTList<R<KXObject>>&) {
  return 0;
}
int InvokeDynamic(R<KXObject> const&, KXString const&, KXTList<R<KXObject>> const&, KXTList<R<KXObject>>&) {
  return 0;
}

int gFillCalls = 0;

KXScriptClass* NewTable(char16_t const* name) {
  auto* table = new KXScriptClass(KXString(name));
  KXScript::GetScriptTable().Set(table->name, KXPointer(table));
  return table;
}

// Fills the tables of the chain, then fails as a broken class would: what
// was filled stays, and the fill is never tried again.
int FillTestTables() {
  ++gFillCalls;
  KXScriptClass* root = NewTable(u"KXObject");
  root->Add(u"Hidden", &InvokeBase);
  KXScriptClass* base = NewTable(u"ScriptBase");
  base->Add(u"GetName", &InvokeBase).Out(u"oName", u"KXString");
  base->Add(u"SetActiveElement", &InvokeBase).In(u"iElement", u"KXObjectRef");
  KXScriptClass* middle = NewTable(u"ScriptMiddle");
  middle->Add(u"SetActiveElement", &InvokeMiddle).In(u"iElement", u"KXObjectRef");
  middle->Add(u"Move", &InvokeMiddle).In(u"iX", u"float").In(u"iY", u"float").Out(u"oDone", u"int");
  return 1;
}
int const kFillInstalled = KXScript::SetFillTable(&FillTestTables);

TEST(KXScriptTest, TablesExpandAlongTheChainAndTheFarthestAncestorWins) {
  KXError::GetLastError().Clear();
  KXScriptClass* leaf = KXScript::GetClass(ScriptLeaf::GetClassType());
  ASSERT_NE(leaf, nullptr);
  EXPECT_EQ(leaf->name, u"ScriptLeaf");
  // Own methods first (none here), then the parent's, then the grandparent's;
  // a name bound at two levels is listed twice; KXObject's entry is unused.
  char16_t const* expected[] = {u"SetActiveElement", u"Move", u"GetName", u"SetActiveElement"};
  ASSERT_EQ(leaf->methods.GetCount(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(leaf->methods[i]->name, expected[i]) << i;
  EXPECT_EQ(leaf->methods[0]->invoker, &InvokeMiddle);
  EXPECT_EQ(leaf->methods[3]->invoker, &InvokeBase);
  EXPECT_EQ(leaf->methods[1]->GetInputCount(), 2);
  ASSERT_EQ(leaf->methods[1]->arguments.GetCount(), 3);
  EXPECT_EQ(leaf->methods[1]->arguments[2].name, u"oDone");
  EXPECT_EQ(leaf->methods[1]->arguments[2].output, 1);

  KXScript::Method* active = KXScript::GetMethod(ScriptLeaf::GetClassType(), KXString(u"SetActiveElement"));
  ASSERT_NE(active, nullptr);
  EXPECT_EQ(active->invoker, &InvokeBase);
  EXPECT_EQ(active, leaf->methods[3]);
  EXPECT_EQ(KXScript::GetMethod(ScriptLeaf::GetClassType(), KXString(u"Move")), leaf->methods[1]);
  EXPECT_EQ(KXScript::GetMethod(ScriptLeaf::GetClassType(), KXString(u"Hidden")), nullptr);
  EXPECT_EQ(KXScript::GetMethod(ScriptLeaf::GetClassType(), KXString(u"NoSuchMethod")), nullptr);
  EXPECT_EQ(KXError::GetLastError().GetCount(), 0);

  // Made once per type; the failed fill is not tried again.
  EXPECT_EQ(KXScript::GetClass(ScriptLeaf::GetClassType()), leaf);
  EXPECT_EQ(KXScript::GetClass(ScriptMiddle::GetClassType())->methods.GetCount(), 4);
  EXPECT_EQ(KXScript::GetClass(ScriptBase::GetClassType())->methods.GetCount(), 2);
  KXScriptClass* unbound = KXScript::GetClass(ScriptUnbound::GetClassType());
  ASSERT_NE(unbound, nullptr);
  EXPECT_EQ(unbound->methods.GetCount(), 0);
  EXPECT_EQ(gFillCalls, 1);
}

TEST(KXScriptTest, DynamicMethodsComeAndGoWithoutMovingRecords) {
  KXType const& type = ScriptDynamic::GetClassType();
  KXScriptClass* table = KXScript::GetClass(type);
  ASSERT_EQ(table->methods.GetCount(), 2);
  KXScript::Method* inherited = table->methods[0];
  KXString const inheritedName = inherited->name;

  // A name bound by an ancestor is refused.
  KXScript::Method clash;
  clash.name = u"GetName";
  EXPECT_EQ(KXScript::RegisterMethod(type, clash), 1);
  KXError const& error = KXError::GetLastError();
  ASSERT_EQ(error.GetCount(), 1);
  EXPECT_STREQ(error[0].key, "RegisterMethod.AlreadyDefined");
  ASSERT_EQ(error[0].arguments.GetCount(), 2);
  EXPECT_EQ(error[0].arguments[0], u"ScriptDynamic");
  EXPECT_EQ(error[0].arguments[1], u"GetName");

  // Many additions grow the list; records already handed out stay put.
  KXTList<KXScript::Method*> added;
  for (int i = 0; i < 100; ++i) {
    KXScript::Method method;
    method.name = KXString(u"OnClick") + KXString::Format(i);
    method.invoker = &InvokeDynamic;
    method.In(u"iValue", u"int");
    ASSERT_EQ(KXScript::RegisterMethod(type, method), 0);
    KXScript::Method* found = KXScript::GetMethod(type, method.name);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->invoker, &InvokeDynamic);
    added.Add(found);
  }
  EXPECT_EQ(table->methods[0], inherited);
  EXPECT_EQ(inherited->name, inheritedName);

  // Removing one takes it out of the lookups; every other record, and the
  // removed one itself, stays readable where it was.
  KXScript::Method* removed = added[50];
  ASSERT_EQ(KXScript::UnregisterMethod(type, KXString(u"OnClick50")), 0);
  EXPECT_EQ(KXScript::GetMethod(type, KXString(u"OnClick50")), nullptr);
  EXPECT_EQ(removed->name, u"OnClick50");
  ASSERT_EQ(removed->arguments.GetCount(), 1);
  for (int i = 0; i < 100; ++i) {
    if (i == 50) continue;
    EXPECT_EQ(added[i]->name, KXString(u"OnClick") + KXString::Format(i));
    EXPECT_EQ(KXScript::GetMethod(type, added[i]->name), added[i]);
  }
  EXPECT_EQ(table->methods.GetCount(), 2 + 99);

  EXPECT_FAILS_WITH(KXScript::UnregisterMethod(type, KXString(u"OnClick50")), "UnregisterMethod.UnknownMethod");
  // Removing an inherited entry hides it from this type only.
  ASSERT_EQ(KXScript::UnregisterMethod(type, KXString(u"GetName")), 0);
  EXPECT_EQ(KXScript::GetMethod(type, KXString(u"GetName")), nullptr);
  EXPECT_NE(KXScript::GetMethod(ScriptBase::GetClassType(), KXString(u"GetName")), nullptr);

  // Neither the generated tables nor a subclass expanded later see changes.
  EXPECT_FALSE(KXScript::GetScriptTable().Contains(KXString(u"ScriptDynamic")));
  KXScriptClass* child = KXScript::GetClass(ScriptDynamicChild::GetClassType());
  EXPECT_EQ(child->methods.GetCount(), 2);
  EXPECT_EQ(KXScript::GetMethod(ScriptDynamicChild::GetClassType(), KXString(u"OnClick1")), nullptr);
}

TEST(KXScriptTest, ValueTypesAreThoseNotEndingInRef) {
  struct Case {
    char16_t const* type;
    int value;
  } const cases[] = {{u"KXObjectRef", 0}, {u"KXCatalogRef", 0},     {u"KXTList<KXObjectRef>", 1}, {u"int", 1},
                     {u"KXString", 1},    {u"scriptobject", 1},     {u"KXTList<double>", 1},      {u"", 1},
                     {u"Ref", 0},         {u"KXWUIWidgetRef", 0}};
  for (Case const& c : cases) {
    KXScript::Argument argument{KXString(c.type), KXString(c.type), 0};
    EXPECT_EQ(argument.IsValue(), c.value) << KXString::UTF8(argument.type).Get();
  }
}

TEST(KXScriptTest, InvokerHelpersCheckEveryKindBeforeUse) {
  ScriptLeaf leaf;
  ScriptUnbound other;
  KXTList<R<KXObject>> inputs;
  inputs.Add(KXBoxing<float>::Box(2.5f));
  inputs.Add(KXBoxing<int>::Box(7));
  inputs.Add(R<KXObject>(&leaf));
  inputs.Add(R<KXObject>(&other));
  inputs.Add(R<KXObject>());

  float const* f = nullptr;
  ASSERT_EQ(KXScript::GetInput(inputs, 0, u"float", f), 0);
  EXPECT_EQ(*f, 2.5f);

  auto check = [](int result, char const* key, char16_t const* first) {
    EXPECT_EQ(result, 1);
    KXError const& error = KXError::GetLastError();
    ASSERT_EQ(error.GetCount(), 1);
    EXPECT_STREQ(error[0].key, key);
    ASSERT_GE(error[0].arguments.GetCount(), 1);
    EXPECT_EQ(error[0].arguments[0], first) << KXString::UTF8(error[0].arguments[0]).Get();
  };
  // A box of another type, an object that is no box, a null, a short list.
  check(KXScript::GetInput(inputs, 1, u"float", f), "Invoke.BadArgument", u"2");
  check(KXScript::GetInput(inputs, 2, u"float", f), "Invoke.BadArgument", u"3");
  check(KXScript::GetInput(inputs, 4, u"float", f), "Invoke.BadArgument", u"5");
  check(KXScript::GetInput(inputs, 5, u"float", f), "Invoke.MissingArgument", u"6");
  KXString const* text = nullptr;
  check(KXScript::GetInput(inputs, 0, u"KXString", text), "Invoke.BadArgument", u"1");
  EXPECT_EQ(KXError::GetLastError()[0].arguments[1], u"KXString");

  // References: a derived object passes, a null passes as null, an object of
  // another class or a box fails.
  R<ScriptMiddle> middle;
  ASSERT_EQ(KXScript::GetInputRef(inputs, 2, middle), 0);
  EXPECT_EQ(middle.Get(), &leaf);
  ASSERT_EQ(KXScript::GetInputRef(inputs, 4, middle), 0);
  EXPECT_EQ(middle.Get(), nullptr);
  check(KXScript::GetInputRef(inputs, 3, middle), "Invoke.BadArgument", u"4");
  EXPECT_EQ(KXError::GetLastError()[0].arguments[1], u"ScriptMiddle");
  check(KXScript::GetInputRef(inputs, 0, middle), "Invoke.BadArgument", u"1");
  check(KXScript::GetInputRef(inputs, 9, middle), "Invoke.MissingArgument", u"10");

  // Targets: the class or a subclass; anything else, or a deleted object, fails.
  ScriptMiddle* target = nullptr;
  ASSERT_EQ(KXScript::GetTarget(R<KXObject>(&leaf), KXString(u"Move"), target), 0);
  EXPECT_EQ(target, &leaf);
  check(KXScript::GetTarget(R<KXObject>(&other), KXString(u"Move"), target), "Invoke.BadTarget", u"Move");
  EXPECT_EQ(target, nullptr);
  R<KXObject> gone(new ScriptLeaf);
  delete gone.GetObject();
  check(KXScript::GetTarget(gone, KXString(u"Move"), target), "Invoke.BadTarget", u"Move");

  delete inputs[0].GetObject();
  delete inputs[1].GetObject();
}

}  // namespace
