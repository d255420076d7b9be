// Whole model objects: the duplication procedures the classes combine, the
// comparison of two model objects, and the resolution of the references a
// model file left unresolved.

#include <cmath>

#include "KXContainer.h"
#include "KXDocumentSeam.h"
#include "KXError.h"
#include "KXLinkBase.h"
#include "KXModelObject.h"
#include "KXTHashtable.h"
#include "KXTruncToInt32.h"
#include "KXValue.h"
#include "KXVocabulary.h"
#include "KXXmlDom.h"

namespace {

char const kSource[] = "KX.Modelling/Sources/KXModelObject";

KXLinkBase* AsLink(KXSpecification* spec) {
  return spec && spec->GetType().Is(KXLinkBase::GetClassType()) ? static_cast<KXLinkBase*>(spec) : nullptr;
}

// The link's own copy for the document: what GetLink gives.
R<KXSpecification> OwnCopy(KXLinkBase const& link, R<KXDocument> const& document) {
  return R<KXSpecification>(link.GetLink(document).Get());
}

// The aggregated flag of the class's attribute of the name: 0 when the
// schema does not describe it.
int IsAggregated(KXSpecification const& spec, KXString const& name) {
  int found;
  KXTDictionary<KXString, KXAttribute> const* attributes =
      KXSpecification::_dataModel.Get(spec.GetType().GetName(), found);
  if (!found) return 0;
  KXAttribute const* attribute = attributes->Get(name, found);
  return found && attribute->aggregated;
}

// The copy gets an activation variable of its own holding the value of the
// source's, when the source's is a value.
void CopyActivation(R<KXSpecification> const& value, KXSpecification& copy) {
  KXSpecification* object = value.Get();
  if (!object || !object->GetType().Is(KXValue::GetClassType())) return;
  double const number = static_cast<KXValue*>(object)->EvalDouble();
  (void)copy.SetSpecActivated(KXTruncToInt32(number));
}

R<KXSpecification> FromTable(KXSpecification::DuplicationTable& table, R<KXSpecification> const& source, int& found) {
  return *table.Get(source, found);
}

// A copy taken for a source entry that has none in the table yet: a link's
// own copy, else what RecSmartDuplicate makes; null when that fails.
R<KXSpecification> SmartCopy(R<KXSpecification> const& source, KXSpecification::DuplicationTable& table,
                             R<KXDocument> const& document) {
  if (KXLinkBase* link = AsLink(source.Get())) return OwnCopy(*link, document);
  R<KXSpecification> copy;
  if (source->RecSmartDuplicate(table, copy)) return R<KXSpecification>();
  return copy;
}

// The new copy of an aggregated entry belongs to the holder's copy. A source
// taken as it is keeps its owner: were the copy to own it, deleting the copy
// would delete what the source still holds.
void Aggregate(R<KXSpecification> const& taken, R<KXSpecification> const& source, KXSpecification& holder) {
  if (taken && taken.Get() != source.Get()) taken->SetIsAggregatedBy(R<KXObject>(&holder));
}

}  // namespace

// ---------------------------------------------------------------- duplication

R<KXSpecification> KXSpecification::Duplicate() const {
  DuplicationTable table;
  return Duplicate(table);
}

namespace {

// A local value set on the copy, by its kind.
int SetLocal(KXSpecification& copy, KXString const& name, KXString const& value) {
  return copy._SetString(name, value, 0);
}
int SetLocal(KXSpecification& copy, KXString const& name, double value) { return copy._SetDouble(name, value, 0); }
int SetLocal(KXSpecification& copy, KXString const& name, int value) { return copy._SetInteger(name, value, 0); }

// Every local value of a kind, set on the copy; a value the copy refuses is
// passed over.
template <class T>
void CopyLocalValues(KXSpecificationIteratorData<T> values, KXSpecification& copy) {
  while (values.Next()) {
    KXString name;
    T value;
    if (values.Get(name, value) == 0) (void)SetLocal(copy, name, value);
  }
}

}  // namespace

int KXSpecification::CommonDuplicate(DuplicationTable* table, R<KXSpecification>& copy) const {
  copy = InstanciateFromClassName(GetType().GetName());
  if (!copy) return 1;
  copy->SetDuplicatedFrom(R<KXSpecificationBase>(this), 1);
  if (table) table->Set(R<KXSpecification>(this), copy);
  CopyLocalValues(_GetAllString(), *copy);
  CopyLocalValues(_GetAllDouble(), *copy);
  CopyLocalValues(_GetAllInteger(), *copy);
  copy->SetLabel(GetLabel(1));
  return 0;
}

