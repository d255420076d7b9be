// Script interface of KX3DCamera.

#include "KX3DCamera.h"
#include "KXPoint3Script.h"
#include "KXScriptInterface.h"
#include "KXScriptInvoke.h"

int KXScriptFillTable_KX3DCamera(KXTDictionary<KXString, KXPointer>& table) {
  KXScriptClass* c = new KXScriptClass(KXString(u"KX3DCamera"));
  table.Set(c->name, KXPointer(c));
  c->Add(u"GetEye", &KXScriptInvoke<&KX3DCamera::GetEye>).Out(u"oEye", u"KXPoint3ScriptRef");
  return 0;
}
