// Script interface of KXXmlDomScript.

#include "KXScriptInterface.h"
#include "KXScriptInvoke.h"
#include "KXXmlDomScript.h"

int KXScriptFillTable_KXXmlDomScript(KXTDictionary<KXString, KXPointer>& table) {
  KXScriptClass* c = new KXScriptClass(KXString(u"KXXmlDomScript"));
  table.Set(c->name, KXPointer(c));
  c->Add(u"GetTag", &KXScriptInvoke<&KXXmlDomScript::GetTag>).Out(u"oTag", u"KXString");
  c->Add(u"SetTag", &KXScriptInvoke<&KXXmlDomScript::SetTag>).In(u"iTag", u"KXString");
  c->Add(u"GetText", &KXScriptInvoke<&KXXmlDomScript::GetText>).Out(u"oFirstText", u"KXString");
  c->Add(u"SetText", &KXScriptInvoke<&KXXmlDomScript::SetText>).In(u"iFirstText", u"KXString");
  c->Add(u"GetAttribute", &KXScriptInvoke<&KXXmlDomScript::GetAttribute>)
      .In(u"iName", u"KXString")
      .Out(u"oValue", u"KXString");
  c->Add(u"SetAttribute", &KXScriptInvoke<&KXXmlDomScript::SetAttribute>)
      .In(u"iName", u"KXString")
      .In(u"iValue", u"KXString");
  c->Add(u"GetChildren", &KXScriptInvoke<&KXXmlDomScript::GetChildren>).Out(u"oChildren", u"KXTList<KXObjectRef>");
  c->Add(u"GetChildAttr", &KXScriptInvoke<&KXXmlDomScript::GetChildAttr>)
      .In(u"iName", u"KXString")
      .Out(u"oValue", u"KXString");
  c->Add(u"SetChildAttr", &KXScriptInvoke<&KXXmlDomScript::SetChildAttr>)
      .In(u"iName", u"KXString")
      .In(u"iValue", u"KXString");
  c->Add(u"AddXmlDom", &KXScriptInvoke<&KXXmlDomScript::AddXmlDom>).Out(u"oDom", u"KXXmlDomScriptRef");
  c->Add(u"Finalize", &KXScriptInvoke<&KXXmlDomScript::Finalize>);
  return 0;
}
