// The XML form of a model object: the generic writer (Stream) and reader
// (the three-argument Unstream) that every class uses unless it writes or
// reads itself.

#include <cmath>
#include <limits>

#include "KXAttWithData.h"
#include "KXContainer.h"
#include "KXDocumentSeam.h"
#include "KXElementName.h"
#include "KXError.h"
#include "KXMathFactory.h"
#include "KXSpecSemantic.h"
#include "KXModelObject.h"
#include "KXTriple.h"
#include "KXValue.h"
#include "KXVocabulary.h"
#include "KXXmlDom.h"

KXTDictionary<R<KXDocument>, KXTList<KXSpecification::MissingSpec>> KXSpecification::_missingSpecs;

namespace {

char const kSource[] = "KX.Modelling/Sources/KXModelObject";

KXString const& DuplicatedFromName() {
  static KXString const name(u"duplicatedFrom");
  return name;
}
KXString const& ChildSpecName() {
  static KXString const name(u"childSpec");
  return name;
}

// The element name of a class: its type name without the "KX" prefix; the
// whole type name when it has no such prefix, or when the rest begins with
// a digit, which no XML name may (Instanciate takes both).
KXString ElementName(KXType const& type) {
  KXString const& name = type.GetName();
  return KXIsWholeClassElementName(name) ? name : name.SubKXString(2);
}

// A class the model file names only by its type, from a module above.
bool IsOfNamedType(KXSpecificationBase const& spec, char16_t const* typeName) {
  KXType const& type = KXType::Get(KXString(typeName));
  return &type != &KXType::Null && spec.GetType().Is(type);
}

bool IsValue(KXSpecificationBase const& spec) { return spec.GetType().Is(KXValue::GetClassType()); }

// A number of the file: "NaN", "+infini" and "-infini" are the texts the
// writer gives NaN and the infinities.
double ReadNumber(KXString const& text) {
  if (text == u"NaN") return std::numeric_limits<double>::quiet_NaN();
  if (text == u"+infini") return std::numeric_limits<double>::infinity();
  if (text == u"-infini") return -std::numeric_limits<double>::infinity();
  return text.ToDouble();
}

R<KXSpecification> Lookup(KXTDictionary<KXString, R<KXSpecification>> const& objects, KXString const& id) {
  int found;
  R<KXSpecification> const* spec = objects.Get(id, found);
  return found ? *spec : R<KXSpecification>();
}

// The class an element names is a value holder (KXAttWithData or derived).
bool IsHolderElement(KXString const& elementName) {
  KXType const& type = KXType::Get(KX_ClassNamePrefix + elementName);
  return &type != &KXType::Null && type.Is(KXAttWithData::GetClassType());
}

// A model object made from the element's name that reads itself from it;
// null (nothing left behind) when no class answers or its read fails.
R<KXSpecification> ReadNested(KXXmlDom const& element, KXTDictionary<KXString, R<KXSpecification>>& objects,
                              int& failed) {
  failed = 0;
  R<KXSpecification> spec = KXSpecification::Instanciate(element.name);
  if (!spec) return spec;
  if (spec->Unstream(element, objects)) {
    delete spec.Get();
    failed = 1;
    return R<KXSpecification>();
  }
  return spec;
}

}  // namespace

// ---------------------------------------------------------------- writing

