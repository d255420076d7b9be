// Script interface of KXPoint3Script.

#include "KXPoint3Script.h"
#include "KXScriptInterface.h"

typedef KXTList<R<KXObject>> KXScriptValues;

int KXScriptInvoker_KXPoint3Script_Finalize(R<KXObject> const& target, KXString const& name, KXScriptValues const&,
                                            KXScriptValues&) {
  KXPoint3Script* object;
  if (KXScript::GetTarget(target, name, object)) return 1;
  return object->Finalize();
}

int KXScriptInvoker_KXPoint3Script_GetX(R<KXObject> const& target, KXString const& name, KXScriptValues const&,
                                        KXScriptValues& outputs) {
  KXPoint3Script* object;
  if (KXScript::GetTarget(target, name, object)) return 1;
  KXFloat oX = 0;
  if (object->GetX(oX)) return 1;
  outputs.Add(KXBoxing<float>::Box(oX));
  return 0;
}

int KXScriptInvoker_KXPoint3Script_GetY(R<KXObject> const& target, KXString const& name, KXScriptValues const&,
                                        KXScriptValues& outputs) {
  KXPoint3Script* object;
  if (KXScript::GetTarget(target, name, object)) return 1;
  KXFloat oY = 0;
  if (object->GetY(oY)) return 1;
  outputs.Add(KXBoxing<float>::Box(oY));
  return 0;
}

int KXScriptInvoker_KXPoint3Script_GetZ(R<KXObject> const& target, KXString const& name, KXScriptValues const&,
                                        KXScriptValues& outputs) {
  KXPoint3Script* object;
  if (KXScript::GetTarget(target, name, object)) return 1;
  KXFloat oZ = 0;
  if (object->GetZ(oZ)) return 1;
  outputs.Add(KXBoxing<float>::Box(oZ));
  return 0;
}

int KXScriptInvoker_KXPoint3Script_SetX(R<KXObject> const& target, KXString const& name, KXScriptValues const& inputs,
                                        KXScriptValues&) {
  KXPoint3Script* object;
  if (KXScript::GetTarget(target, name, object)) return 1;
  float const* iX;
  if (KXScript::GetInput(inputs, 0, u"float", iX)) return 1;
  return object->SetX(*iX);
}

int KXScriptInvoker_KXPoint3Script_SetY(R<KXObject> const& target, KXString const& name, KXScriptValues const& inputs,
                                        KXScriptValues&) {
  KXPoint3Script* object;
  if (KXScript::GetTarget(target, name, object)) return 1;
  float const* iY;
  if (KXScript::GetInput(inputs, 0, u"float", iY)) return 1;
  return object->SetY(*iY);
}

int KXScriptInvoker_KXPoint3Script_SetZ(R<KXObject> const& target, KXString const& name, KXScriptValues const& inputs,
                                        KXScriptValues&) {
  KXPoint3Script* object;
  if (KXScript::GetTarget(target, name, object)) return 1;
  float const* iZ;
  if (KXScript::GetInput(inputs, 0, u"float", iZ)) return 1;
  return object->SetZ(*iZ);
}

int KXScriptInvoker_KXPoint3Script_Set(R<KXObject> const& target, KXString const& name, KXScriptValues const& inputs,
                                       KXScriptValues&) {
  KXPoint3Script* object;
  if (KXScript::GetTarget(target, name, object)) return 1;
  float const* iX;
  float const* iY;
  float const* iZ;
  if (KXScript::GetInput(inputs, 0, u"float", iX)) return 1;
  if (KXScript::GetInput(inputs, 1, u"float", iY)) return 1;
  if (KXScript::GetInput(inputs, 2, u"float", iZ)) return 1;
  return object->Set(*iX, *iY, *iZ);
}

int KXScriptFillTable_KXPoint3Script(KXTDictionary<KXString, KXPointer>& table) {
  KXScriptClass* c = new KXScriptClass(KXString(u"KXPoint3Script"));
  table.Set(c->name, KXPointer(c));
  c->Add(u"Finalize", &KXScriptInvoker_KXPoint3Script_Finalize);
  c->Add(u"GetX", &KXScriptInvoker_KXPoint3Script_GetX).Out(u"oX", u"float");
  c->Add(u"GetY", &KXScriptInvoker_KXPoint3Script_GetY).Out(u"oY", u"float");
  c->Add(u"GetZ", &KXScriptInvoker_KXPoint3Script_GetZ).Out(u"oZ", u"float");
  c->Add(u"SetX", &KXScriptInvoker_KXPoint3Script_SetX).In(u"iX", u"float");
  c->Add(u"SetY", &KXScriptInvoker_KXPoint3Script_SetY).In(u"iY", u"float");
  c->Add(u"SetZ", &KXScriptInvoker_KXPoint3Script_SetZ).In(u"iZ", u"float");
  c->Add(u"Set", &KXScriptInvoker_KXPoint3Script_Set).In(u"iX", u"float").In(u"iY", u"float").In(u"iZ", u"float");
  return 0;
}
