// Verbs on the undo records of model objects: the record of a new object
// with some properties set, and an object rolled back from a record.

#include <cstdio>
#include <fstream>
#include <iterator>

#include "KXChangeLog.h"
#include "KXDocument.h"
#include "KXError.h"
#include "KXProbe.h"
#include "KXModelObject.h"
#include "KXModelObjectIntrospector.h"
#include "KXStreamBufferConst.h"
#include "KXStreamBufferMemory.h"
#include "KXTestDocumentScope.h"

using namespace KXProbe;

namespace {

/// A scratch document and change log, both current for the verb's run.
using Scratch = KXTestDocumentScope;

R<KXSpecification> Make(std::string const& className) {
  if (KXSpecification::ReadDataModel()) return R<KXSpecification>();
  R<KXSpecification> spec = KXSpecification::InstanciateFromClassName(Arg(className));
  if (!spec) (void)Fail("Probe.UnknownClass", className);
  return spec;
}

/// Sets NAME=VALUE by the kind the introspector files the name under.
int SetProperty(KXSpecification& spec, std::string const& assignment) {
  size_t equal = assignment.find('=');
  if (equal == std::string::npos || equal == 0) return Fail("Probe.BadAssignment", assignment);
  KXString name = Arg(assignment.substr(0, equal));
  std::string text = assignment.substr(equal + 1);
  KXSpecificationIntrospector& in = KXSpecificationIntrospector::Instance();
  KXSpecificationProperty<int> const* integer = nullptr;
  KXSpecificationProperty<double> const* number = nullptr;
  KXSpecificationProperty<KXString> const* string = nullptr;
  if (in.GetProperty(spec, name, integer) == 0) {
    KXFloat value;
    if (!Number(text, value) || value != static_cast<int>(value)) return Fail("Probe.BadNumber", text);
    return spec._SetInteger(name, static_cast<int>(value), 0);
  }
  if (in.GetProperty(spec, name, number) == 0) {
    char* end = nullptr;
    double value = strtod_l(text.c_str(), &end, CLocale());
    if (text.empty() || *end) return Fail("Probe.BadNumber", text);
    return spec._SetDouble(name, value, 0);
  }
  if (in.GetProperty(spec, name, string) == 0) return spec._SetString(name, Arg(text), 0);
  return Fail("Probe.UnknownProperty", assignment.substr(0, equal));
}

// cl-record CLASS ID [NAME=VALUE]...: the record of a new CLASS ("-": no ID)
// with the named integer, double or string properties set.
KXProbeVerb clRecord("cl-record", "CLASS ID [NAME=VALUE]...", -1, [](std::vector<std::string> const& args) {
  if (args.size() < 2) return Fail("Probe.Usage", "cl-record CLASS ID [NAME=VALUE]...");
  Scratch scratch;
  R<KXSpecification> spec = Make(args[0]);
  if (!spec) return 1;
  KXObjectDeleteHandler<KXSpecification> own(spec.Get());
  if (args[1] != "-") spec->SetID(Arg(args[1]));
  for (size_t i = 2; i < args.size(); ++i)
    if (SetProperty(*spec, args[i])) return 1;
  R<KXChangeLogItem> item = KXChangeLog::FindItem(spec.Get());
  if (!item) return Fail("Probe.NoChangeLogItem", args[0]);
  KXStreamBufferMemory record;
  if (item->Save(R<KXObject>(spec.Get()), record)) return 1;
  WriteStdout(record);
  return 0;
});

// cl-rollback CLASS FILE [ID]: a new CLASS (with the ID) rolled back from the
// file's bytes; prints "ID=<id>" and NAME=VALUE for each property holding a
// local value (integers, doubles, strings, each kind in the introspector's
// order), or "error KEY [ARGS]" on standard error.
KXProbeVerb clRollback("cl-rollback", "CLASS FILE [ID]", -1, [](std::vector<std::string> const& args) {
  if (args.size() < 2 || args.size() > 3) return Fail("Probe.Usage", "cl-rollback CLASS FILE [ID]");
  std::ifstream file(args[1], std::ios::binary);
  if (!file) return Fail("Probe.CannotRead", args[1]), PrintFirstError();
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  Scratch scratch;
  R<KXSpecification> spec = Make(args[0]);
  if (!spec) return PrintFirstError();
  KXObjectDeleteHandler<KXSpecification> own(spec.Get());
  if (args.size() == 3) spec->SetID(Arg(args[2]));
  R<KXChangeLogItem> item = KXChangeLog::FindItem(spec.Get());
  if (!item) return Fail("Probe.NoChangeLogItem", args[0]), PrintFirstError();
  KXStreamBufferConst record(reinterpret_cast<uint8_t const*>(bytes.data()), static_cast<unsigned>(bytes.size()));
  {
    KXChangeLogDisabler rollingBack;
    if (item->Rollback(record, R<KXObject>(spec.Get()))) return PrintFirstError();
  }
  std::string out = "ID=" + Escaped(spec->_id) + "\n";
  for (auto it = spec->_GetAllInteger(); it.Next();) {
    KXString name;
    int value = 0;
    (void)it.Get(name, value);
    out += Escaped(name) + "=" + std::to_string(value) + "\n";
  }
  for (auto it = spec->_GetAllDouble(); it.Next();) {
    KXString name;
    double value = 0;
    (void)it.Get(name, value);
    out += Escaped(name) + "=" + Shortest(value) + "\n";
  }
  for (auto it = spec->_GetAllString(); it.Next();) {
    KXString name, value;
    (void)it.Get(name, value);
    out += Escaped(name) + "=" + Escaped(value) + "\n";
  }
  WriteStdout(out);
  return 0;
});

}  // namespace
