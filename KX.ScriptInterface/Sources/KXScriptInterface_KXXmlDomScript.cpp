// Script interface of KXXmlDomScript.

#include "KXScriptInterface.h"
#include "KXXmlDomScript.h"

typedef KXTList<R<KXObject>> KXScriptValues;

int KXScriptInvoker_KXXmlDomScript_GetTag(R<KXObject> const& target, KXString const& name, KXScriptValues const&,
                                          KXScriptValues& outputs) {
  KXXmlDomScript* object;
  if (KXScript::GetTarget(target, name, object)) return 1;
  KXString oTag;
  if (object->GetTag(oTag)) return 1;
  outputs.Add(KXBoxing<KXString>::Box(oTag));
  return 0;
}

int KXScriptInvoker_KXXmlDomScript_SetTag(R<KXObject> const& target, KXString const& name,
                                          KXScriptValues const& inputs, KXScriptValues&) {
  KXXmlDomScript* object;
  if (KXScript::GetTarget(target, name, object)) return 1;
  KXString const* iTag;
  if (KXScript::GetInput(inputs, 0, u"KXString", iTag)) return 1;
  return object->SetTag(*iTag);
}

int KXScriptInvoker_KXXmlDomScript_GetText(R<KXObject> const& target, KXString const& name, KXScriptValues const&,
                                           KXScriptValues& outputs) {
  KXXmlDomScript* object;
  if (KXScript::GetTarget(target, name, object)) return 1;
  KXString oFirstText;
  if (object->GetText(oFirstText)) return 1;
  outputs.Add(KXBoxing<KXString>::Box(oFirstText));
  return 0;
}

int KXScriptInvoker_KXXmlDomScript_SetText(R<KXObject> const& target, KXString const& name,
                                           KXScriptValues const& inputs, KXScriptValues&) {
  KXXmlDomScript* object;
  if (KXScript::GetTarget(target, name, object)) return 1;
  KXString const* iFirstText;
  if (KXScript::GetInput(inputs, 0, u"KXString", iFirstText)) return 1;
  return object->SetText(*iFirstText);
}

int KXScriptInvoker_KXXmlDomScript_GetAttribute(R<KXObject> const& target, KXString const& name,
                                                KXScriptValues const& inputs, KXScriptValues& outputs) {
  KXXmlDomScript* object;
  if (KXScript::GetTarget(target, name, object)) return 1;
  KXString const* iName;
  if (KXScript::GetInput(inputs, 0, u"KXString", iName)) return 1;
  KXString oValue;
  if (object->GetAttribute(*iName, oValue)) return 1;
  outputs.Add(KXBoxing<KXString>::Box(oValue));
  return 0;
}

int KXScriptInvoker_KXXmlDomScript_SetAttribute(R<KXObject> const& target, KXString const& name,
                                                KXScriptValues const& inputs, KXScriptValues&) {
  KXXmlDomScript* object;
  if (KXScript::GetTarget(target, name, object)) return 1;
  KXString const* iName;
  KXString const* iValue;
  if (KXScript::GetInput(inputs, 0, u"KXString", iName)) return 1;
  if (KXScript::GetInput(inputs, 1, u"KXString", iValue)) return 1;
  return object->SetAttribute(*iName, *iValue);
}

int KXScriptInvoker_KXXmlDomScript_GetChildren(R<KXObject> const& target, KXString const& name,
                                               KXScriptValues const&, KXScriptValues& outputs) {
  KXXmlDomScript* object;
  if (KXScript::GetTarget(target, name, object)) return 1;
  KXTList<R<KXObject>> oChildren;
  if (object->GetChildren(oChildren)) return 1;
  outputs.Add(KXBoxing<KXTList<R<KXObject>>>::Box(oChildren));
  return 0;
}

