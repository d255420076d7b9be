// Instantiation by class name, the data-model schema resources and the
// parse operations that turn model-file texts into property values.

#include "KXContainer.h"
#include "KXDocumentSeam.h"
#include "KXElementName.h"
#include "KXError.h"
#include "KXFactories.h"
#include "KXMathFactory.h"
#include "KXSpecPath.h"
#include "KXModelObject.h"
#include "KXStreamBufferRsc.h"
#include "KXTriple.h"
#include "KXValuePath.h"
#include "KXVocabulary.h"
#include "KXXmlParser.h"

KXTDictionary<KXString, KXString> KXSpecification::_dicoClassMigration;
KXTDictionary<KXString, KXString> KXSpecificationBase::_typeContainer;

namespace {

// Reported under the model object class's own message file.
char const kSource[] = "KX.Modelling/Sources/KXModelObject";

void (*gRegistration)() = nullptr;

// Old class names of model files and the classes that replaced them.
char16_t const* const kMigration[][2] = {
    {u"KXAttDefinedByDouble", u"KXAttWithDataDouble"}, {u"KXKitOptColdEquipment", u"KXKitOptRefrigerator"},
    {u"KXKitOptDT", u"KXKitOptDiningTable"},           {u"KXKitchenFront", u"KXModularStorageFront"},
    {u"KXKitchenPlinth", u"KXModularStoragePlinth"},   {u"KXKitchenStrip", u"KXModularStorageStrip"},
    {u"KXKitOptUnit", u"KXMSOptUnit"}};

R<KXSpecification> Make(KXString const& className) {
  KXSpecification* spec = KXSpecificationFactory(className);
  if (!spec) spec = KXSpecificationFactory(KXSpecification::_dicoClassMigration.Get(className));
  return R<KXSpecification>(spec);
}

// One schema resource, parsed. 0, or 1 with the reason.
int ReadResource(char16_t const* name, KXXmlDom& dom) {
  KXStreamBufferRsc stream;
  if (stream.Open(KXString(name))) {
    KXError::SetNonSystemError(kSource, __LINE__, "ReadDataModel.Open") << KXString(name);
    return 1;
  }
  if (KXXmlParser::Parse(stream, dom)) {
    KXError::SetNonSystemError(kSource, __LINE__, "ReadDataModel.Parse") << KXString(name);
    return 1;
  }
  return 0;
}

bool IsTrue(KXString const& text) { return !text.IsEmpty() && text.ToBool(); }

// Applies one "Attribute" element to the class's table.
void ReadAttribute(KXXmlDom const& element, KXTDictionary<KXString, KXAttribute>& attributes) {
  KXString name = element.GetAttribute(KX_ID);
  bool const list = element.GetAttribute(KX_cardinality) == u"*";
  if (list) name += KXString(u"s");
  int found;
  KXAttribute& attribute = *attributes.GetCreate(name, found);
  if (list) attribute.cardinality = -1;
  KXString const type = element.GetAttribute(KX_type);
  if (type == KX_DoubleSpec) {
    attribute.type = KXAttribute::Double;
    attribute.doubleByVariable = 1;
  } else if (type == KX_Specification || type == KX_Double || type == KX_Integer || type == KX_String ||
             type == KX_Triple) {
    (void)attribute.SetType(type);
  } else {
    return;  // an unknown kind: the rest of the element is not read
  }
  attribute.defaultText = element.GetAttribute(KX_default);
  if (IsTrue(element.GetAttribute(KX_aggregated))) attribute.aggregated = 1;
  KXString const behavior = element.GetAttribute(KX_behavior);
  if (behavior == u"Neutral") attribute.behavior = 1;
  if (behavior == u"Out") attribute.behavior = 2;
  if (element.children.GetCount() > 0 && element.children[0].name == u"Values") {
    KXXmlDom const& values = element.children[0];
    for (KXInteger i = 0; i < values.children.GetCount(); ++i) attribute.values.Add(values.children[i].text);
  }
}

}  // namespace