int KXSpecification::Stream(KXXmlDom& parent) const {
  if (_isResult) return 0;
  int found;
  KXTDictionary<KXString, KXAttribute> const* attributes = _dataModel.Get(GetType().GetName(), found);
  KXXmlDom* element = parent.children.Add();
  element->name = ElementName(GetType());
  if (GetType().Is(KXSpecSemantic::GetClassType())) {
    KXString const type = static_cast<KXSpecSemantic const*>(this)->GetFirstType();
    if (!type.IsEmpty()) element->attributes.Set(KX_type, type);
  }
  element->attributes.Set(KX_ID, GetID());
  if (!_label.IsEmpty()) element->attributes.Set(KX_label, _label);
  R<KXSpecificationBase> from = GetDuplicatedFrom();
  if (from) element->attributes.Set(DuplicatedFromName(), from->GetID());

  KXSpecificationIteratorData<KXString> strings = _GetAllString();
  while (strings.Next()) {
    KXString name, value;
    if (strings.Get(name, value)) return 1;
    element->attributes.Set(name, value);
  }
  KXSpecificationIteratorData<double> doubles = _GetAllDouble();
  while (doubles.Next()) {
    KXString name;
    double value;
    if (doubles.Get(name, value)) return 1;
    element->attributes.Set(name, KXString::FormatExact(value, 10));
  }
  // Integers are written exactly: through the float form, integers above
  // 2^24 and colours would lose their low bits.
  KXSpecificationIteratorData<int> integers = _GetAllInteger();
  while (integers.Next()) {
    KXString name;
    int value;
    if (integers.Get(name, value)) return 1;
    element->attributes.Set(name, KXString::Format(value));
  }

  bool const plainValueIDs = IsOfNamedType(*this, u"KXModifDouble");
  KXSpecificationIteratorSpec specs = _GetAllSpecification(0);
  while (specs.Next()) {
    KXString name;
    R<KXSpecification> spec;
    if (specs.Get(name, spec)) return 1;
    if (!spec || spec->IsResult()) continue;
    if (IsValue(*spec)) {
      bool const plain = plainValueIDs || name == KX_activated_;
      element->attributes.Set(name, plain ? spec->GetID() : KX_Att + spec->GetID());
      continue;
    }
    if (spec->GetType().Is(KXTriple::GetClassType())) {
      KXTriple const* triple = static_cast<KXTriple const*>(spec.Get());
      element->attributes.Set(name, KXString::FormatExact(triple->Getx(), 10) + u"," +
                                        KXString::FormatExact(triple->Gety(), 10) + u"," +
                                        KXString::FormatExact(triple->Getz(), 10));
      continue;
    }
    bool aggregated = spec->GetType().Is(KXAttWithData::GetClassType());
    if (!aggregated) {
      KXAttribute const* attribute = attributes->Get(name, found);
      aggregated = found && attribute->aggregated;
    }
    if (!aggregated || spec->GetFather(KXContainer::GetClassType())) {
      element->attributes.Set(name, spec->GetID());
      continue;
    }
    // The child element is found again after the nested write: the
    // element's children may move as they grow.
    KXInteger const at = element->children.count;
    element->children.Add()->name = name;
    (void)spec->Stream(element->children[at]);
  }

  int const streamChild = StreamChild();
  KXSpecificationIteratorSpecList lists = _GetAllSpecList(0);
  while (lists.Next()) {
    KXString name;
    KXTList<R<KXSpecification>> const& members = lists.Get(name);
    if (members.count == 0) continue;
    KXAttribute const* attribute = attributes->Get(name, found);
    if (!found && streamChild) {
      for (R<KXSpecification> const& member : members) (void)member->Stream(*element);
      continue;
    }
    KXInteger const at = element->children.count;
    element->children.Add()->name = name;
    if (found && attribute->aggregated) {
      for (R<KXSpecification> const& member : members) (void)member->Stream(element->children[at]);
      continue;
    }
    for (R<KXSpecification> const& member : members) {
      if (member->IsResult()) continue;
      KXXmlDom* entry = element->children[at].children.Add();
      entry->name = KX_Specification;
      entry->attributes.Set(KX_ID, member->GetID());
    }
  }
  return 0;
}

// ---------------------------------------------------------------- reading

