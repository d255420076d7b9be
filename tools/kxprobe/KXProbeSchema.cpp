// Verbs on the data-model schema: what the registration files for each
// type, the defaults of new objects, and the model vocabulary.

#include <algorithm>
#include <charconv>
#include <map>
#include <memory>
#include <set>

#include "KXDataModel.h"
#include "KXFactories.h"
#include "KXProbe.h"
#include "KXProbeFactories.h"
#include "KXModelObject.h"
#include "KXVocabulary.h"

using namespace KXProbe;

namespace {

char const* const kKindWords[8] = {"int", "double", "string", "spec", "intlist", "doublelist", "stringlist", "speclist"};

KXSpecificationIntrospector& In() { return KXSpecificationIntrospector::Instance(); }

// The names of each kind in the type's tables, in table order.
template <class D>
void Names(KXSpecificationIntrospector::TypeTables<D> const& tables, KXType const& type,
           std::vector<std::string>& names) {
  int found;
  auto const* table = tables.Get(KXPointer(&type), found);
  if (!found) return;
  for (KXInteger i = 0; i < table->GetCount(); ++i) names.push_back(Utf8(table->KeyAt(i)));
}

void AllNames(KXType const& type, std::vector<std::string> (&names)[8]) {
  Names(In()._Tables<int>(), type, names[0]);
  Names(In()._Tables<double>(), type, names[1]);
  Names(In()._Tables<KXString>(), type, names[2]);
  Names(In()._Tables<R<KXSpecificationBase>>(), type, names[3]);
  Names(In()._ListTables<int>(), type, names[4]);
  Names(In()._ListTables<double>(), type, names[5]);
  Names(In()._ListTables<KXString>(), type, names[6]);
  Names(In()._ListTables<R<KXSpecificationBase>>(), type, names[7]);
}

// Runs ReadDataModel and prints, per registered type in list order and per
// kind in member order, each filed name in dictionary order with the class
// whose registration filed it last on the type's walk (the highest ancestor
// that registers the name).
KXProbeVerb schemaDump("schema-dump", "", 0, [](std::vector<std::string> const&) {
  if (KXSpecification::ReadDataModel()) return 1;
  // What each class's own registration function files, per kind, measured on
  // a type of its own.
  std::map<std::u16string, std::set<std::string>[8]> own;
  for (int i = 0; i < kKXDataModelClassCount; ++i) {
    KXDataModelClass const& c = kKXDataModelClasses[i];
    auto* scratch = new KXType(KXString(u"KXProbeScratch") + KXString(c.name), KXType::Null);
    In().RegisterSpecification(*scratch);
    c.registerProperties(*scratch);
    std::vector<std::string> names[8];
    AllNames(*scratch, names);
    for (int k = 0; k < 8; ++k) own[c.name][k].insert(names[k].begin(), names[k].end());
  }
  std::string out;
  for (int i = 0; i < kKXDataModelClassCount; ++i) {
    KXType const& type = kKXDataModelClasses[i].type();
    std::vector<std::string> names[8];
    AllNames(type, names);
    for (int k = 0; k < 8; ++k) {
      std::sort(names[k].begin(), names[k].end());
      for (std::string const& name : names[k]) {
        std::string declaring;
        for (KXType const* t = &type; t->GetName() != u"KXSpecificationBase"; t = &t->GetParent()) {
          auto it = own.find(std::u16string(t->GetName().Get()));
          if (it != own.end() && it->second[k].count(name)) declaring = Utf8(t->GetName());
        }
        out += Utf8(type.GetName()) + "\t" + kKindWords[k] + "\t" + name + "\t" + declaring + "\n";
      }
    }
  }
  WriteStdout(out);
  return 0;
});

// The invalidation mask of each descriptor of a kind that the type's tables
// hold, in table order.
template <class D>
void Masks(KXSpecificationIntrospector::TypeTables<D> const& tables, KXType const& type, std::string const& prefix,
           char const* kind, std::string& out) {
  int found;
  auto const* table = tables.Get(KXPointer(&type), found);
  if (!found) return;
  for (KXInteger i = 0; i < table->GetCount(); ++i)
    out += prefix + kind + "\t" + Utf8(table->KeyAt(i)) + "\t" + std::to_string(table->ValueAt(i)->GetInvalidationType()) +
           "\n";
}

// For each registered class in list order, the descriptors that its own
// registration function files (measured on a type of its own), kind by kind
// (int, double, string, spec, string list, spec list), each kind in filing
// order: CLASS, KIND, NAME and the descriptor's invalidation mask.
KXProbeVerb schemaMasks("schema-masks", "", 0, [](std::vector<std::string> const&) {
  std::string out;
  for (int i = 0; i < kKXDataModelClassCount; ++i) {
    KXDataModelClass const& c = kKXDataModelClasses[i];
    auto* scratch = new KXType(KXString(u"KXProbeMasks") + KXString(c.name), KXType::Null);
    In().RegisterSpecification(*scratch);
    c.registerProperties(*scratch);
    std::string const prefix = Utf8(KXString(c.name)) + "\t";
    Masks(In()._Tables<int>(), *scratch, prefix, "int", out);
    Masks(In()._Tables<double>(), *scratch, prefix, "double", out);
    Masks(In()._Tables<KXString>(), *scratch, prefix, "string", out);
    Masks(In()._Tables<R<KXSpecificationBase>>(), *scratch, prefix, "spec", out);
    Masks(In()._ListTables<KXString>(), *scratch, prefix, "stringlist", out);
    Masks(In()._ListTables<R<KXSpecificationBase>>(), *scratch, prefix, "speclist", out);
  }
  WriteStdout(out);
  return 0;
});

std::string Shortest(double value) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// For each type the creator table makes, the default of each integer and
// double property in the introspector's order, read through the
// descriptor's default getter on a new object; "skip" for the others.
KXProbeVerb schemaDefaults("schema-defaults", "", 0, [](std::vector<std::string> const&) {
  if (KXSpecification::ReadDataModel()) return 1;
  std::string out;
  for (int i = 0; i < kKXDataModelClassCount; ++i) {
    KXDataModelClass const& c = kKXDataModelClasses[i];
    std::string const name = Utf8(KXString(c.name));
    if (!c.create) {
      out += "skip\t" + name + "\n";
      continue;
    }
    KXSpecification* spec = c.create();
    int found;
    auto const* integers = In()._Tables<int>().Get(KXPointer(&c.type()), found);
    for (KXInteger j = 0; found && j < integers->GetCount(); ++j) {
      int value = 0;
      if (integers->ValueAt(j)->GetDefault(*spec, value) == 0)
        out += name + "\t" + Utf8(integers->KeyAt(j)) + "\t" + std::to_string(value) + "\n";
    }
    auto const* doubles = In()._Tables<double>().Get(KXPointer(&c.type()), found);
    for (KXInteger j = 0; found && j < doubles->GetCount(); ++j) {
      double value = 0;
      if (doubles->ValueAt(j)->GetDefault(*spec, value) == 0)
        out += name + "\t" + Utf8(doubles->KeyAt(j)) + "\t" + Shortest(value) + "\n";
    }
    delete spec;
  }
  WriteStdout(out);
  return 0;
});

// A new object of the class from the model-object registry (no document),
// then each integer, double and string property its type files, kind by
// kind in filing order, with the value of the by-name getter:
// KIND, NAME, VALUE (doubles in their shortest round-trip text).
KXProbeVerb schemaClassDefaults("schema-class-defaults", "CLASS", 1, [](std::vector<std::string> const& args) {
  if (KXSpecification::ReadDataModel()) return 1;
  std::unique_ptr<KXSpecification> spec(KXSpecificationFactory(Arg(args[0])));
  if (!spec) return Fail("schema-class-defaults.UnknownClass", args[0]);
  KXType const& type = spec->GetType();
  std::string out;
  int found;
  auto const* integers = In()._Tables<int>().Get(KXPointer(&type), found);
  for (KXInteger j = 0; found && j < integers->GetCount(); ++j) {
    int value = 0;
    if (spec->_GetInteger(integers->KeyAt(j), value) == 0)
      out += "int\t" + Utf8(integers->KeyAt(j)) + "\t" + std::to_string(value) + "\n";
  }
  auto const* doubles = In()._Tables<double>().Get(KXPointer(&type), found);
  for (KXInteger j = 0; found && j < doubles->GetCount(); ++j) {
    double value = 0;
    if (spec->_GetDouble(doubles->KeyAt(j), value) == 0)
      out += "double\t" + Utf8(doubles->KeyAt(j)) + "\t" + Shortest(value) + "\n";
  }
  auto const* strings = In()._Tables<KXString>().Get(KXPointer(&type), found);
  for (KXInteger j = 0; found && j < strings->GetCount(); ++j) {
    KXString value;
    if (spec->_GetString(strings->KeyAt(j), value) == 0)
      out += "string\t" + Utf8(strings->KeyAt(j)) + "\t" + Utf8(value) + "\n";
  }
  WriteStdout(out);
  return 0;
});

// After the data model is read, the C++ class of the object that an element
// name makes (through the model-object registry and the old class names), or
// "null".
KXProbeVerb specInstanciate("spec-instanciate", "ELEMENT", 1, [](std::vector<std::string> const& args) {
  if (KXSpecification::ReadDataModel()) return 1;
  R<KXSpecification> made = KXSpecification::Instanciate(Arg(args[0]));
  KXSpecification const* object = made.Get();
  WriteStdout((object ? KXProbeDescribeOther(typeid(*object)).substr(2) : std::string("null")) + "\n");
  return 0;
});

// The model vocabulary, one text a line, in declaration order.
KXProbeVerb vocabulary("vocabulary", "", 0, [](std::vector<std::string> const&) {
  std::string out;
  for (int i = 0; i < kKXVocabularyCount; ++i) out += Utf8(*kKXVocabulary[i]) + "\n";
  WriteStdout(out);
  return 0;
});

}  // namespace