bool KXIsWholeClassElementName(KXString const& name) {
  if (!name.BeginWith(KX_ClassNamePrefix)) return true;
  KXString const rest = name.SubKXString(2);
  static char16_t const digits[] = u"0123456789";
  for (int i = 0; i < 10; ++i)
    if (rest.BeginWith(KXString(digits + i, 1))) return true;
  return false;
}

void KXSpecification::SetDataModelRegistration(void (*registration)()) { gRegistration = registration; }

R<KXSpecification> KXSpecification::Instanciate(KXString const& name) {
  R<KXSpecification> spec = Make(KX_ClassNamePrefix + name);
  // Classes without the prefix, or whose name after it begins with a digit,
  // are written by their whole name; any other name with the prefix (such
  // as "KXWall") names no element.
  if (!spec && KXIsWholeClassElementName(name)) spec = Make(name);
  return spec;
}

R<KXSpecification> KXSpecification::Instanciate(KXString const& name, KXString const& id) {
  R<KXSpecification> spec = Instanciate(name);
  if (spec && !id.IsEmpty()) spec->SetID(id);
  return spec;
}

R<KXSpecification> KXSpecification::InstanciateFromClassName(KXString const& className) { return Make(className); }

int KXSpecification::ReadDataModel() {
  if (_dicoClassMigration.GetCount() == 0)
    for (auto const& row : kMigration) _dicoClassMigration.Set(KXString(row[0]), KXString(row[1]));
  KXXmlDom main, automatic;
  if (ReadResource(u"KXDataModel.xml", main) || ReadResource(u"KXDataModel_auto.xml", automatic)) return 1;
  return ReadDataModel(main, automatic);
}

int KXSpecification::ReadDataModel(KXXmlDom const& main, KXXmlDom const& automatic) {
  if (_dicoClassMigration.GetCount() == 0)
    for (auto const& row : kMigration) _dicoClassMigration.Set(KXString(row[0]), KXString(row[1]));
  // A run after the first (the login runs the start-up again) starts from
  // empty tables, so that attributes and their values are not filed twice.
  _dataModel.RemoveAll();
  _typeContainer.RemoveAll();
  for (KXInteger i = 0; i < main.children.GetCount(); ++i) {
    KXXmlDom const* element = &main.children[i];
    if (element->name != KX_Specification) continue;
    KXString const id = element->GetAttribute(KX_ID);
    if (IsTrue(element->GetAttribute(KX_AutoDef))) {
      KXXmlDom const* definition = nullptr;
      for (KXInteger j = 0; j < automatic.children.GetCount() && !definition; ++j)
        if (automatic.children[j].GetAttribute(KX_ID) == id) definition = &automatic.children[j];
      if (!definition) {
        KXError::SetNonSystemError(kSource, __LINE__, "KXSpecification.ReadDataModel.SpecificationNotFound") << id;
        return 1;
      }
      element = definition;
    }
    KXString const container = element->GetAttribute(KXString(u"container"));
    if (!container.IsEmpty()) _typeContainer.Set(id, container);
    int found;
    KXTDictionary<KXString, KXAttribute>& attributes = *_dataModel.GetCreate(id, found);
    for (KXInteger j = 0; j < element->children.GetCount(); ++j)
      if (element->children[j].name == KX_Attribute) ReadAttribute(element->children[j], attributes);
  }
  if (gRegistration) gRegistration();
  // Inheritance: each class takes over the attributes of every ancestor the
  // schema describes, the farthest one last.
  for (KXInteger i = 0; i < _dataModel.GetCount(); ++i) {
    KXType const& type = KXType::Get(_dataModel.KeyAt(i));
    if (&type == &KXType::Null) continue;
    for (KXType const* up = &type.GetParent(); up != &KXType::Null; up = &up->GetParent()) {
      int found;
      KXTDictionary<KXString, KXAttribute> const* inherited = _dataModel.Get(up->GetName(), found);
      if (!found) continue;
      KXTDictionary<KXString, KXAttribute> copy = *inherited;  // the table below may grow
      KXTDictionary<KXString, KXAttribute>& own = *_dataModel.Get(_dataModel.KeyAt(i), found);
      for (KXInteger j = 0; j < copy.GetCount(); ++j) own.Set(copy.KeyAt(j), copy.ValueAt(j));
    }
  }
  return 0;
}

