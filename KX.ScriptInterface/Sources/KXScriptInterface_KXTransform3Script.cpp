// Script interface of KXTransform3Script.

#include "KXScriptInterface.h"
#include "KXTransform3Script.h"

typedef KXTList<R<KXObject>> KXScriptValues;

int KXScriptInvoker_KXTransform3Script_Finalize(R<KXObject> const& target, KXString const& name,
                                                KXScriptValues const&, KXScriptValues&) {
  KXTransform3Script* object;
  if (KXScript::GetTarget(target, name, object)) return 1;
  return object->Finalize();
}

int KXScriptInvoker_KXTransform3Script_GetTranslation(R<KXObject> const& target, KXString const& name,
                                                      KXScriptValues const& inputs, KXScriptValues&) {
  KXTransform3Script* object;
  if (KXScript::GetTarget(target, name, object)) return 1;
  float const* x;
  float const* y;
  float const* z;
  if (KXScript::GetInput(inputs, 0, u"float", x)) return 1;
  if (KXScript::GetInput(inputs, 1, u"float", y)) return 1;
  if (KXScript::GetInput(inputs, 2, u"float", z)) return 1;
  return object->GetTranslation(*x, *y, *z);
}

int KXScriptInvoker_KXTransform3Script_GetRotationX(R<KXObject> const& target, KXString const& name,
                                                    KXScriptValues const& inputs, KXScriptValues&) {
  KXTransform3Script* object;
  if (KXScript::GetTarget(target, name, object)) return 1;
  float const* iAngle;
  if (KXScript::GetInput(inputs, 0, u"float", iAngle)) return 1;
  return object->GetRotationX(*iAngle);
}

int KXScriptInvoker_KXTransform3Script_GetRotationY(R<KXObject> const& target, KXString const& name,
                                                    KXScriptValues const& inputs, KXScriptValues&) {
  KXTransform3Script* object;
  if (KXScript::GetTarget(target, name, object)) return 1;
  float const* iAngle;
  if (KXScript::GetInput(inputs, 0, u"float", iAngle)) return 1;
  return object->GetRotationY(*iAngle);
}

int KXScriptInvoker_KXTransform3Script_GetRotationZ(R<KXObject> const& target, KXString const& name,
                                                    KXScriptValues const& inputs, KXScriptValues&) {
  KXTransform3Script* object;
  if (KXScript::GetTarget(target, name, object)) return 1;
  float const* iAngle;
  if (KXScript::GetInput(inputs, 0, u"float", iAngle)) return 1;
  return object->GetRotationZ(*iAngle);
}

int KXScriptInvoker_KXTransform3Script_Cross(R<KXObject> const& target, KXString const& name,
                                             KXScriptValues const& inputs, KXScriptValues&) {
  KXTransform3Script* object;
  if (KXScript::GetTarget(target, name, object)) return 1;
  R<KXTransform3Script> iTransfo;
  if (KXScript::GetInputRef(inputs, 0, iTransfo)) return 1;
  return object->Cross(iTransfo);
}

int KXScriptInvoker_KXTransform3Script_CrossPoint(R<KXObject> const& target, KXString const& name,
                                                  KXScriptValues const& inputs, KXScriptValues& outputs) {
  KXTransform3Script* object;
  if (KXScript::GetTarget(target, name, object)) return 1;
  R<KXPoint3Script> iPoint;
  if (KXScript::GetInputRef(inputs, 0, iPoint)) return 1;
  R<KXPoint3Script> oPoint;
  if (object->CrossPoint(iPoint, oPoint)) return 1;
  outputs.Add(R<KXObject>(oPoint.Get()));
  return 0;
}

int KXScriptFillTable_KXTransform3Script(KXTDictionary<KXString, KXPointer>& table) {
  KXScriptClass* c = new KXScriptClass(KXString(u"KXTransform3Script"));
  table.Set(c->name, KXPointer(c));
  c->Add(u"Finalize", &KXScriptInvoker_KXTransform3Script_Finalize);
  c->Add(u"GetTranslation", &KXScriptInvoker_KXTransform3Script_GetTranslation)
      .In(u"x", u"float")
      .In(u"y", u"float")
      .In(u"z", u"float");
  c->Add(u"GetRotationX", &KXScriptInvoker_KXTransform3Script_GetRotationX).In(u"iAngle", u"float");
  c->Add(u"GetRotationY", &KXScriptInvoker_KXTransform3Script_GetRotationY).In(u"iAngle", u"float");
  c->Add(u"GetRotationZ", &KXScriptInvoker_KXTransform3Script_GetRotationZ).In(u"iAngle", u"float");
  c->Add(u"Cross", &KXScriptInvoker_KXTransform3Script_Cross).In(u"iTransfo", u"KXTransform3ScriptRef");
  c->Add(u"CrossPoint", &KXScriptInvoker_KXTransform3Script_CrossPoint)
      .In(u"iPoint", u"KXPoint3ScriptRef")
      .Out(u"oPoint", u"KXPoint3ScriptRef");
  return 0;
}
