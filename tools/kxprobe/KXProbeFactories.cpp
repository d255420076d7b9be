// The verbs of the class-factory registries:
//   factory-list BASE              the registry's names in order, one a line;
//   factory-create BASE NAME [ARG] "TYPE CLASS" of a new object of the name
//                                  (deleted again), or "null";
//   factory-create-all BASE        "NAME TYPE CLASS" for every name of the
//                                  registry, in order, in one run.
// ARG is the class name given to a change-log item (NAME without "_CL" by
// default); registries whose creators take other arguments are refused.

#include "KXProbeFactories.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "KXObject.h"
#include "KXProbe.h"
#include "KXType.h"

namespace {

KXProbeFactory const* Find(std::string const& base) {
  KXString const name = KXProbe::Arg(base);
  for (int i = 0; i < kKXProbeFactoryCount; ++i)
    if (name == kKXProbeFactories[i].base) return &kKXProbeFactories[i];
  return nullptr;
}

int List(std::vector<std::string> const& args) {
  KXProbeFactory const* registry = Find(args[0]);
  if (!registry) return KXProbe::Fail("factory-list.UnknownBase", args[0]);
  KXTList<KXString> names;
  registry->list(names);
  std::string out;
  for (KXString const& name : names) out += KXProbe::Utf8(name) + "\n";
  KXProbe::WriteStdout(out);
  return 0;
}

int Create(std::vector<std::string> const& args) {
  if (args.size() < 2 || args.size() > 3) return KXProbe::Fail("Usage", "factory-create BASE NAME [ARG]");
  KXProbeFactory const* registry = Find(args[0]);
  if (!registry) return KXProbe::Fail("factory-create.UnknownBase", args[0]);
  if (registry->arguments == 2 || (registry->arguments == 0 && args.size() == 3))
    return KXProbe::Fail("factory-create.ArgumentsNeeded", args[0]);
  std::string argument = args.size() == 3 ? args[2] : args[1];
  if (args.size() == 2 && argument.size() > 3 && argument.compare(argument.size() - 3, 3, "_CL") == 0)
    argument.resize(argument.size() - 3);
  KXProbe::WriteStdout(registry->make(KXProbe::Arg(args[1]), KXProbe::Arg(argument)) + "\n");
  return 0;
}

int CreateAll(std::vector<std::string> const& args) {
  KXProbeFactory const* registry = Find(args[0]);
  if (!registry) return KXProbe::Fail("factory-create-all.UnknownBase", args[0]);
  if (registry->arguments == 2) return KXProbe::Fail("factory-create-all.ArgumentsNeeded", args[0]);
  KXTList<KXString> names;
  registry->list(names);
  std::string out;
  for (KXString const& name : names) {
    std::string const text = KXProbe::Utf8(name);
    std::string argument = text;
    if (argument.size() > 3 && argument.compare(argument.size() - 3, 3, "_CL") == 0)
      argument.resize(argument.size() - 3);
    out += text + " " + registry->make(name, KXProbe::Arg(argument)) + "\n";
  }
  KXProbe::WriteStdout(out);
  return 0;
}

KXProbeVerb const kList("factory-list", "BASE", 1, &List);
KXProbeVerb const kCreateAll("factory-create-all", "BASE", 1, &CreateAll);
KXProbeVerb const kCreate("factory-create", "BASE NAME [ARG]", -1, &Create);

}  // namespace

std::string KXProbeDescribeOther(std::type_info const& type) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
  return std::string("- ") + (status == 0 && name ? name.get() : type.name());
}

std::string KXProbeDescribe(KXObject const* object) {
  std::string const cls = KXProbeDescribeOther(typeid(*object)).substr(2);
  return KXProbe::Utf8(object->GetType().GetName()) + " " + cls;
}
