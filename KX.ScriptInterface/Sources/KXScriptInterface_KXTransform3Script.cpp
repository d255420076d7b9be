// Script interface of KXTransform3Script.

#include "KXScriptInterface.h"
#include "KXScriptInvoke.h"
#include "KXTransform3Script.h"

int KXScriptFillTable_KXTransform3Script(KXTDictionary<KXString, KXPointer>& table) {
  KXScriptClass* c = new KXScriptClass(KXString(u"KXTransform3Script"));
  table.Set(c->name, KXPointer(c));
  c->Add(u"Finalize", &KXScriptInvoke<&KXTransform3Script::Finalize>);
  c->Add(u"GetTranslation", &KXScriptInvoke<&KXTransform3Script::GetTranslation>)
      .In(u"x", u"float")
      .In(u"y", u"float")
      .In(u"z", u"float");
  c->Add(u"GetRotationX", &KXScriptInvoke<&KXTransform3Script::GetRotationX>).In(u"iAngle", u"float");
  c->Add(u"GetRotationY", &KXScriptInvoke<&KXTransform3Script::GetRotationY>).In(u"iAngle", u"float");
  c->Add(u"GetRotationZ", &KXScriptInvoke<&KXTransform3Script::GetRotationZ>).In(u"iAngle", u"float");
  c->Add(u"Cross", &KXScriptInvoke<&KXTransform3Script::Cross>).In(u"iTransfo", u"KXTransform3ScriptRef");
  c->Add(u"CrossPoint", &KXScriptInvoke<&KXTransform3Script::CrossPoint>)
      .In(u"iPoint", u"KXPoint3ScriptRef")
      .Out(u"oPoint", u"KXPoint3ScriptRef");
  return 0;
}
