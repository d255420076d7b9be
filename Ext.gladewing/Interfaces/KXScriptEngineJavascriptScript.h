#pragma once
// GWScript: a script compiled in a GWScriptContext and kept for repeated
// runs. It keeps its source and the number of its first line, so that an
// error report can show the offending line, holds the compiled script as a
// root of the collector while it lives, and counts its name in the list of
// opened scripts. A script deleted during its own run finishes that run: the
// execution holds the compiled script itself.
//
// KXJSReportError turns the engine's reports (a failed compilation, an
// uncaught exception, a warning) into the thread's error list: the key
// "KXJSReportError" with the message, the script's name, "line N" and the
// source line without its leading blanks ("Unknown" when it cannot be
// found). A message that contains "KXJSFunctionError" is dropped: a program
// method failed, and its own reason already stands in the error list.
//
// Errors of this file are recorded under "KXScriptEngineJavascriptScript".

#include <js/TypeDecls.h>

#include <string>

#include "KXScript.h"
#include "KXScriptEngineJavascriptContext.h"
#include "KXString.h"
#include "KXTDictionary.h"
#include "KXTList.h"

class JSErrorReport;

class GWScript : public KXScript {
  KX_DECLARE_TYPE()

 public:
  GWScript();
  ~GWScript() override;

  /// Compiles source in the context under the name given; firstLine is the
  /// number of its first line. The line count is not used. 0, or 1 with the
  /// compiler's report, "Create.Failed" (the source) or
  /// "Script.Create.CreateScriptObject.Failed".
  [[nodiscard]] int Create(KXString const& name, KXString const& source, GWScriptContext const& context,
                           unsigned firstLine, unsigned lineCount);

  /// Brackets every execution: the script becomes the innermost one of its
  /// context's list, whose errors are reported with its source lines.
  static void ExecuteBegin(GWScriptContext::PrivateData* data, GWScript* script);
  static void ExecuteEnd(GWScriptContext::PrivateData* data);

  /// Reports the exception pending in cx, if any, through KXJSReportError
  /// (for the context's scripts) and clears it: 0 when there was one to
  /// report, 1 when none was pending.
  static int _ReportPendingException(JSContext* cx, GWScriptContext::PrivateData* data);

  KXString const& GetName() const { return _name; }
  KXString const& GetSource() const { return _source; }
  KXInteger GetFirstLine() const { return _firstLine; }
  R<GWScriptContext> const& GetContext() const { return _context; }
  /// The compiled script; null before a successful Create.
  JSScript* _GetJSScript() const;

  /// Script name to the number of live scripts of that name.
  static KXTDictionary<KXString, KXInteger>& _GetAllOpenedScript();
  /// Per context (its private data), the scripts compiling or running in
  /// it, innermost last.
  static KXTDictionary<KXPointer, KXTList<R<GWScript>>>& _GetContextToScript();

  /// The source line that a report of line `line` of this script shows:
  /// that line without its leading spaces and tabs, or "Unknown".
  KXString GetCodeLine(unsigned line) const;

 private:
  JS::PersistentRooted<JSScript*>* _jsScript = nullptr;
  KXString _name;
  /// The name as the engine knows it (UTF-8 of at most 1,023 bytes).
  std::string _fileName;
  KXString _source;
  KXInteger _firstLine = 1;
  R<GWScriptContext> _context;
  int _counted = 0;

  friend void KXJSReportError(GWScriptContext::PrivateData* data, char const* message, JSErrorReport const* report);
};

/// Records an engine report for the scripts of a context (data may be null):
/// starts the thread's error list with "KXJSReportError".
void KXJSReportError(GWScriptContext::PrivateData* data, char const* message, JSErrorReport const* report);
