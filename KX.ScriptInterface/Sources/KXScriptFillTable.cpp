#include "KXScriptInterface.h"

int KXScriptFillTable() {
  KXTDictionary<KXString, KXPointer>& table = KXScript::GetScriptTable();
  if (KXScriptFillTable_KXXmlDomScript(table)) return 1;
  if (KXScriptFillTable_KXPoint3Script(table)) return 1;
  if (KXScriptFillTable_KXTransform3Script(table)) return 1;
  if (KXScriptFillTable_KX3DCamera(table)) return 1;
  return 0;
}

namespace {
// Kept by the whole-archive link of every executable.
int const kInstalled = KXScript::SetFillTable(&KXScriptFillTable);
}  // namespace