int KXSpecification::ParseLabel(KXXmlDom const& element, R<KXSpecification> const& spec) {
  KXString const label = element.GetAttribute(KX_label);
  if (!label.IsEmpty() && spec) spec->SetLabel(label);
  return 0;
}

R<KXSpecification> KXSpecification::ParseSpecification(KXTDictionary<KXString, R<KXSpecification>>& objects,
                                                       KXString const& id) {
  int found;
  R<KXSpecification> const* known = objects.Get(id, found);
  if (found && *known) return *known;
  if (id.Find(KX_arrow) < 0) return R<KXSpecification>();
  auto* path = new KXSpecPath();
  (void)path->_SetDataWithDefinedBy<KXString>(path->path, id, 0x10000, 0);
  path->SetID(id);
  R<KXSpecification> spec(path);
  objects.Set(id, spec);
  return spec;
}

int KXSpecification::ParseSpecDouble(R<KXSpecification> spec, KXTDictionary<KXString, R<KXSpecification>>& objects,
                                     KXString const& text, KXString const& name, int angle) {
  if (text.IsEmpty()) {
    KXError::SetNonSystemError(kSource, __LINE__, "ParseSpecDouble.iValue_Length_0")
        << (spec ? spec->GetID() : KXString()) + KXString(u" ") + name;
    return 1;
  }
  if (!spec) return 1;
  if (text.BeginWith(KX_Att)) {
    KXString const valueName = text.SubKXString(1);
    // The named constants first, then the objects by ID.
    R<KXSpecification> value(KXMathFactory::GetConstant(valueName).Get());
    int found;
    if (!value) value = *objects.Get(valueName, found);
    if (!value && valueName.Find(KX_arrow) >= 0) {
      auto* path = new KXValuePath(KXAttribute::Double);
      (void)path->_SetDataWithDefinedBy<KXString>(path->path, valueName, 1, 0);
      path->SetID(valueName);
      value = R<KXSpecification>(path);
      objects.Set(valueName, value);
    }
    if (!value) {
      KXError::SetNonSystemError(kSource, __LINE__, "ParseSpecDouble.VariableDoesntExist") << valueName;
      return 1;
    }
    (void)spec->_SetSpec(name, value, 0);
    return 0;
  }
  double number = text.ToDouble();
  if (angle) number *= 0.017453292519943295;
  (void)spec->_SetDouble(name, number, 0);
  return 0;
}

int KXSpecification::ParseTriple(KXString const& text, KXTDictionary<KXString, R<KXSpecification>>& objects,
                                 R<KXTriple>& triple) {
  auto* made = new KXTriple();
  triple = R<KXTriple>(made);
  KXInteger const first = text.Find(u',');
  KXInteger const second = first < 0 ? -1 : text.Find(u',', first + 1);
  if (second < 0) {
    KXError::SetNonSystemError(kSource, __LINE__, "KXModelParser::ParseTriple.TripleBadFormat") << text;
    return 1;
  }
  R<KXSpecification> spec(made);
  KXString const parts[3] = {text.SubKXString(0, first), text.SubKXString(first + 1, second - first - 1),
                             text.SubKXString(second + 1)};
  for (int i = 0; i < 3; ++i) {
    if (ParseSpecDouble(spec, objects, parts[i], i == 0 ? KX_x : i == 1 ? KX_y : KX_z, 0)) {
      KXError::SetNonSystemError(kSource, __LINE__, "KXModelParser::ParseTriple.TripleBadFormat") << text;
      delete made;
      triple = R<KXTriple>();
      return 1;
    }
  }
  return 0;
}

void KXFindName(R<KXSpecification> const&, int& counter, KXString& base, KXString& name) {
  R<KXDocument> const document = KXDocumentSeam::Current();
  KXDocumentSeam* seam = KXDocumentSeam::Get();
  if (!document.GetObject() || !seam) return;
  while (seam->GetObject(document, name)) {
    ++counter;
    name = base + KX_Dot + KXString::Format(counter);
  }
}
