// Script interface of KX3DCamera.

#include "KX3DCamera.h"
#include "KXPoint3Script.h"
#include "KXScriptInterface.h"

typedef KXTList<R<KXObject>> KXScriptValues;

int KXScriptInvoker_KX3DCamera_GetEye(R<KXObject> const& target, KXString const& name, KXScriptValues const&,
                                      KXScriptValues& outputs) {
  KX3DCamera* object;
  if (KXScript::GetTarget(target, name, object)) return 1;
  R<KXPoint3Script> oEye;
  if (object->GetEye(oEye)) return 1;
  outputs.Add(R<KXObject>(oEye.Get()));
  return 0;
}

int KXScriptFillTable_KX3DCamera(KXTDictionary<KXString, KXPointer>& table) {
  KXScriptClass* c = new KXScriptClass(KXString(u"KX3DCamera"));
  table.Set(c->name, KXPointer(c));
  c->Add(u"GetEye", &KXScriptInvoker_KX3DCamera_GetEye).Out(u"oEye", u"KXPoint3ScriptRef");
  return 0;
}
