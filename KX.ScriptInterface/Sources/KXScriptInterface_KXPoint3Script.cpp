// Script interface of KXPoint3Script.

#include "KXPoint3Script.h"
#include "KXScriptInterface.h"
#include "KXScriptInvoke.h"

int KXScriptFillTable_KXPoint3Script(KXTDictionary<KXString, KXPointer>& table) {
  KXScriptClass* c = new KXScriptClass(KXString(u"KXPoint3Script"));
  table.Set(c->name, KXPointer(c));
  c->Add(u"Finalize", &KXScriptInvoke<&KXPoint3Script::Finalize>);
  c->Add(u"GetX", &KXScriptInvoke<&KXPoint3Script::GetX>).Out(u"oX", u"float");
  c->Add(u"GetY", &KXScriptInvoke<&KXPoint3Script::GetY>).Out(u"oY", u"float");
  c->Add(u"GetZ", &KXScriptInvoke<&KXPoint3Script::GetZ>).Out(u"oZ", u"float");
  c->Add(u"SetX", &KXScriptInvoke<&KXPoint3Script::SetX>).In(u"iX", u"float");
  c->Add(u"SetY", &KXScriptInvoke<&KXPoint3Script::SetY>).In(u"iY", u"float");
  c->Add(u"SetZ", &KXScriptInvoke<&KXPoint3Script::SetZ>).In(u"iZ", u"float");
  c->Add(u"Set", &KXScriptInvoke<&KXPoint3Script::Set>).In(u"iX", u"float").In(u"iY", u"float").In(u"iZ", u"float");
  return 0;
}