namespace {

// The current document of a duplication: "_Duplicate.DocNull" without one.
int CurrentDocument(R<KXDocument>& document) {
  document = KXDocumentSeam::Current();
  if (document.GetObject()) return 0;
  KXError::SetNonSystemError(kSource, __LINE__, "_Duplicate.DocNull");
  return 1;
}

// The properties the source's model objects define, each defined on the
// copy by what take gives for it (take answers 1 to end the copy);
// "_activated_" gets an activation variable of the copy's own.
template <class Take>
int CopyDefiners(KXSpecification const& source, KXSpecification& copy, Take take) {
  KXSpecificationIteratorSpec properties = source._GetAllSpecification(0);
  while (properties.Next()) {
    KXString name;
    R<KXSpecification> value;
    (void)properties.Get(name, value);
    if (name == KX_activated_) {
      CopyActivation(value, copy);
      continue;
    }
    R<KXSpecification> taken;
    if (take(name, value, taken) || copy._SetSpec(name, taken, 0)) return 1;
  }
  return 0;
}

// Every member of the source's lists of model objects handed to add with
// its list's name and whether the list owns its members; add answers 1 to
// end the copy.
template <class Add>
int CopyListMembers(KXSpecification const& source, Add add) {
  KXSpecificationIteratorSpecList lists = source._GetAllSpecList(0);
  while (lists.Next()) {
    KXString name;
    KXTList<R<KXSpecification>> const members(lists.Get(name));
    int const aggregated = IsAggregated(source, name);
    for (R<KXSpecification> const& member : members)
      if (add(name, member, aggregated)) return 1;
  }
  return 0;
}

}  // namespace

int KXSpecification::_Duplicate(R<KXSpecification>& copy) const {
  R<KXDocument> document;
  if (CurrentDocument(document) || CommonDuplicate(nullptr, copy)) return 1;
  KXSpecification& target = *copy;
  int const failed =
      CopyDefiners(*this, target, [&](KXString const&, R<KXSpecification> const& value, R<KXSpecification>& taken) {
        taken = value;
        if (KXLinkBase* link = AsLink(value.Get())) taken = OwnCopy(*link, document);
        return 0;
      });
  if (failed) return 1;
  return CopyListMembers(*this, [&](KXString const& name, R<KXSpecification> member, int aggregated) {
    if (aggregated) {
      KXError::SetNonSystemError(kSource, __LINE__, "_Duplicate.NotSupportedYet");
      return 1;
    }
    if (KXLinkBase* link = AsLink(member.Get())) member = OwnCopy(*link, document);
    if (member) (void)target._AddSpec(name, member);
    return 0;
  });
}

int KXSpecification::_RecDuplicate(DuplicationTable& table, R<KXSpecification>& copy) const {
  R<KXDocument> document;
  if (CurrentDocument(document) || CommonDuplicate(&table, copy)) return 1;
  KXSpecification& target = *copy;
  int const failed = CopyDefiners(
      *this, target, [&](KXString const& name, R<KXSpecification> const& source, R<KXSpecification>& taken) {
        int found;
        taken = FromTable(table, source, found);
        if (found) return 0;
        taken = SmartCopy(source, table, document);
        if (!taken) taken = source;
        if (IsAggregated(*this, name)) Aggregate(taken, source, target);
        table.Set(source, taken);
        return 0;
      });
  if (failed) return 1;
  return CopyListMembers(*this, [&](KXString const& name, R<KXSpecification> const& source, int aggregated) {
    int found;
    R<KXSpecification> taken = FromTable(table, source, found);
    if (!found) {
      taken = SmartCopy(source, table, document);
      if (!taken) {
        if (!aggregated) return 1;
        taken = source;
      }
      table.Set(source, taken);
    }
    if (aggregated) Aggregate(taken, source, target);
    return target._AddSpec(name, taken);
  });
}

