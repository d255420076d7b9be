#include "KXModelObject.h"

#include <cstdlib>

#include "KXAttWithData.h"
#include "KXChangeLog.h"
#include "KXContainer.h"
#include "KXDocumentSeam.h"
#include "KXError.h"
#include "KXLinkBase.h"
#include "KXMathFactory.h"
#include "KXModelObjectIntrospector.h"
#include "KXModelObject_CL.h"
#include "KXFactories.h"
#include "KXTruncToInt32.h"
#include "KXValue.h"
#include "KXVariable.h"

KX_DEFINE_TYPE(KXSpecification, KXSpecificationBase)

KXTDictionary<KXString, KXTDictionary<KXString, KXAttribute>> KXSpecification::_dataModel;


namespace {

char const kSource[] = "KX.Modelling/Sources/KXModelObject";

// The class name of the change-log items of every model object.
KXString const& ClassName() {
  static KXString const name(u"KXSpecification");
  return name;
}

KXString const& Specifications() {
  static KXString const name(u"Specifications");
  return name;
}

KXSpecificationIntrospector& Introspector() { return KXSpecificationIntrospector::Instance(); }

KXLinkBase* AsLink(KXSpecificationBase* spec) {
  return spec && spec->GetType().Is(KXLinkBase::GetClassType()) ? static_cast<KXLinkBase*>(spec) : nullptr;
}

R<KXSpecification> AsSpec(R<KXSpecificationBase> const& spec) { return R<KXSpecification>(spec); }

// The model objects met along a "childSpec" chain: at most kMaxChildChain
// links, each model object once.
class ChildChain {
 public:
  explicit ChildChain(KXSpecification const* start) { _met[_count++] = start; }
  /// False, and the chain broken, when the model object was met before or
  /// the chain is too long.
  bool Enter(KXSpecification const* spec) {
    if (_count > KXSpecification::kMaxChildChain) return _Break();
    for (int i = 0; i < _count; ++i)
      if (_met[i] == spec) return _Break();
    _met[_count++] = spec;
    return true;
  }
  bool IsBroken() const { return _broken; }

 private:
  bool _Break() {
    _broken = true;
    return false;
  }
  KXSpecification const* _met[KXSpecification::kMaxChildChain + 2];
  int _count = 0;
  bool _broken = false;
};

// The local getter of each kind, virtual.
int GetLocal(KXSpecification const& spec, KXString const& name, double& value) {
  return spec._GetDoubleLocal(name, value);
}
int GetLocal(KXSpecification const& spec, KXString const& name, int& value) {
  return spec._GetIntegerLocal(name, value);
}

// The raw "childSpec" definer, without link resolution or activation test.
R<KXSpecification> RawChild(KXSpecification const& spec) {
  R<KXSpecificationBase> child;
  if (spec.childSpec.GetSpecIFP(child)) return R<KXSpecification>();
  return AsSpec(child);
}

int StringAlongChain(KXSpecification const& spec, KXString const& name, KXString& value, ChildChain& chain);
int DirectSpecAlongChain(KXSpecification const& spec, KXString const& name, R<KXSpecification>& out,
                         ChildChain& chain);

}  // namespace

namespace {

// The entry of a dying model object in a list of the holder: the entry of
// the model object itself (a link to it is another father). When the
// holder holds it once, it is searched from both ends at once: members that
// die in list order or last first cost nothing to find (and removing the
// last entry moves nothing), so a list is not searched again and again as
// its members die.
KXInteger IndexOfDying(KXSpecification const& holder, KXSpecification::SpecListProperty::KXInstance const& list,
                       KXSpecificationBase const* dying) {
  int found;
  auto const* info = dying->GetFatherTable().Get(R<KXSpecificationBase>(&holder), found);
  if (found && info->count == 1) return list.FindOnlySpec(dying);
  return list.FindSpec(dying);
}

}  // namespace

// ---------------------------------------------------------------- life cycle

