#pragma once
// The script interface of the program's classes: for each bound class, a fill
// function that enters the class's own methods (names, arguments, types and
// invokers) in the script registry's generated tables, and KXScriptFillTable,
// which calls them all in one fixed order. The module installs
// KXScriptFillTable in the registry when it loads, so the first
// KXScript::GetClass fills the tables.
//
// Every bound method's invoker is KXScriptInvoke<&Class::Method> (in the
// module's sources), which checks and unboxes the inputs, calls the member
// function and boxes the outputs (see KXScript::Invoker).

#include "KXScript.h"
#include "KXString.h"
#include "KXTDictionary.h"

/// The enumeration constants offered to scripts, by name, in the order of
/// their entry; made on first use, empty until the generated tables fill it.
/// An engine defines in a script's world only the names its text mentions.
KXTDictionary<KXString, KXInteger>& KXScriptInvokerGetEnums();

/// Fills KXScript::GetScriptTable() with every bound class: 0, or 1 at the
/// first fill function that fails.
[[nodiscard]] int KXScriptFillTable();

/// Each makes the table of one class, stores it under the class's type name
/// (replacing an earlier entry) and returns 0.
int KXScriptFillTable_KXXmlDomScript(KXTDictionary<KXString, KXPointer>& table);
int KXScriptFillTable_KXPoint3Script(KXTDictionary<KXString, KXPointer>& table);
int KXScriptFillTable_KXTransform3Script(KXTDictionary<KXString, KXPointer>& table);
int KXScriptFillTable_KX3DCamera(KXTDictionary<KXString, KXPointer>& table);