int KXSpecification::_DuplicateSpecAndAggregated(DuplicationTable& table, R<KXSpecification>& copy) const {
  R<KXDocument> document;
  if (CurrentDocument(document) || CommonDuplicate(&table, copy)) return 1;
  KXSpecification& target = *copy;
  int const failed = CopyDefiners(
      *this, target, [&](KXString const& name, R<KXSpecification> const& source, R<KXSpecification>& taken) {
        if (!IsAggregated(*this, name)) {
          taken = source;
          if (KXLinkBase* link = AsLink(source.Get())) taken = OwnCopy(*link, document);
          return 0;
        }
        int found;
        taken = FromTable(table, source, found);
        if (found) return 0;
        if (source->_DuplicateSpecAndAggregated(table, taken)) {
          KXError::SetNonSystemError(kSource, __LINE__, "_Duplicate._DuplicateSpecAndAggregated");
          return 1;
        }
        // The copy of an owned child belongs to the copy of its owner, as the
        // source belongs to its own.
        Aggregate(taken, source, target);
        return 0;
      });
  if (failed) return 1;
  return CopyListMembers(*this, [&](KXString const& name, R<KXSpecification> const& source, int aggregated) {
    R<KXSpecification> taken = source;
    if (aggregated) {
      int found;
      taken = FromTable(table, source, found);
      if (!found) {
        taken = SmartCopy(source, table, document);
        if (!taken) taken = source;
        table.Set(source, taken);
      }
      Aggregate(taken, source, target);
    } else if (KXLinkBase* link = AsLink(source.Get())) {
      taken = OwnCopy(*link, document);
    }
    return target._AddSpec(name, taken);
  });
}

int KXSpecification::DuplicateSpecAtt(KXString const& name, KXSpecification& target, DuplicationTable& table) const {
  R<KXSpecification> value;
  if (_GetSpec(name, value) || !value) return 0;
  int found;
  R<KXSpecification> copy = FromTable(table, value, found);
  if (!found) {
    copy = value->Duplicate(table);
    table.Set(value, copy);
  }
  return target._SetSpec(name, copy, 0);
}

int KXSpecification::SpecCompare(R<KXSpecification> const& other) const {
  // A model file names what an object was duplicated from: a chain read from
  // one may loop, and is then walked once.
  KXTHashtable<R<KXSpecificationBase>> met;
  for (R<KXSpecificationBase> at(other); at; at = at->GetDuplicatedFrom()) {
    if (at.Get() == this) return 1;
    if (met.Contains(at)) return 0;
    met.Insert(at);
  }
  return 0;
}

// ---------------------------------------------------------------- comparison

namespace {

template <class T>
KXTDictionary<KXString, T> Table(KXSpecificationIteratorData<T> values) {
  KXTDictionary<KXString, T> table;
  while (values.Next()) {
    KXString name;
    T value{};
    if (values.Get(name, value) == 0) table.Set(name, value);
  }
  return table;
}

bool Same(KXString const& a, KXString const& b) { return a == b; }
bool Same(int a, int b) { return a == b; }
bool Same(double a, double b) { return a == b; }  // NaN differs from everything

// The smaller table (the first on a tie) walked against the other; a name
// the other lacks compares with the kind's empty value.
template <class T>
bool SameValues(KXTDictionary<KXString, T> const& first, KXTDictionary<KXString, T> const& second) {
  KXTDictionary<KXString, T> const& walked = first.GetCount() <= second.GetCount() ? first : second;
  KXTDictionary<KXString, T> const& other = &walked == &first ? second : first;
  for (KXInteger i = 0; i < walked.GetCount(); ++i) {
    int found;
    T const* value = other.Get(walked.KeyAt(i), found);
    if (!Same(walked.ValueAt(i), found ? *value : T{})) return false;
  }
  return true;
}

}  // namespace

int KXSpecification::Compare(R<KXSpecification> const& other) const {
  KXSpecification const* that = other.Get();
  if (!that) return 1;
  if (!SameValues(Table(_GetAllString()), Table(that->_GetAllString()))) return 1;
  if (!SameValues(Table(_GetAllDouble()), Table(that->_GetAllDouble()))) return 1;
  if (!SameValues(Table(_GetAllInteger()), Table(that->_GetAllInteger()))) return 1;

  auto definers = [](KXSpecification const& spec) {
    KXTDictionary<KXString, R<KXSpecification>> table;
    KXSpecificationIteratorSpec properties = spec._GetAllSpecification(2);
    while (properties.Next()) {
      KXString name;
      R<KXSpecification> value;
      if (properties.Get(name, value) == 0) table.Set(name, value);
    }
    return table;
  };
  KXTDictionary<KXString, R<KXSpecification>> const mine = definers(*this), theirs = definers(*that);
  if (mine.GetCount() != theirs.GetCount()) return 1;
  for (KXInteger i = 0; i < mine.GetCount(); ++i) {
    int found;
    R<KXSpecification> const* value = theirs.Get(mine.KeyAt(i), found);
    if (!found || value->Get() != mine.ValueAt(i).Get()) return 1;
  }

  auto lists = [](KXSpecification const& spec) {
    KXTDictionary<KXString, KXTList<R<KXSpecification>>> table;
    KXSpecificationIteratorSpecList all = spec._GetAllSpecList(2);
    while (all.Next()) {
      KXString name;
      KXTList<R<KXSpecification>> const& members = all.Get(name);
      table.Set(name, members);
    }
    return table;
  };
  KXTDictionary<KXString, KXTList<R<KXSpecification>>> const myLists = lists(*this), theirLists = lists(*that);
  if (myLists.GetCount() != theirLists.GetCount()) return 1;
  for (KXInteger i = 0; i < myLists.GetCount(); ++i) {
    KXTList<R<KXSpecification>> const& members = myLists.ValueAt(i);
    KXTList<R<KXSpecification>> const& others = theirLists.Get(myLists.KeyAt(i));
    if (members.count != others.count) return 1;
    // Each entry takes the first entry of the other list not matched yet.
    KXTList<char> matched;
    matched.AddSet(others.count);
    for (KXInteger k = 0; k < others.count; ++k) matched[k] = 0;
    for (R<KXSpecification> const& member : members) {
      KXInteger k = 0;
      while (k < others.count && (matched[k] || others[k].Get() != member.Get())) ++k;
      if (k == others.count) return 1;
      matched[k] = 1;
    }
  }
  return 0;
}