namespace {

using ObjectTable = KXTDictionary<KXString, R<KXSpecification>>;
using AttributeTable = KXTDictionary<KXString, KXAttribute>;

// A reference whose ID is not known yet while its element is read.
struct Deferred {
  KXString name;
  KXString id;
};

// The attributes every model object has: "label", "ID", "duplicatedFrom",
// "childSpec" and "_activated_". handled is set when the name is one of
// them; 1 when its read fails.
int ReadCommonAttribute(KXSpecification& spec, KXString const& name, KXString const& text, ObjectTable& objects,
                        KXTList<Deferred>& deferred, bool& handled) {
  handled = true;
  if (name == KX_label) {
    spec.SetLabel(text);
    return 0;
  }
  if (name == KX_ID) {
    spec.SetID(text);
    return 0;
  }
  if (name == DuplicatedFromName()) {
    R<KXSpecification> from = Lookup(objects, text);
    if (!from) KXError::SetNonSystemError(kSource, __LINE__, "Unstream.ChildSpecNotFound") << text;
    spec.SetDuplicatedFrom(R<KXSpecificationBase>(from), 1);
    return 0;
  }
  if (name == ChildSpecName()) {
    R<KXSpecification> child = Lookup(objects, text);
    if (!child) {
      KXError::SetNonSystemError(kSource, __LINE__, "Unstream.ChildSpecNotFound") << text;
      return 1;
    }
    return spec._SetSpec(name, child, 0);
  }
  if (name == KX_activated_) {
    R<KXSpecification> value = Lookup(objects, text);
    if (!value || !IsValue(*value)) deferred.Add(Deferred{name, text});
    return spec._SetSpec(name, value, 0);
  }
  handled = false;
  return 0;
}

// A double: "@name" defines it by a constant of the math factory or by the
// value of the ID; a number sets it, through a variable when the schema
// says so.
int ReadDoubleAttribute(KXSpecification& spec, KXString const& name, KXString const& text, KXAttribute const& attribute,
                        ObjectTable& objects) {
  if (text.BeginWith(KX_Att)) {
    KXString const valueName = text.SubKXString(1);
    R<KXSpecification> value(KXMathFactory::GetConstant(valueName).Get());
    if (!value) value = Lookup(objects, valueName);
    if (!value) {
      KXError::SetNonSystemError(kSource, __LINE__, "ParseSpecDouble.VariableDoesntExist") << valueName;
      return 1;
    }
    return spec._SetSpec(name, value, 0);
  }
  if (attribute.doubleByVariable) {
    spec._SetDoubleVar(name, ReadNumber(text), 0);
    return 0;
  }
  return spec._SetDouble(name, ReadNumber(text), 0);
}

// An integer or a string: "@name" defines it by the value of the ID.
int ReadIntegerOrStringAttribute(KXSpecification& spec, KXString const& name, KXString const& text,
                                 KXAttribute const& attribute, ObjectTable& objects) {
  if (text.BeginWith(KX_Att)) {
    R<KXSpecification> value = Lookup(objects, text.SubKXString(1));
    if (!value) {
      KXError::SetNonSystemError(kSource, __LINE__, "Unstream.VariableDoesntExist") << text.SubKXString(1);
      return 1;
    }
    return spec._SetSpec(name, value, 0);
  }
  if (attribute.type == KXAttribute::Integer) return spec._SetInteger(name, text.ToInt(), 0);
  return spec._SetString(name, text, 1);
}

// An attribute the schema describes, read by its kind; a model object's ID
// not in the table yet is deferred.
int ReadSchemaAttribute(KXSpecification& spec, KXString const& name, KXString const& text, KXAttribute const& attribute,
                        ObjectTable& objects, KXTList<Deferred>& deferred) {
  switch (attribute.type) {
    case KXAttribute::Specification: {
      R<KXSpecification> value = Lookup(objects, text);
      if (!value) {
        deferred.Add(Deferred{name, text});
        return 0;
      }
      return spec._SetSpec(name, value, 0);
    }
    case KXAttribute::Double:
      return ReadDoubleAttribute(spec, name, text, attribute, objects);
    case KXAttribute::Integer:
    case KXAttribute::String:
      return ReadIntegerOrStringAttribute(spec, name, text, attribute, objects);
    case KXAttribute::Triple: {
      R<KXTriple> triple;
      if (KXSpecification::ParseTriple(text, objects, triple)) return 1;
      return spec._SetSpec(name, R<KXSpecification>(triple.Get()), 0);
    }
    default:
      return 0;
  }
}

// The element's attributes in their order; empty ones and those the schema
// does not describe are passed over.
int ReadAttributes(KXSpecification& spec, KXXmlDom const& element, AttributeTable const& attributes,
                   ObjectTable& objects, KXTList<Deferred>& deferred) {
  for (KXInteger i = 0; i < element.attributes.GetCount(); ++i) {
    KXString const name = element.attributes.KeyAt(i);
    KXString const text = element.attributes.ValueAt(i);
    if (text.IsEmpty()) continue;
    bool handled;
    if (ReadCommonAttribute(spec, name, text, objects, deferred, handled)) return 1;
    if (handled) continue;
    int found;
    KXAttribute const* attribute = attributes.Get(name, found);
    if (found && ReadSchemaAttribute(spec, name, text, *attribute, objects, deferred)) return 1;
  }
  return 0;
}

// A single value defined through a value holder: the writer nests the
// holder's element whatever the attribute's kind, so it is read back
// whatever the kind too.
bool IsHolderChild(KXXmlDom const& child, KXAttribute const& attribute) {
  return attribute.cardinality == 1 && child.children.GetCount() == 1 && IsHolderElement(child.children[0].name);
}

int ReadHolderChild(KXSpecification& spec, KXXmlDom const& child, ObjectTable& objects) {
  int failed;
  R<KXSpecification> holder = ReadNested(child.children[0], objects, failed);
  if (failed) return 1;
  if (!holder) return 0;
  holder->SetIsAggregatedBy(R<KXObject>(&spec));
  return spec._SetSpec(child.name, holder, 0);
}

// Model objects nested (owned) or named by ID (listed): owned ones belong
// to the model object; a single owned one defines the property, the others
// join the list.
int ReadSpecChildren(KXSpecification& spec, KXXmlDom const& child, KXAttribute const& attribute, ObjectTable& objects) {
  for (KXInteger j = 0; j < child.children.GetCount(); ++j) {
    KXXmlDom const& inner = child.children[j];
    R<KXSpecification> member;
    if (attribute.aggregated) {
      int failed;
      member = ReadNested(inner, objects, failed);
      if (failed) return 1;
    } else {
      member = Lookup(objects, inner.GetAttribute(KX_ID));
    }
    if (!member) {
      KXError::SetNonSystemError(kSource, __LINE__, "Unstream.SpecNull") << inner.GetAttribute(KX_ID);
      return 1;
    }
    if (!attribute.aggregated) {
      if (spec._AddSpec(child.name, member)) return 1;
      continue;
    }
    member->SetIsAggregatedBy(R<KXObject>(&spec));
    if (attribute.cardinality == 1 ? spec._SetSpec(child.name, member, 0) : spec._AddSpec(child.name, member)) return 1;
  }
  return 0;
}

// A double or an integer given by exactly one nested model object.
int ReadNumberChild(KXSpecification& spec, KXXmlDom const& child, KXAttribute const& attribute, ObjectTable& objects) {
  if (attribute.cardinality != 1 || child.children.GetCount() != 1) {
    KXError::SetNonSystemError(kSource, __LINE__, "Unstream.NotImplemented") << child.name;
    return 1;
  }
  KXXmlDom const& inner = child.children[0];
  int failed;
  R<KXSpecification> value = ReadNested(inner, objects, failed);
  if (failed) return 1;
  if (!value) {
    KXError::SetNonSystemError(kSource, __LINE__, "Unstream.SpecNull") << inner.GetAttribute(KX_ID);
    return 1;
  }
  return spec._SetSpec(child.name, value, 0);
}

// The texts of a string list: the entries' IDs, or their texts when the
// first entry has no ID.
int ReadStringChildren(KXSpecification& spec, KXXmlDom const& child, KXAttribute const& attribute) {
  if (child.children.GetCount() == 0) return 0;
  if (attribute.behavior == 1) return 1;
  bool const byText = child.children[0].GetAttribute(KX_ID).IsEmpty();
  for (KXInteger j = 0; j < child.children.GetCount(); ++j) {
    KXXmlDom const& inner = child.children[j];
    if (spec._AddString(child.name, byText ? inner.text : inner.GetAttribute(KX_ID))) return 1;
  }
  return 0;
}

// The child elements the schema describes, each read by its attribute's
// kind.
int ReadChildren(KXSpecification& spec, KXXmlDom const& element, AttributeTable const& attributes,
                 ObjectTable& objects) {
  for (KXInteger i = 0; i < element.children.GetCount(); ++i) {
    KXXmlDom const& child = element.children[i];
    int found;
    KXAttribute const* attribute = attributes.Get(child.name, found);
    if (!found) continue;
    int failed = 0;
    if (IsHolderChild(child, *attribute)) {
      failed = ReadHolderChild(spec, child, objects);
    } else if (attribute->type == KXAttribute::Specification) {
      failed = ReadSpecChildren(spec, child, *attribute, objects);
    } else if (attribute->type == KXAttribute::Double || attribute->type == KXAttribute::Integer) {
      failed = ReadNumberChild(spec, child, *attribute, objects);
    } else if (attribute->type == KXAttribute::String) {
      failed = ReadStringChildren(spec, child, *attribute);
    }
    if (failed) return 1;
  }
  return 0;
}

// The references deferred to the end of the element: an alternative the
// class offers defines the property; else the reference is recorded as
// missing for the current document.
int ResolveDeferred(KXSpecification& spec, KXTList<Deferred> const& deferred) {
  if (deferred.count == 0) return 0;
  R<KXSpecification> const me(&spec);
  R<KXDocument> const document = KXDocumentSeam::Current();
  for (Deferred const& pair : deferred) {
    R<KXSpecification> alternative;
    if (spec.SearchAlternativeSpec(pair.name, pair.id, alternative)) {
      int found;
      KXTList<KXSpecification::MissingSpec>& missing = *KXSpecification::_missingSpecs.GetCreate(document, found);
      KXSpecification::MissingSpec* entry = missing.Add();
      entry->spec = me;
      entry->property = pair.name;
      entry->id = pair.id;
      continue;
    }
    if (alternative && spec._SetSpec(pair.name, alternative, 0)) return 1;
  }
  return 0;
}

}  // namespace

int KXSpecification::Unstream(KXXmlDom const& element, KXTDictionary<KXString, KXAttribute> const& attributes,
                              KXTDictionary<KXString, R<KXSpecification>>& objects) {
  // Grows with the element: a file may defer as many references as it has
  // attributes.
  KXTList<Deferred> deferred;
  if (ReadAttributes(*this, element, attributes, objects, deferred)) return 1;
  if (ReadChildren(*this, element, attributes, objects)) return 1;
  if (ResolveDeferred(*this, deferred)) return 1;
  return Migrate(element);
}