int KXScriptInvoker_KXXmlDomScript_GetChildAttr(R<KXObject> const& target, KXString const& name,
                                                KXScriptValues const& inputs, KXScriptValues& outputs) {
  KXXmlDomScript* object;
  if (KXScript::GetTarget(target, name, object)) return 1;
  KXString const* iName;
  if (KXScript::GetInput(inputs, 0, u"KXString", iName)) return 1;
  KXString oValue;
  if (object->GetChildAttr(*iName, oValue)) return 1;
  outputs.Add(KXBoxing<KXString>::Box(oValue));
  return 0;
}

int KXScriptInvoker_KXXmlDomScript_SetChildAttr(R<KXObject> const& target, KXString const& name,
                                                KXScriptValues const& inputs, KXScriptValues&) {
  KXXmlDomScript* object;
  if (KXScript::GetTarget(target, name, object)) return 1;
  KXString const* iName;
  KXString const* iValue;
  if (KXScript::GetInput(inputs, 0, u"KXString", iName)) return 1;
  if (KXScript::GetInput(inputs, 1, u"KXString", iValue)) return 1;
  return object->SetChildAttr(*iName, *iValue);
}

int KXScriptInvoker_KXXmlDomScript_AddXmlDom(R<KXObject> const& target, KXString const& name, KXScriptValues const&,
                                             KXScriptValues& outputs) {
  KXXmlDomScript* object;
  if (KXScript::GetTarget(target, name, object)) return 1;
  R<KXXmlDomScript> oDom;
  if (object->AddXmlDom(oDom)) return 1;
  outputs.Add(R<KXObject>(oDom.Get()));
  return 0;
}

int KXScriptInvoker_KXXmlDomScript_Finalize(R<KXObject> const& target, KXString const& name, KXScriptValues const&,
                                            KXScriptValues&) {
  KXXmlDomScript* object;
  if (KXScript::GetTarget(target, name, object)) return 1;
  object->Finalize();
  return 0;
}

int KXScriptFillTable_KXXmlDomScript(KXTDictionary<KXString, KXPointer>& table) {
  KXScriptClass* c = new KXScriptClass(KXString(u"KXXmlDomScript"));
  table.Set(c->name, KXPointer(c));
  c->Add(u"GetTag", &KXScriptInvoker_KXXmlDomScript_GetTag).Out(u"oTag", u"KXString");
  c->Add(u"SetTag", &KXScriptInvoker_KXXmlDomScript_SetTag).In(u"iTag", u"KXString");
  c->Add(u"GetText", &KXScriptInvoker_KXXmlDomScript_GetText).Out(u"oFirstText", u"KXString");
  c->Add(u"SetText", &KXScriptInvoker_KXXmlDomScript_SetText).In(u"iFirstText", u"KXString");
  c->Add(u"GetAttribute", &KXScriptInvoker_KXXmlDomScript_GetAttribute)
      .In(u"iName", u"KXString")
      .Out(u"oValue", u"KXString");
  c->Add(u"SetAttribute", &KXScriptInvoker_KXXmlDomScript_SetAttribute)
      .In(u"iName", u"KXString")
      .In(u"iValue", u"KXString");
  c->Add(u"GetChildren", &KXScriptInvoker_KXXmlDomScript_GetChildren).Out(u"oChildren", u"KXTList<KXObjectRef>");
  c->Add(u"GetChildAttr", &KXScriptInvoker_KXXmlDomScript_GetChildAttr)
      .In(u"iName", u"KXString")
      .Out(u"oValue", u"KXString");
  c->Add(u"SetChildAttr", &KXScriptInvoker_KXXmlDomScript_SetChildAttr)
      .In(u"iName", u"KXString")
      .In(u"iValue", u"KXString");
  c->Add(u"AddXmlDom", &KXScriptInvoker_KXXmlDomScript_AddXmlDom).Out(u"oDom", u"KXXmlDomScriptRef");
  c->Add(u"Finalize", &KXScriptInvoker_KXXmlDomScript_Finalize);
  return 0;
}