// GCC takes the recording of the new block's address for a read of the
// block, which is not yet constructed.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
void* KXSpecification::operator new(std::size_t size) {
  void* block = std::malloc(size);
  if (!block) KXOutOfMemory();
  KXChangeLog::LogNew(block);
  return block;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

void KXSpecification::operator delete(void* block) { std::free(block); }

void KXSpecification::operator delete(KXSpecification* spec, std::destroying_delete_t) {
  // The object is still whole: its properties let go of what they hold (and
  // delete what it aggregates) before any destructor runs.
  spec->_DestroyProperties();
  spec->~KXSpecification();
  std::free(spec);
}

KXSpecification::KXSpecification() {
  R<KXDocument> document = KXDocumentSeam::Current();
  bool createsResults = false;
  if (!document.GetObject()) {
    _isResult = 1;
  } else {
    createsResults = KXDocumentSeam::Get()->GetCreationMode(document) == 1;
    if (createsResults) _isResult = 1;
    KXDocumentSeam::Get()->AddObject(document, this);
  }
  KXChangeLog::LogConstruct(this);
  // The creation is recorded once the object exists, so that the change log
  // holds a reference to a constructed object.
  if (!createsResults) KXChangeLog::LogCreate(this, ClassName());
}

KXSpecification::~KXSpecification() {
  KXChangeLog::LogDestruct(this);
  KXChangeLog::AddDestroyObject(this);
  R<KXSpecification> me(this);
  KXTList<R<KXSpecificationBase>> fathers;
  FatherTable const& table = GetFatherTable();
  for (KXInteger i = 0; i < table.GetCount(); ++i) fathers.Add(table.KeyAt(i));
  for (KXInteger i = fathers.count - 1; i >= 0; --i) {
    KXSpecificationBase* father = fathers[i].Get();
    if (!father || !father->GetType().Is(KXSpecification::GetClassType())) continue;
    KXSpecification* holder = static_cast<KXSpecification*>(father);
    if (father->GetType().Is(KXContainer::GetClassType())) {
      SpecListProperty const* descriptor = nullptr;
      KXSpecification* owner = holder->_FindSpecList(Specifications(), descriptor);
      if (!owner) continue;
      KXInteger index = IndexOfDying(*owner, descriptor->GetInstance(*owner), this);
      if (index >= 0) (void)owner->_RemoveSpecInList(Specifications(), static_cast<int>(index));
    } else {
      father->SaveToChangeLog();
      holder->_RemoveSpecBeforeDelete(me);
    }
  }
  if (KXDocumentSeam* seam = KXDocumentSeam::Get()) {
    R<KXDocument> document = seam->GetDocument(this);
    if (document.GetObject()) (void)seam->RemoveObject(document, _id, this);
  }
  KXChangeLog::RemoveDestroyObject(this);
  // The deletion is recorded while the object's change-log ID still answers
  // (references to it read null once it is destroyed), and after its
  // fathers' records, so that undo makes it again before they take it back.
  KXChangeLog::LogDelete(this, ClassName());
}

void KXSpecification::_DestroyProperties() {
  KXSpecificationIntrospector& introspector = Introspector();
  KXSpecificationIntrospector::Table<KXSpecificationProperty<int>> const* integers = nullptr;
  KXSpecificationIntrospector::Table<KXSpecificationProperty<double>> const* doubles = nullptr;
  KXSpecificationIntrospector::Table<KXSpecificationProperty<KXString>> const* strings = nullptr;
  KXSpecificationIntrospector::Table<SpecProperty> const* specs = nullptr;
  KXSpecificationIntrospector::Table<SpecListProperty> const* lists = nullptr;
  if (introspector.GetAllProperty(*this, integers) == 0)
    for (KXInteger i = 0; i < integers->GetCount(); ++i) integers->ValueAt(i)->GetInstance(*this)._DestroyForOwner(*this);
  if (introspector.GetAllProperty(*this, doubles) == 0)
    for (KXInteger i = 0; i < doubles->GetCount(); ++i) doubles->ValueAt(i)->GetInstance(*this)._DestroyForOwner(*this);
  if (introspector.GetAllProperty(*this, strings) == 0)
    for (KXInteger i = 0; i < strings->GetCount(); ++i) strings->ValueAt(i)->GetInstance(*this)._DestroyForOwner(*this);
  if (introspector.GetAllProperty(*this, specs) == 0)
    for (KXInteger i = 0; i < specs->GetCount(); ++i) specs->ValueAt(i)->GetInstance(*this)._DestroyForOwner(*this);
  if (introspector.GetAllPropertyList(*this, lists) == 0)
    for (KXInteger i = 0; i < lists->GetCount(); ++i) lists->ValueAt(i)->GetInstance(*this)._DestroyForOwner(*this);
  // The own properties, also of a class the introspector does not know.
  _activated_._DestroyForOwner(*this);
  childSpec._DestroyForOwner(*this);
  copiedSpec._DestroyForOwner(*this);
}

R<KXSpecification> KXSpecification::GetFather(KXType const& type) const {
  return AsSpec(KXSpecificationBase::GetFather(type));
}

namespace {

R<KXSpecification> ActiveDefiner(KXSpecification::SpecProperty::KXInstance const& instance) {
  R<KXSpecificationBase> out;
  if (instance.GetSpecIFP_TargetIfNecessary_CheckIfActivated(out)) return R<KXSpecification>();
  return AsSpec(out);
}

}  // namespace

R<KXSpecification> KXSpecification::GetSpecActivated() const { return ActiveDefiner(_activated_); }
R<KXSpecification> KXSpecification::GetChildSpec() const { return ActiveDefiner(childSpec); }
R<KXSpecification> KXSpecification::GetCopiedSpec() const { return ActiveDefiner(copiedSpec); }

// ---------------------------------------------------------------- update, activation, results

int KXSpecification::IsSpecActivated() const {
  R<KXSpecification> activation = GetSpecActivated();
  KXSpecification* object = activation.Get();
  if (!object || !object->GetType().Is(KXValue::GetClassType())) return 1;
  KXValue* value = static_cast<KXValue*>(object);
  (void)value->Update();  // a value that cannot update answers with what it holds
  return KXTruncToInt32(value->EvalDouble());
}

int KXSpecification::Update() {
  if (!IsSpecActivated() || _invalid == 0) return 0;
  if (_updating) {
    KXError::SetNonSystemError(kSource, __LINE__, "Update.Cycle") << _id;
    return 1;
  }
  struct Mark {
    bool& flag;
    explicit Mark(bool& f) : flag(f) { flag = true; }
    ~Mark() { flag = false; }
  } mark(_updating);
  int found;
  KXTDictionary<KXString, KXAttribute> const* attributes = _dataModel.Get(GetType().GetName(), found);
  if (!found) attributes = nullptr;

  KXSpecificationIteratorSpec properties = _GetAllSpecification(6);
  while (properties.Next()) {
    KXString name;
    R<KXSpecification> spec;
    (void)properties.Get(name, spec);
    if (!spec) {
      KXError::SetNonSystemError(kSource, __LINE__, "Update.specNULL") << name;
      return 1;
    }
    if (spec->Update()) return 1;
  }
  KXSpecificationIteratorSpecList lists = _GetAllSpecList(6);
  while (lists.Next()) {
    KXString name;
    KXTList<R<KXSpecification>> const& members = lists.Get(name);
    if (attributes) {
      KXAttribute const* attribute = attributes->Get(name, found);
      if (found && attribute->behavior == 2) continue;  // a list of results
    }
    for (R<KXSpecification> const& member : members) {
      if (!member) {
        KXError::SetNonSystemError(kSource, __LINE__, "Update.specNULL") << name;
        return 1;
      }
      if (member->Update()) return 1;
    }
  }
  R<KXSpecification> copied = GetCopiedSpec();
  int failed = copied ? CopyResultFromLink(copied) : Build();
  if (failed) return 1;
  _invalid = 0;
  return 0;
}

int KXSpecification::Build() { return 0; }

int KXSpecification::SmartBuild() { return 0; }

int KXSpecification::SetSpecActivated(int activated) {
  R<KXSpecification> current = GetSpecActivated();
  R<KXVariable> variable;
  if (current) {
    variable.SafeSet(current.Get());
  } else if (KXDocumentSeam* seam = KXDocumentSeam::Get()) {
    R<KXDocument> document = seam->GetDocument(this);
    if (document.GetObject()) {
      // The variable is a design object even while results are made.
      int previous = seam->SetCreationMode(document, 0);
      R<KXMathFactory> factory = seam->GetMathFactory(document);
      if (factory) {
        variable = factory->CreateVariable(GetID() + u"Activation", KXAttribute::Double);
        if (variable)
          (void)_SetSpecManagingLink<R<KXSpecificationBase>>(_activated_, R<KXSpecification>(variable.Get()), 0, 1, 0,
                                                             0);
      }
      (void)seam->SetCreationMode(document, previous);
    }
  }
  if (!variable) {
    KXError::SetNonSystemError(kSource, __LINE__, "SetSpecActivated.VariableIsNull");
    return 1;
  }
  variable->SetValue(static_cast<double>(activated), 0x8000);
  _invalid = 0;
  return 0;
}

void KXSpecification::SetIsResult(int result, int recursive) {
  if (result && !_isResult) {
    SaveToChangeLog();
    KXChangeLog::LogDelete(this, ClassName());
  } else if (!result && _isResult) {
    KXChangeLog::LogCreate(this, ClassName());
  }
  KXTHashtable<R<KXSpecification>> visited;
  _SetIsResult(result, recursive, visited);
}

void KXSpecification::_SetIsResult(int result, int recursive, KXTHashtable<R<KXSpecification>>& visited) {
  visited.Insert(R<KXSpecification>(this));
  _isResult = result;
  if (recursive) {
    auto visit = [&](R<KXSpecification> const& spec) {
      KXSpecification* object = spec.Get();
      if (!object || visited.Contains(spec) || object->_isResult == result) return;
      object->SetIsResult(result, recursive);
    };
    KXSpecificationIteratorSpec properties = _GetAllSpecification(0);
    while (properties.Next()) {
      KXString name;
      R<KXSpecification> spec;
      (void)properties.Get(name, spec);
      visit(spec);
    }
    KXSpecificationIteratorSpecList lists = _GetAllSpecList(0);
    while (lists.Next()) {
      KXString name;
      KXTList<R<KXSpecification>> members(lists.Get(name));
      for (R<KXSpecification> const& member : members) visit(member);
    }
  }
  if (!_isResult) SaveToChangeLog();
}

int KXSpecification::CopyAsResult(R<KXSpecification>& copy, int) {
  copy = nullptr;
  return 1;
}

int KXSpecification::CopyResultFromLink(R<KXSpecification> const&) {
  KXError::SetNonSystemError(kSource, __LINE__, "CopyResultFromLink.NotImplemented");
  return 1;
}

// ---------------------------------------------------------------- duplication, XML form

R<KXSpecification> KXSpecification::Duplicate(DuplicationTable&) const {
  KXError::SetNonSystemError(kSource, __LINE__, "Duplicate.NoImplementationForThisObject") << GetType().GetName();
  return R<KXSpecification>();
}

R<KXSpecification> KXSpecification::SmartDuplicate() const {
  DuplicationTable table;
  R<KXSpecification> copy;
  (void)RecSmartDuplicate(table, copy);
  return copy;
}

int KXSpecification::RecSmartDuplicate(DuplicationTable&, R<KXSpecification>&) const {
  KXError::SetNonSystemError(kSource, __LINE__, "RecSmartDuplicate.NoImplementationForThisObject")
      << GetType().GetName();
  return 1;
}

int KXSpecification::Unstream(KXXmlDom const& element, KXTDictionary<KXString, R<KXSpecification>>& objects) {
  int found = 0;
  KXTDictionary<KXString, KXAttribute> const& attributes = *_dataModel.Get(GetType().GetName(), found);
  if (!found) {
    KXError::SetNonSystemError(kSource, __LINE__, "Unstream.dicoEmpty") << GetType().GetName();
    return 1;
  }
  return Unstream(element, attributes, objects);
}

int KXSpecification::Migrate(KXXmlDom const&) { return 0; }

int KXSpecification::InitializeAfterUnstream() { return 0; }

int KXSpecification::SearchAlternativeSpec(KXString const&, KXString const&, R<KXSpecification>&) const { return 1; }

int KXSpecification::CreateThumb(KXString const&, KXUIImageData&) { return 1; }

int KXSpecification::StreamChild() const { return 0; }

// ---------------------------------------------------------------- scalars by name

namespace {

template <class T>
int SetScalar(KXSpecification& spec, KXString const& name, T const& value) {
  KXSpecificationProperty<T> const* descriptor = nullptr;
  if (Introspector().GetProperty(spec, name, descriptor)) return 1;
  return descriptor->GetInstance(spec).SetValue(spec, value, descriptor->GetInvalidationType());
}

template <class T>
int GetScalarLocal(KXSpecification const& spec, KXString const& name, T& value) {
  KXSpecificationProperty<T> const* descriptor = nullptr;
  if (Introspector().GetProperty(spec, name, descriptor)) return 1;
  auto const& instance = descriptor->GetInstance(spec);
  if (!instance.IsDefined()) return 1;
  return instance.GetValue(value);
}

template <class T>
int RemoveScalar(KXSpecification& spec, KXString const& name) {
  KXSpecificationProperty<T> const* descriptor = nullptr;
  if (Introspector().GetProperty(spec, name, descriptor)) return 1;
  return descriptor->GetInstance(spec).Undefine(spec, descriptor->GetInvalidationType());
}

template <class T>
int RemoveAllScalars(KXSpecification& spec) {
  KXSpecificationIntrospector::Table<KXSpecificationProperty<T>> const* table = nullptr;
  if (Introspector().GetAllProperty(spec, table)) return 1;
  for (KXInteger i = 0; i < table->GetCount(); ++i) {
    KXSpecificationProperty<T> const* descriptor = table->ValueAt(i);
    auto& instance = descriptor->GetInstance(spec);
    if (!instance.IsDefined() || instance.IsDefinedBySpec()) continue;
    if (instance.Undefine(spec, descriptor->GetInvalidationType())) return 1;
  }
  return 0;
}

template <class T>
KXSpecificationIteratorData<T> AllScalars(KXSpecification const& spec) {
  KXSpecificationIntrospector::Table<KXSpecificationProperty<T>> const* table = nullptr;
  if (Introspector().GetAllProperty(spec, table)) table = nullptr;
  return KXSpecificationIteratorData<T>(spec, table);
}

// The class's default of the property: 0, or 1 without property or getter.
template <class T>
int ClassDefault(KXSpecification const& spec, KXString const& name, T& value) {
  KXSpecificationProperty<T> const* descriptor = nullptr;
  if (Introspector().GetProperty(spec, name, descriptor) || !descriptor->HasDefault()) return 1;
  value = descriptor->CallDefault(spec);
  return 0;
}

int StringAlongChain(KXSpecification const& spec, KXString const& name, KXString& value, ChildChain& chain) {
  if (spec._GetStringLocal(name, value) == 0) return 0;
  R<KXSpecification> child = spec.GetChildSpec();
  if (child) {
    if (!chain.Enter(child.Get())) return 1;
    if (StringAlongChain(*child, name, value, chain) == 0) return 0;
    if (chain.IsBroken()) return 1;
  }
  return ClassDefault(spec, name, value);
}

}  // namespace

template <class T>
int KXSpecification::_GetAlongChain(KXString const& name, T& value) const {
  if (GetLocal(*this, name, value) == 0) return 0;
  ChildChain chain(this);
  for (R<KXSpecification> child = GetChildSpec(); child; child = child->GetChildSpec()) {
    if (!chain.Enter(child.Get())) return 1;
    if (GetLocal(*child, name, value) == 0) return 0;
  }
  return ClassDefault(*this, name, value);
}

int KXSpecification::_SetDouble(KXString const& name, double value, int) { return SetScalar(*this, name, value); }
int KXSpecification::_SetDoubleNeutral(KXString const& name, double value) { return SetScalar(*this, name, value); }
int KXSpecification::_GetDoubleLocal(KXString const& name, double& value) const {
  return GetScalarLocal(*this, name, value);
}
int KXSpecification::_RemoveDouble(KXString const& name, int) { return RemoveScalar<double>(*this, name); }
KXSpecificationIteratorData<double> KXSpecification::_GetAllDouble() const { return AllScalars<double>(*this); }
int KXSpecification::_RemoveAllDouble() { return RemoveAllScalars<double>(*this); }
int KXSpecification::_GetDouble(KXString const& name, double& value) const { return _GetAlongChain(name, value); }

int KXSpecification::_SetInteger(KXString const& name, int value, int) { return SetScalar(*this, name, value); }
int KXSpecification::_GetIntegerLocal(KXString const& name, int& value) const {
  return GetScalarLocal(*this, name, value);
}
int KXSpecification::_RemoveInteger(KXString const& name, int) { return RemoveScalar<int>(*this, name); }
KXSpecificationIteratorData<int> KXSpecification::_GetAllInteger() const { return AllScalars<int>(*this); }
int KXSpecification::_RemoveAllInteger() { return RemoveAllScalars<int>(*this); }
int KXSpecification::_GetInteger(KXString const& name, int& value) const { return _GetAlongChain(name, value); }

int KXSpecification::_SetString(KXString const& name, KXString const& value, int) {
  return SetScalar(*this, name, value);
}
int KXSpecification::_GetStringLocal(KXString const& name, KXString& value) const {
  return GetScalarLocal(*this, name, value);
}
int KXSpecification::_RemoveString(KXString const& name, int) { return RemoveScalar<KXString>(*this, name); }
KXSpecificationIteratorData<KXString> KXSpecification::_GetAllString() const { return AllScalars<KXString>(*this); }
int KXSpecification::_RemoveAllString() { return RemoveAllScalars<KXString>(*this); }
int KXSpecification::_GetString(KXString const& name, KXString& value) const {
  ChildChain chain(this);
  return StringAlongChain(*this, name, value, chain);
}

// ---------------------------------------------------------------- definitions by model objects

namespace {

// The instance of the name among the kinds in the given order; calls the
// action with it and the descriptor's invalidation type. 1 when none.
template <class Action>
int WithSpecDefinable(KXSpecification& spec, KXString const& name, bool specFirst, bool specOnly, Action action) {
  KXSpecificationIntrospector& introspector = Introspector();
  KXSpecificationProperty<R<KXSpecificationBase>> const* specs = nullptr;
  if (specFirst && introspector.GetProperty(spec, name, specs) == 0)
    return action(specs->GetInstance(spec), specs->GetInvalidationType());
  if (!specOnly) {
    KXSpecificationProperty<int> const* integers = nullptr;
    if (introspector.GetProperty(spec, name, integers) == 0)
      return action(integers->GetInstance(spec), integers->GetInvalidationType());
    KXSpecificationProperty<double> const* doubles = nullptr;
    if (introspector.GetProperty(spec, name, doubles) == 0)
      return action(doubles->GetInstance(spec), doubles->GetInvalidationType());
    KXSpecificationProperty<KXString> const* strings = nullptr;
    if (introspector.GetProperty(spec, name, strings) == 0)
      return action(strings->GetInstance(spec), strings->GetInvalidationType());
  }
  if (!specFirst && introspector.GetProperty(spec, name, specs) == 0)
    return action(specs->GetInstance(spec), specs->GetInvalidationType());
  return 1;
}

int DirectSpecAlongChain(KXSpecification const& spec, KXString const& name, R<KXSpecification>& out,
                         ChildChain& chain) {
  R<KXSpecificationBase> definer;
  bool known = false;
  int result = WithSpecDefinable(const_cast<KXSpecification&>(spec), name, true, false, [&](auto const& instance, int) {
    known = true;
    return instance.GetSpecIFP(definer);
  });
  if (known) {
    if (result) return 1;
    out = AsSpec(definer);
    return 0;
  }
  R<KXSpecification> child = RawChild(spec);
  if (!child || !chain.Enter(child.Get())) return 1;
  return DirectSpecAlongChain(*child, name, out, chain);
}

}  // namespace

int KXSpecification::_GetDirectSpec(KXString const& name, R<KXSpecification>& spec) const {
  ChildChain chain(this);
  return DirectSpecAlongChain(*this, name, spec, chain);
}

int KXSpecification::_SetSpec(KXString const& name, R<KXSpecification> const& spec, int) {
  return WithSpecDefinable(*this, name, false, false, [&](auto& instance, int type) {
    return instance.SetValueSpec(*this, R<KXSpecificationBase>(spec), type);
  });
}

int KXSpecification::_SetSpecNeutral(KXString const& name, R<KXSpecification> const& spec) {
  return WithSpecDefinable(*this, name, false, true, [&](auto& instance, int type) {
    return instance.SetValueSpec(*this, R<KXSpecificationBase>(spec), type);
  });
}

int KXSpecification::_RemoveSpec(KXString const& name, int) {
  return WithSpecDefinable(*this, name, false, false,
                           [&](auto& instance, int type) { return instance.Undefine(*this, type); });
}

int KXSpecification::_GetSpec(KXString const& name, R<KXSpecification>& spec) const {
  R<KXSpecification> definer;
  if (_GetDirectSpec(name, definer) || !definer) return 1;
  if (!definer->IsSpecActivated()) return 1;
  if (KXLinkBase* link = AsLink(definer.Get())) {
    (void)link->Update();  // a link that cannot update answers with the target it has
    R<KXSpecification> target = link->GetTarget();
    if (!target || !target->IsSpecActivated()) return 1;
    spec = target;
    return 0;
  }
  spec = definer;
  return 0;
}

KXSpecificationIteratorSpec KXSpecification::_GetAllSpecification(int mode) const {
  KXSpecificationIntrospector& introspector = Introspector();
  KXSpecificationIntrospector::Table<KXSpecificationProperty<int>> const* integers = nullptr;
  KXSpecificationIntrospector::Table<KXSpecificationProperty<double>> const* doubles = nullptr;
  KXSpecificationIntrospector::Table<KXSpecificationProperty<KXString>> const* strings = nullptr;
  KXSpecificationIntrospector::Table<SpecProperty> const* specs = nullptr;
  if (introspector.GetAllProperty(*this, integers)) integers = nullptr;
  if (introspector.GetAllProperty(*this, doubles)) doubles = nullptr;
  if (introspector.GetAllProperty(*this, strings)) strings = nullptr;
  if (introspector.GetAllProperty(*this, specs)) specs = nullptr;
  return KXSpecificationIteratorSpec(mode, *this, integers, doubles, strings, specs);
}

namespace {

template <class T>
void UndefineSpecDefined(KXSpecification& spec) {
  KXSpecificationIntrospector::Table<KXSpecificationProperty<T>> const* table = nullptr;
  if (Introspector().GetAllProperty(spec, table)) return;
  for (KXInteger i = 0; i < table->GetCount(); ++i) {
    KXSpecificationProperty<T> const* descriptor = table->ValueAt(i);
    auto& instance = descriptor->GetInstance(spec);
    if (instance.IsDefinedBySpec()) (void)instance.Undefine(spec, descriptor->GetInvalidationType());
  }
}

}  // namespace

int KXSpecification::_RemoveAllSpecification() {
  KXSpecificationIntrospector::Table<SpecProperty> const* specs = nullptr;
  if (Introspector().GetAllProperty(*this, specs)) return 1;
  UndefineSpecDefined<int>(*this);
  UndefineSpecDefined<double>(*this);
  UndefineSpecDefined<KXString>(*this);
  UndefineSpecDefined<R<KXSpecificationBase>>(*this);
  return 0;
}

// ---------------------------------------------------------------- defined-by codes

template <class T>
unsigned int KXSpecification::_SetDataWithDefinedBy(typename KXSpecificationProperty<T>::KXInstance& instance,
                                                     T const& value, int invalidation, int definedBy) {
  if (definedBy == 0) {
    if constexpr (std::is_same_v<T, R<KXSpecificationBase>>)
      return static_cast<unsigned int>(instance.SetValueSpec(*this, value, invalidation));
    else
      return static_cast<unsigned int>(instance.SetValue(*this, value, invalidation));
  }
  R<KXAttWithData> holder = _CreateAttWithData(value);
  (void)holder->_SetDataWithDefinedBy<int>(holder->definedBy, definedBy, 1, 0);
  holder->SetIsAggregatedBy(R<KXObject>(this));
  return static_cast<unsigned int>(instance.SetValueSpec(*this, R<KXSpecificationBase>(holder.Get()), invalidation));
}

template <class T>
R<KXAttWithData> KXSpecification::_CreateAttWithData(T const& value) {
  if constexpr (std::is_same_v<T, int>) {
    auto* holder = new KXAttWithDataInteger;
    (void)holder->_SetDataWithDefinedBy<int>(holder->value, value, 1, 0);
    return R<KXAttWithData>(holder);
  } else if constexpr (std::is_same_v<T, double>) {
    auto* holder = new KXAttWithDataDouble;
    (void)holder->_SetDataWithDefinedBy<double>(holder->value, value, 1, 0);
    return R<KXAttWithData>(holder);
  } else if constexpr (std::is_same_v<T, KXString>) {
    auto* holder = new KXAttWithDataString;
    (void)holder->_SetDataWithDefinedBy<KXString>(holder->value, value, 1, 0);
    return R<KXAttWithData>(holder);
  } else {
    auto* holder = new KXAttWithDataSpec;
    R<KXSpecification> spec;
    spec.SafeSet(value);
    (void)holder->_SetSpecManagingLink<R<KXSpecificationBase>>(holder->value, spec, 0, 0, 1, 0);
    return R<KXAttWithData>(holder);
  }
}

template <class T>
int KXSpecification::_IsDefinedBy(typename KXSpecificationProperty<T>::KXInstance const& instance) const {
  R<KXSpecificationBase> definer;
  if (instance.GetSpecIFP(definer) || !definer) return 0;
  if (!definer->GetType().Is(KXAttWithData::GetClassType())) return 0;
  return static_cast<KXAttWithData*>(definer.Get())->GetDefinedBy();
}

template <class T>
unsigned int KXSpecification::_SetSpecManagingLink(typename KXSpecificationProperty<T>::KXInstance& instance,
                                                   R<KXSpecification> const& spec, int linkMode, int aggregate,
                                                   int invalidation, int definedBy) {
  R<KXSpecificationBase> value = GetSpecificationAsLinkIfNeccesary(R<KXSpecificationBase>(spec), linkMode);
  if (!value) {
    KXError::SetNonSystemError(kSource, __LINE__, "_SetSpecManagingLink.valueNULL");
    return 1;
  }
  if (aggregate) value->SetIsAggregatedBy(R<KXObject>(this));
  (void)_SetDataWithDefinedBy<T>(instance, value, invalidation, definedBy);
  return 0;
}

template unsigned int KXSpecification::_SetDataWithDefinedBy<int>(KXSpecificationProperty<int>::KXInstance&,
                                                                  int const&, int, int);
template unsigned int KXSpecification::_SetDataWithDefinedBy<double>(KXSpecificationProperty<double>::KXInstance&,
                                                                     double const&, int, int);
template unsigned int KXSpecification::_SetDataWithDefinedBy<KXString>(
    KXSpecificationProperty<KXString>::KXInstance&, KXString const&, int, int);
template unsigned int KXSpecification::_SetDataWithDefinedBy<R<KXSpecificationBase>>(
    KXSpecificationProperty<R<KXSpecificationBase>>::KXInstance&, R<KXSpecificationBase> const&, int, int);
template R<KXAttWithData> KXSpecification::_CreateAttWithData<int>(int const&);
template R<KXAttWithData> KXSpecification::_CreateAttWithData<double>(double const&);
template R<KXAttWithData> KXSpecification::_CreateAttWithData<KXString>(KXString const&);
template R<KXAttWithData> KXSpecification::_CreateAttWithData<R<KXSpecificationBase>>(R<KXSpecificationBase> const&);
template int KXSpecification::_IsDefinedBy<int>(KXSpecificationProperty<int>::KXInstance const&) const;
template int KXSpecification::_IsDefinedBy<double>(KXSpecificationProperty<double>::KXInstance const&) const;
template unsigned int KXSpecification::_SetSpecManagingLink<R<KXSpecificationBase>>(
    KXSpecificationProperty<R<KXSpecificationBase>>::KXInstance&, R<KXSpecification> const&, int, int, int, int);

void KXSpecification::_SetDoubleVar(KXString const& name, double value, int invalidation) {
  R<KXSpecification> defined;
  if (_GetSpec(name, defined) == 0 && defined->GetType().Is(KXVariable::GetClassType())) {
    static_cast<KXVariable*>(defined.Get())->SetValue(value, invalidation);
    return;
  }
  KXDocumentSeam* seam = KXDocumentSeam::Get();
  if (!seam) return;
  R<KXDocument> document = seam->GetDocument(this);
  if (!document.GetObject()) return;
  R<KXMathFactory> factory = seam->GetMathFactory(document);
  if (!factory) return;
  R<KXVariable> variable = factory->CreateVariable(KXString(), KXAttribute::Double);
  if (!variable) return;
  variable->SetValue(value, 0);
  variable->SetIsAggregatedBy(R<KXObject>(this));
  (void)_SetSpec(name, R<KXSpecification>(variable.Get()), invalidation);
}

// ---------------------------------------------------------------- lists of model objects

KXSpecification* KXSpecification::_FindSpecList(KXString const& name, SpecListProperty const*& descriptor) const {
  ChildChain chain(this);
  KXSpecification const* spec = this;
  while (Introspector().GetPropertyList(*spec, name, descriptor)) {
    R<KXSpecification> child = spec->GetChildSpec();
    if (!child || !chain.Enter(child.Get())) return nullptr;
    spec = child.Get();
  }
  return const_cast<KXSpecification*>(spec);
}

namespace {

// The list of this very class (the operations that do not delegate).
KXSpecification::SpecListProperty const* OwnList(KXSpecification const& spec, KXString const& name) {
  KXSpecification::SpecListProperty const* descriptor = nullptr;
  return Introspector().GetPropertyList(spec, name, descriptor) ? nullptr : descriptor;
}

KXTList<R<KXSpecificationBase>> ToBase(KXTList<R<KXSpecification>> const& list) {
  KXTList<R<KXSpecificationBase>> converted;
  converted._ResizeExact(list.count);
  for (R<KXSpecification> const& spec : list) converted.Add(R<KXSpecificationBase>(spec));
  return converted;
}

// The entry as _GetSpecs yields it (a link's target), or null when it is
// null or inactive.
KXSpecification* Effective(R<KXSpecificationBase> const& entry) {
  KXSpecificationBase* object = entry.Get();
  if (!object) return nullptr;
  if (KXLinkBase* link = AsLink(object)) object = link->GetTarget().Get();
  if (!object || !object->IsSpecActivated()) return nullptr;
  return static_cast<KXSpecification*>(object);
}

}  // namespace

int KXSpecification::_AddSpec(KXString const& name, R<KXSpecification> const& spec) {
  SpecListProperty const* descriptor = OwnList(*this, name);
  if (!descriptor) return 1;
  descriptor->GetInstance(*this).AddValue(*this, R<KXSpecificationBase>(spec), descriptor->GetInvalidationType());
  return 0;
}

int KXSpecification::_InsertSpec(KXString const& name, int index, R<KXSpecification> const& spec) {
  SpecListProperty const* descriptor = nullptr;
  KXSpecification* owner = _FindSpecList(name, descriptor);
  if (!owner) return 1;
  return descriptor->GetInstance(*owner).InsertValue(*owner, index, R<KXSpecificationBase>(spec),
                                                     descriptor->GetInvalidationType());
}

int KXSpecification::_ReplaceSpec(KXString const& name, int index, R<KXSpecification> const& spec) {
  SpecListProperty const* descriptor = nullptr;
  KXSpecification* owner = _FindSpecList(name, descriptor);
  if (!owner) return 1;
  return descriptor->GetInstance(*owner).ReplaceValue(*owner, index, R<KXSpecificationBase>(spec),
                                                      descriptor->GetInvalidationType());
}

int KXSpecification::_RemoveSpecInList(KXString const& name, int index) {
  SpecListProperty const* descriptor = nullptr;
  KXSpecification* owner = _FindSpecList(name, descriptor);
  if (!owner) return 1;
  return descriptor->GetInstance(*owner).RemoveValue(*owner, index, descriptor->GetInvalidationType());
}

int KXSpecification::_DeleteSpec(KXString const& name, int index) {
  SpecListProperty const* descriptor = nullptr;
  KXSpecification* owner = _FindSpecList(name, descriptor);
  if (!owner) return 1;
  return descriptor->GetInstance(*owner).DeleteSpecInList(*owner, index, descriptor->GetInvalidationType());
}

int KXSpecification::_RemoveAllSpecs(KXString const& name) {
  SpecListProperty const* descriptor = nullptr;
  KXSpecification* owner = _FindSpecList(name, descriptor);
  if (!owner) return 1;
  descriptor->GetInstance(*owner).RemoveAll(*owner, descriptor->GetInvalidationType());
  return 0;
}

int KXSpecification::_DeleteAllSpecs(KXString const& name) {
  SpecListProperty const* descriptor = OwnList(*this, name);
  if (!descriptor) return 1;
  descriptor->GetInstance(*this).DeleteAll(*this, descriptor->GetInvalidationType());
  return 0;
}

int KXSpecification::_SetSpecList(KXString const& name, KXTList<R<KXSpecification>> const& list) {
  SpecListProperty const* descriptor = OwnList(*this, name);
  if (!descriptor) return 1;
  return descriptor->GetInstance(*this).SetList(*this, ToBase(list), descriptor->GetInvalidationType());
}

int KXSpecification::_GetSpec(KXString const& name, int index, R<KXSpecification>& spec) const {
  SpecListProperty const* descriptor = nullptr;
  KXSpecification* owner = _FindSpecList(name, descriptor);
  if (!owner) return 1;
  KXTList<R<KXSpecificationBase>> const& list = descriptor->GetInstance(*owner).GetList();
  if (index < 0 || index >= list.count) {
    KXError::SetNonSystemError(kSource, __LINE__, "_GetSpec.IndexOutOfBound") << name << index;
    return 1;
  }
  spec = AsSpec(list[index]);
  return 0;
}

int KXSpecification::_GetSpecs_NoTest(KXString const& name, KXTList<R<KXSpecification>>& list) const {
  SpecListProperty const* descriptor = nullptr;
  KXSpecification* owner = _FindSpecList(name, descriptor);
  if (!owner) return 1;
  KXTList<R<KXSpecificationBase>> const& entries = descriptor->GetInstance(*owner).GetList();
  list.RemoveAll();
  for (R<KXSpecificationBase> const& entry : entries) list.Add(AsSpec(entry));
  return 0;
}

int KXSpecification::_GetSpecs(KXString const& name, KXTList<R<KXSpecification>>& list) const {
  SpecListProperty const* descriptor = nullptr;
  KXSpecification* owner = _FindSpecList(name, descriptor);
  if (!owner) return 1;
  // The entries are read one by one: an inactive one may run code that
  // changes the list.
  SpecListProperty::KXInstance const& entries = descriptor->GetInstance(*owner);
  for (KXInteger i = 0; i < entries.GetCount(); ++i)
    if (KXSpecification* spec = Effective(entries.GetList()[i])) list.Add(R<KXSpecification>(spec));
  return 0;
}

int KXSpecification::_GetDirectSpecs(KXString const& name, KXTList<R<KXSpecification>>& list) const {
  SpecListProperty const* descriptor = nullptr;
  KXSpecification* owner = _FindSpecList(name, descriptor);
  if (!owner) return 1;
  SpecListProperty::KXInstance const& entries = descriptor->GetInstance(*owner);
  for (KXInteger i = 0; i < entries.GetCount(); ++i) {
    KXSpecificationBase* entry = entries.GetList()[i].Get();
    if (entry && entry->IsSpecActivated()) list.Add(R<KXSpecification>(static_cast<KXSpecification*>(entry)));
  }
  return 0;
}

int KXSpecification::_GetSpecCount(KXString const& name, int& count) const {
  SpecListProperty const* descriptor = nullptr;
  KXSpecification* owner = _FindSpecList(name, descriptor);
  if (!owner) return 1;
  SpecListProperty::KXInstance const& entries = descriptor->GetInstance(*owner);
  int n = 0;
  for (KXInteger i = 0; i < entries.GetCount(); ++i)
    if (Effective(entries.GetList()[i])) ++n;
  count = n;
  return 0;
}

int KXSpecification::ConvertSpecListContentToIndex(KXString const& name, R<KXSpecification> const& spec,
                                                   int& index) const {
  SpecListProperty const* descriptor = nullptr;
  KXSpecification* owner = _FindSpecList(name, descriptor);
  if (!owner) return 1;
  KXInteger found = descriptor->GetInstance(*owner).FindSpec(spec.Get());
  if (found < 0) return 1;
  index = found;
  return 0;
}

int KXSpecification::_RemoveSpecInList(KXString const& name, R<KXSpecification>& spec) {
  int index;
  if (ConvertSpecListContentToIndex(name, spec, index)) return 1;
  return _RemoveSpecInList(name, index);
}

int KXSpecification::_DeleteSpec(KXString const& name, R<KXSpecification>& spec) {
  int index;
  if (ConvertSpecListContentToIndex(name, spec, index) == 0) return _DeleteSpec(name, index);
  delete spec.Get();
  return 1;
}

KXSpecificationIteratorSpecList KXSpecification::_GetAllSpecList(int mode) const {
  KXSpecificationIntrospector::Table<SpecListProperty> const* lists = nullptr;
  if (Introspector().GetAllPropertyList(*this, lists)) lists = nullptr;
  return KXSpecificationIteratorSpecList(mode, *this, lists);
}

// ---------------------------------------------------------------- lists of strings and integers

namespace {

template <class T>
KXSpecificationPropertyList<T> const* OwnValueList(KXSpecification const& spec, KXString const& name) {
  KXSpecificationPropertyList<T> const* descriptor = nullptr;
  return Introspector().GetPropertyList(spec, name, descriptor) ? nullptr : descriptor;
}

template <class T>
KXSpecificationIteratorDataList<T> AllValueLists(KXSpecification const& spec) {
  KXSpecificationIntrospector::Table<KXSpecificationPropertyList<T>> const* lists = nullptr;
  if (Introspector().GetAllPropertyList(spec, lists)) lists = nullptr;
  return KXSpecificationIteratorDataList<T>(spec, lists);
}

}  // namespace

int KXSpecification::_SetStringList(KXString const& name, KXTList<KXString> const& list) {
  auto const* descriptor = OwnValueList<KXString>(*this, name);
  if (!descriptor) return 1;
  return descriptor->GetInstance(*this).SetList(*this, list, descriptor->GetInvalidationType());
}

int KXSpecification::_SetIntegerList(KXString const& name, KXTList<int> const& list) {
  auto const* descriptor = OwnValueList<int>(*this, name);
  if (!descriptor) return 1;
  return descriptor->GetInstance(*this).SetList(*this, list, descriptor->GetInvalidationType());
}

int KXSpecification::_AddString(KXString const& name, KXString const& value) {
  auto const* descriptor = OwnValueList<KXString>(*this, name);
  if (!descriptor) return 1;
  descriptor->GetInstance(*this).AddValue(*this, value, descriptor->GetInvalidationType());
  return 0;
}

KXSpecificationIteratorDataList<KXString> KXSpecification::_GetAllStringList() const {
  return AllValueLists<KXString>(*this);
}

KXSpecificationIteratorDataList<int> KXSpecification::_GetAllIntegerList() const { return AllValueLists<int>(*this); }

// ---------------------------------------------------------------- deletion

namespace {

// Removes one reference to the dying model object from the holder: 1 when
// one was removed, 0 when none was found.
int RemoveOneReference(KXSpecification& holder, R<KXSpecification> const& dying) {
  KXSpecificationIteratorSpec properties = holder._GetAllSpecification(0);
  while (properties.Next()) {
    KXString name;
    R<KXSpecification> definer;
    (void)properties.Get(name, definer);
    if (definer.Get() == dying.Get()) {
      (void)holder._RemoveSpec(name, 0);
      return 1;
    }
  }
  // The lists in their registration order, searched in place.
  KXSpecificationIntrospector::Table<KXSpecification::SpecListProperty> const* lists = nullptr;
  if (Introspector().GetAllPropertyList(holder, lists)) return 0;
  for (KXInteger i = 0; i < lists->GetCount(); ++i) {
    KXSpecification::SpecListProperty const* descriptor = lists->ValueAt(i);
    KXSpecification::SpecListProperty::KXInstance& list = descriptor->GetInstance(holder);
    KXInteger index = IndexOfDying(holder, list, dying.Get());
    if (index < 0) continue;
    (void)list.RemoveValue(holder, index, descriptor->GetInvalidationType());
    return 1;
  }
  return 0;
}

}  // namespace

void KXSpecification::_RemoveSpecBeforeDelete(R<KXSpecification> const& dying) {
  // Every reference goes: one left behind would read null once the model
  // object is deleted, and this holder's update would fail for good. Each
  // pass removes one, and the passes go on while the dying one still counts
  // this holder among its fathers (a link to it is another father).
  if (!dying.Get() || !RemoveOneReference(*this, dying)) return;
  for (;;) {
    int found;
    auto const* info = dying->GetFatherTable().Get(R<KXSpecificationBase>(this), found);
    if (!found || info->count <= 0 || !RemoveOneReference(*this, dying)) return;
  }
}