// ---------------------------------------------------------------- unresolved references

namespace {

// A catalogue query link, a class of the catalogues above this module.
bool IsCatalogQueryLink(KXSpecification const& spec) {
  KXType const& type = KXType::Get(KXString(u"KXLinkCatalogQuery"));
  return &type != &KXType::Null && spec.GetType().Is(type);
}

// A catalogue query link whose target is gone leaves the model: deleted
// when nothing holds it, taken out of its container first when that is its
// only father. 1 when it went.
int DropCatalogQuery(R<KXSpecification> const& spec) {
  KXSpecificationBase::FatherTable const& fathers = spec->GetFatherTable();
  if (fathers.GetCount() == 0) {
    delete spec.Get();
    return 1;
  }
  if (fathers.GetCount() != 1) return 0;
  KXSpecificationBase* father = fathers.KeyAt(0).Get();
  if (!father || !father->GetType().Is(KXContainer::GetClassType())) return 0;
  R<KXSpecification> member(spec);
  (void)static_cast<KXContainer*>(father)->_RemoveSpecInList(KX_Specifications, member);
  delete spec.Get();
  return 1;
}

}  // namespace

int KXSpecification::ResolveMissingSpec(R<KXDocument> const& document) {
  if (!document.GetObject()) {
    KXError::SetNonSystemError(kSource, __LINE__, "ResolveMissingSpec.DocNull");
    return 1;
  }
  KXDocumentSeam* seam = KXDocumentSeam::Get();
  KXTDictionary<KXString, R<KXSpecification>> scratch;
  KXTDictionary<KXString, R<KXSpecification>>* ids = seam ? seam->GetIDTable(document) : nullptr;
  if (!ids) ids = &scratch;
  // The entries are taken out pass by pass: a model object made from its
  // element may record references of its own, which the next pass resolves.
  for (;;) {
    int found;
    KXTList<MissingSpec>* recorded = _missingSpecs.Get(document, found);
    if (!found) return 0;
    KXTList<MissingSpec> entries(std::move(*recorded));
    _missingSpecs.Remove(document);
    if (entries.count == 0) return 0;
    for (MissingSpec const& entry : entries) {
      R<KXSpecification> const holder = entry.spec;
      if (!holder) continue;
      R<KXSpecification> target;
      if (!entry.id.IsEmpty()) target = *ids->Get(entry.id, found);
      if (!target) {
        if (entry.property == KX_activated_) continue;
        if (entry.element) {
          KXString const name = entry.elementName.IsEmpty() ? entry.element->name : entry.elementName;
          target = Instanciate(name);
          if (target && target->Unstream(*entry.element, *ids)) {
            delete target.Get();
            _missingSpecs.Remove(document);
            return 1;
          }
        }
      }
      if (target) {
        if (holder->_SetSpec(entry.property, target, 0)) {
          _missingSpecs.Remove(document);
          return 1;
        }
        continue;
      }
      if (IsCatalogQueryLink(*holder) && DropCatalogQuery(holder)) continue;
      KXError::SetNonSystemError(kSource, __LINE__, "ResolveMissingSpec.specNotFound")
          << entry.property + u" " + entry.id;
      _missingSpecs.Remove(document);
      return 1;
    }
  }
}
