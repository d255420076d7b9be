#include "KXScriptEngineJavascriptScript.h"

#include <cstring>

#include "GWEngine.h"
#include "KXError.h"

KX_DEFINE_TYPE(GWScript, KXScript)

namespace {

char const kSource[] = "Ext.gladewing/Sources/KXScriptEngineJavascriptScript";

// Set by the reporter; cleared before each compilation, so that a failed
// compilation that reported nothing is told apart.
bool gErrorListed = false;

}  // namespace

KXTDictionary<KXString, KXInteger>& GWScript::_GetAllOpenedScript() {
  static auto* opened = new KXTDictionary<KXString, KXInteger>;
  return *opened;
}

KXTDictionary<KXPointer, KXTList<R<GWScript>>>& GWScript::_GetContextToScript() {
  static auto* lists = new KXTDictionary<KXPointer, KXTList<R<GWScript>>>;
  return *lists;
}

GWScript::GWScript() = default;

GWScript::~GWScript() {
  if (_counted) {
    KXTDictionary<KXString, KXInteger>& opened = _GetAllOpenedScript();
    int found;
    KXInteger* count = opened.Get(_name, found);
    if (found && --*count <= 0) opened.Remove(_name);
  }
  // The compiled script stops being a root; a run in progress holds it
  // itself until it ends.
  delete _jsScript;
}

JSScript* GWScript::_GetJSScript() const { return _jsScript ? _jsScript->get() : nullptr; }

int GWScript::Create(KXString const& name, KXString const& source, GWScriptContext const& context,
                     unsigned firstLine, unsigned) {
  _name = name;
  _fileName = GW::ShortUTF8(name);
  _source = source;
  _firstLine = static_cast<KXInteger>(firstLine);
  GWScriptContext::PrivateData* data = context._GetPrivateData();
  JSContext* cx = context.GetJSContext();
  if (!data || !cx || !data->global) {
    KXError::SetNonSystemError(kSource, __LINE__, "Create.Failed") << source;
    return 1;
  }
  GWFinalizeHold hold;
  JSAutoRealm realm(cx, data->global);
  // On the context's list while it compiles, so that a report finds its lines.
  ExecuteBegin(data, this);
  gErrorListed = false;
  JS::CompileOptions options(cx);
  options.setFileAndLine(_fileName.c_str(), firstLine);
  JS::SourceText<char16_t> text;
  JS::RootedScript compiled(cx);
  if (text.init(cx, source.Get(), static_cast<size_t>(source.Length()), JS::SourceOwnership::Borrowed))
    compiled = JS::Compile(cx, options, text);
  if (!compiled) {
    if (_ReportPendingException(cx, data) && !gErrorListed)
      KXError::SetNonSystemError(kSource, __LINE__, "Create.Failed") << source;
    ExecuteEnd(data);
    return 1;
  }
  ExecuteEnd(data);
  _jsScript = new JS::PersistentRooted<JSScript*>(cx, compiled);
  _context = const_cast<GWScriptContext*>(&context);
  int found;
  ++*_GetAllOpenedScript().GetCreate(_name, found);
  _counted = 1;
  return 0;
}

void GWScript::ExecuteBegin(GWScriptContext::PrivateData* data, GWScript* script) {
  int found;
  _GetContextToScript().GetCreate(KXPointer(data), found)->Add(R<GWScript>(script));
}

void GWScript::ExecuteEnd(GWScriptContext::PrivateData* data) {
  int found;
  KXTList<R<GWScript>>* list = _GetContextToScript().Get(KXPointer(data), found);
  if (found && list->GetCount() > 0) list->Remove(list->GetCount() - 1);
}

int GWScript::_ReportPendingException(JSContext* cx, GWScriptContext::PrivateData* data) {
  if (!JS_IsExceptionPending(cx)) return 1;
  GWFinalizeHold hold;
  JS::ExceptionStack stack(cx);
  JS::ErrorReportBuilder builder(cx);
  if (!JS::StealPendingExceptionStack(cx, &stack) ||
      !builder.init(cx, stack, JS::ErrorReportBuilder::WithSideEffects)) {
    JS_ClearPendingException(cx);
    KXJSReportError(data, "out of memory", nullptr);
    return 0;
  }
  KXJSReportError(data, builder.toStringResult().c_str(), builder.report());
  return 0;
}

KXString GWScript::GetCodeLine(unsigned line) const {
  char16_t const* c = _source.Get();
  for (int64_t number = _firstLine; number < static_cast<int64_t>(line); ++number) {
    while (*c && *c != u'\n') ++c;
    if (!*c) return KXString(u"Unknown");
    ++c;
  }
  if (static_cast<int64_t>(line) < _firstLine) return KXString(u"Unknown");
  while (*c == u' ' || *c == u'\t') ++c;
  char16_t const* end = c;
  while (*end && *end != u'\n') ++end;
  return KXString(c, static_cast<KXInteger>(end - c));
}

void KXJSReportError(GWScriptContext::PrivateData* data, char const* message, JSErrorReport const* report) {
  if (message && std::strstr(message, "KXJSFunctionError")) return;
  unsigned const line = report ? report->lineno : 0;
  char const* file = report && report->filename ? report->filename : "";
  // The innermost script of the context that the report's file names.
  KXString code(u"Unknown");
  int found;
  KXTList<R<GWScript>> const* list = data ? GWScript::_GetContextToScript().Get(KXPointer(data), found) : nullptr;
  for (KXInteger i = list && found ? list->GetCount() - 1 : -1; i >= 0; --i) {
    GWScript const* script = (*list)[i];
    if (script && script->_fileName == file) {
      code = script->GetCodeLine(line);
      break;
    }
  }
  gErrorListed = true;
  KXError::SetNonSystemError(kSource, __LINE__, "KXJSReportError")
      << KXString::ConvertCP(message ? message : "", KXCP_UTF8) << KXString::ConvertCP(file, KXCP_UTF8)
      << (KXString(u"line ") + KXString::Format(static_cast<int>(line))) << code;
}
