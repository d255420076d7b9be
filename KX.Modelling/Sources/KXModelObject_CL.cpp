#include "KXModelObject_CL.h"

#include <cstring>
#include <utility>
#include <vector>

#include "KXError.h"
#include "KXModelObjectIntrospector.h"
#include "KXStream.h"
#include "KXStreamCursor.h"

namespace {

char const kSource[] = "KX.Modelling/Sources/KXSpecification_CL";

// The fewest bytes one entry of each group takes, for the count checks.
constexpr uint64_t kMinPair = 2 + 2;      // empty name, empty string
constexpr uint64_t kMinDouble = 2 + 8;    // empty name, double
constexpr uint64_t kMinIdPair = 2 + 4;    // empty name, int32
constexpr uint64_t kMinGroup = 2 + 4;     // empty name, member count
constexpr uint64_t kMinFather = 4 + 4 + 4;

// ---------------------------------------------------------------- writing

int WriteDouble(KXStream& stream, double value) {
  unsigned char bytes[8];
  std::memcpy(bytes, &value, 8);
  return stream.Write(bytes, 8);
}

int WriteCount(KXStream& stream, size_t count) { return stream.WriteInt(static_cast<int>(count)); }

// The ID of a reference that may be something other than a model object.
KXInteger ObjectID(KXObject* object) {
  if (!object) return -1;
  if (object->GetType().Is(KXSpecification::GetClassType()))
    return KXSpecification_CL::LogGetID(R<KXSpecification>(static_cast<KXSpecification*>(object)));
  if (KXChangeLogItem::GetID(object) < 0) (void)KXChangeLog::LogExist(object);
  return KXChangeLogItem::GetID(object);
}

// ---------------------------------------------------------------- reading

/// Reads the record's fields, each failure recorded and ending the read.
class Reader {
 public:
  explicit Reader(KXStreamCursor& stream) : _stream(stream) {}

  uint64_t Left() {
    uint64_t position = 0;
    if (_stream.GetPos64(position)) return 0;
    uint64_t size = _stream.GetSize64();
    return size > position ? size - position : 0;
  }
  [[nodiscard]] int Int(int& value) { return _stream.ReadInt(value); }
  [[nodiscard]] int String(KXString& value) { return _stream.FastReadString(value); }
  [[nodiscard]] int Double(double& value) {
    unsigned char bytes[8];
    if (_stream.Read(bytes, 8)) return 1;
    std::memcpy(&value, bytes, 8);
    return 0;
  }
  /// A count that cannot be negative and whose entries fit in the bytes left.
  [[nodiscard]] int Count(int& count, uint64_t minEntry) {
    if (Int(count)) return 1;
    if (count < 0 || static_cast<uint64_t>(count) > Left() / minEntry) {
      KXError::SetNonSystemError(kSource, __LINE__, "KXSpecification_CL.RollbackWithBadCount") << count;
      return 1;
    }
    return 0;
  }

 private:
  KXStreamCursor& _stream;
};

/// A set of the rollback failed: the record names a property the class
/// does not have in that kind (or the set refused the value).
int SetFailed(KXString const& name) {
  KXError::SetNonSystemError(kSource, __LINE__, "KXSpecification_CL.RollbackWithUnknownProperty") << name;
  return 1;
}

template <class T>
int UndefineAll(R<KXSpecification>& spec) {
  KXSpecificationIntrospector::Table<KXSpecificationProperty<T>> const* table = nullptr;
  if (!spec || KXSpecificationIntrospector::Instance().GetAllProperty<T>(*spec, table)) return 1;
  for (KXInteger i = 0; i < table->GetCount(); ++i) {
    auto& instance = table->ValueAt(i)->GetInstance(*spec);
    if (instance.IsDefined() && !instance.IsDefinedBySpec()) instance.Undefine_NoSaveNoDelete(*spec);
  }
  return 0;
}

template <class T>
int UndefineBySpec(R<KXSpecification>& spec) {
  KXSpecificationIntrospector::Table<KXSpecificationProperty<T>> const* table = nullptr;
  if (KXSpecificationIntrospector::Instance().GetAllProperty<T>(*spec, table)) return 1;
  for (KXInteger i = 0; i < table->GetCount(); ++i) {
    auto& instance = table->ValueAt(i)->GetInstance(*spec);
    if (instance.IsDefinedBySpec()) instance.Undefine_NoSaveNoDelete(*spec);
  }
  return 0;
}

template <class T>
int EmptyAllLists(R<KXSpecification>& spec) {
  KXSpecificationIntrospector::Table<KXSpecificationPropertyList<T>> const* table = nullptr;
  if (!spec || KXSpecificationIntrospector::Instance().GetAllPropertyList<T>(*spec, table)) return 1;
  for (KXInteger i = 0; i < table->GetCount(); ++i) table->ValueAt(i)->GetInstance(*spec)._GetList().RemoveAll();
  return 0;
}

}  // namespace

KX_DEFINE_TYPE(KXSpecification_CL, KXChangeLogItem)

KXSpecification_CL::~KXSpecification_CL() = default;

KXChangeLogItem* KXCreateSpecificationItem(KXString const& className) { return new KXSpecification_CL(className); }

KXInteger KXSpecification_CL::LogGetID(R<KXSpecification> const& spec) {
  KXSpecification* object = spec.Get();
  KXInteger id = KXChangeLogItem::GetID(object);
  if (id < 0 && object && !object->IsResult()) {
    (void)KXChangeLog::LogExist(object);
    id = KXChangeLogItem::GetID(object);
  }
  return id;
}

int KXSpecification_CL::_UndefineAllString(R<KXSpecification>& spec) { return UndefineAll<KXString>(spec); }
int KXSpecification_CL::_UndefineAllDouble(R<KXSpecification>& spec) { return UndefineAll<double>(spec); }
int KXSpecification_CL::_UndefineAllInteger(R<KXSpecification>& spec) { return UndefineAll<int>(spec); }

int KXSpecification_CL::_UndefineAllSpecification(R<KXSpecification>& spec) {
  if (!spec) return 1;
  return UndefineBySpec<int>(spec) || UndefineBySpec<double>(spec) || UndefineBySpec<KXString>(spec) ||
         UndefineBySpec<R<KXSpecificationBase>>(spec);
}

int KXSpecification_CL::_UndefineAllIntegerList(R<KXSpecification>& spec) { return EmptyAllLists<int>(spec); }
int KXSpecification_CL::_UndefineAllStringList(R<KXSpecification>& spec) { return EmptyAllLists<KXString>(spec); }
int KXSpecification_CL::_UndefineAllSpecificationList(R<KXSpecification>& spec) {
  return EmptyAllLists<R<KXSpecificationBase>>(spec);
}

int KXSpecification_CL::Instanciate(KXObject*& object) {
  object = nullptr;
  R<KXSpecification> spec = KXSpecification::InstanciateFromClassName(GetName());
  if (!spec) {
    KXError::SetNonSystemError(kSource, __LINE__, "KXSpecification_CL.NotAbleToInstanciateObjectFromClassName")
        << GetName();
    return 1;
  }
  spec->SetInvalid(1);
  object = spec.Get();
  return 0;
}

int KXSpecification_CL::Save(R<KXObject> const& object, KXStream& stream) {
  R<KXSpecification> spec;
  spec.SafeSet(object);
  if (!spec) {
    KXError::SetNonSystemError(kSource, __LINE__, "KXSpecification_CL.NoObjectAtRollBack");
    return 1;
  }
  KXSpecification& s = *spec;
  if (stream.WriteInt(kMagic) || stream.WriteInt(kVersion) || stream.WriteInt(static_cast<int>(s._isResult)) ||
      stream.FastWriteString(s._label) || stream.FastWriteString(s._id) ||
      stream.WriteInt(static_cast<int>(s._spare)) ||
      stream.WriteInt(static_cast<int>(ObjectID(s.GetDeclarativeSpec().GetObject()))))
    return 1;

  // Scalars holding a local value.
  std::vector<std::pair<KXString, KXString>> strings;
  for (auto it = s._GetAllString(); it.Next();) {
    strings.emplace_back();
    (void)it.Get(strings.back().first, strings.back().second);
  }
  if (WriteCount(stream, strings.size())) return 1;
  for (auto const& [name, value] : strings)
    if (stream.FastWriteString(name) || stream.FastWriteString(value)) return 1;

  std::vector<std::pair<KXString, double>> doubles;
  for (auto it = s._GetAllDouble(); it.Next();) {
    doubles.emplace_back();
    (void)it.Get(doubles.back().first, doubles.back().second);
  }
  if (WriteCount(stream, doubles.size())) return 1;
  for (auto const& [name, value] : doubles)
    if (stream.FastWriteString(name) || WriteDouble(stream, value)) return 1;

  std::vector<std::pair<KXString, R<KXSpecification>>> definers;
  for (auto it = s._GetAllSpecification(0); it.Next();) {
    KXString name;
    R<KXSpecification> definer;
    (void)it.Get(name, definer);
    if (definer) definers.emplace_back(name, definer);
  }
  if (WriteCount(stream, definers.size())) return 1;
  for (auto const& [name, definer] : definers)
    if (stream.FastWriteString(name) || stream.WriteInt(static_cast<int>(LogGetID(definer)))) return 1;

  std::vector<std::pair<KXString, int>> integers;
  for (auto it = s._GetAllInteger(); it.Next();) {
    integers.emplace_back();
    (void)it.Get(integers.back().first, integers.back().second);
  }
  if (WriteCount(stream, integers.size())) return 1;
  for (auto const& [name, value] : integers)
    if (stream.FastWriteString(name) || stream.WriteInt(value)) return 1;

  // Lists, the empty ones too.
  std::vector<std::pair<KXString, KXTList<int>>> integerLists;
  for (auto it = s._GetAllIntegerList(); it.Next();) {
    KXString name;
    KXTList<int> const& members = it.Get(name);
    integerLists.emplace_back(name, members);
  }
  if (WriteCount(stream, integerLists.size())) return 1;
  for (auto const& [name, members] : integerLists) {
    if (stream.FastWriteString(name) || WriteCount(stream, static_cast<size_t>(members.GetCount()))) return 1;
    for (int member : members)
      if (stream.WriteInt(member)) return 1;
  }

  std::vector<std::pair<KXString, KXTList<KXString>>> stringLists;
  for (auto it = s._GetAllStringList(); it.Next();) {
    KXString name;
    KXTList<KXString> const& members = it.Get(name);
    stringLists.emplace_back(name, members);
  }
  if (WriteCount(stream, stringLists.size())) return 1;
  for (auto const& [name, members] : stringLists) {
    if (stream.FastWriteString(name) || WriteCount(stream, static_cast<size_t>(members.GetCount()))) return 1;
    for (KXString const& member : members)
      if (stream.FastWriteString(member)) return 1;
  }

  std::vector<std::pair<KXString, std::vector<KXInteger>>> specLists;
  for (auto it = s._GetAllSpecList(0); it.Next();) {
    KXString name;
    KXTList<R<KXSpecification>> const& members = it.Get(name);
    specLists.emplace_back(name, std::vector<KXInteger>());
    for (R<KXSpecification> const& member : members)
      if (member) specLists.back().second.push_back(LogGetID(member));
  }
  if (WriteCount(stream, specLists.size())) return 1;
  for (auto const& [name, ids] : specLists) {
    if (stream.FastWriteString(name) || WriteCount(stream, ids.size())) return 1;
    for (KXInteger id : ids)
      if (stream.WriteInt(static_cast<int>(id))) return 1;
  }

  if (stream.WriteInt(static_cast<int>(ObjectID(s._duplicatedFrom.GetObject())))) return 1;
  R<KXSpecification> owner;
  owner.SafeSet(s._aggregatedBy);
  KXInteger ownerID = owner ? LogGetID(owner) : ObjectID(s._aggregatedBy.GetObject());
  if (stream.WriteInt(static_cast<int>(ownerID))) return 1;

  // Fathers that exist and are design objects, in the table's order.
  struct Father {
    KXInteger id, count, propagate;
  };
  std::vector<Father> fathers;
  KXSpecificationBase::FatherTable const& table = s.GetFatherTable();
  for (KXInteger i = 0; i < table.GetCount(); ++i) {
    KXSpecificationBase* father = table.KeyAt(i).Get();
    if (!father || father->IsResult()) continue;
    KXSpecificationBase::InfoFather const& info = table.ValueAt(i);
    KXInteger id = father->GetType().Is(KXSpecification::GetClassType())
                       ? LogGetID(R<KXSpecification>(static_cast<KXSpecification*>(father)))
                       : ObjectID(father);
    fathers.push_back({id, info.count, info.propagate});
  }
  if (WriteCount(stream, fathers.size())) return 1;
  for (Father const& f : fathers)
    if (stream.WriteInt(static_cast<int>(f.id)) || stream.WriteInt(static_cast<int>(f.count)) ||
        stream.WriteInt(static_cast<int>(f.propagate)))
      return 1;
  return 0;
}

int KXSpecification_CL::Rollback(KXStreamCursor& stream, R<KXObject> const& object) {
  KXForceInvalidationType forced(1);
  R<KXSpecification> spec;
  spec.SafeSet(object);
  if (!spec) {
    KXError::SetNonSystemError(kSource, __LINE__, "KXSpecification_CL.NoObjectAtRollBack");
    return 1;
  }
  KXSpecification& s = *spec;
  Reader in(stream);
  int magic = 0, version = 0;
  if (in.Int(magic)) return 1;
  if (magic != kMagic) {
    KXError::SetNonSystemError(kSource, __LINE__, "KXSpecification_CL.RollbackWithBadMagic");
    return 1;
  }
  if (in.Int(version)) return 1;
  if (version != kVersion) {
    KXError::SetNonSystemError(kSource, __LINE__, "KXSpecification_CL.RollbackWithBadVersion") << version;
    return 1;
  }

  int result = 0, spare = 0, declarative = 0;
  KXString label, id;
  if (in.Int(result)) return 1;
  s._isResult = result;
  if (in.String(label)) return 1;
  s._label = label;
  if (in.String(id)) return 1;
  // A record without ID keeps the current one: the document's ID table
  // still names the object under it, and "no ID" would only make the next
  // save invent a new one.
  if (!id.IsEmpty()) s.SetID(id);
  if (in.Int(spare)) return 1;
  s._spare = spare;
  if (in.Int(declarative)) return 1;
  s.SetDeclarativeSpec(declarative >= 0 ? KXChangeLogItem::GetObject(declarative) : R<KXObject>());

  int count = 0;
  if (_UndefineAllString(spec) || in.Count(count, kMinPair)) return 1;
  for (int i = 0; i < count; ++i) {
    KXString name, value;
    if (in.String(name) || in.String(value)) return 1;
    if (s._SetString(name, value, 1)) return SetFailed(name);
  }
  if (_UndefineAllDouble(spec) || in.Count(count, kMinDouble)) return 1;
  for (int i = 0; i < count; ++i) {
    KXString name;
    double value = 0;
    if (in.String(name) || in.Double(value)) return 1;
    (void)s._SetDouble(name, value, 0);
  }
  if (_UndefineAllSpecification(spec) || in.Count(count, kMinIdPair)) return 1;
  for (int i = 0; i < count; ++i) {
    KXString name;
    int ref = 0;
    if (in.String(name) || in.Int(ref)) return 1;
    R<KXSpecification> definer;
    if (ref >= 0) definer.SafeSet(KXChangeLogItem::GetObject(ref));
    if (definer) (void)s._SetSpec(name, definer, 1);
  }
  if (_UndefineAllInteger(spec) || in.Count(count, kMinIdPair)) return 1;
  for (int i = 0; i < count; ++i) {
    KXString name;
    int value = 0;
    if (in.String(name) || in.Int(value)) return 1;
    (void)s._SetInteger(name, value, 0);
  }

  if (_UndefineAllIntegerList(spec) || in.Count(count, kMinGroup)) return 1;
  for (int i = 0; i < count; ++i) {
    KXString name;
    int members = 0;
    if (in.String(name) || in.Count(members, 4)) return 1;
    KXTList<int> list;
    for (int j = 0; j < members; ++j) {
      int value = 0;
      if (in.Int(value)) return 1;
      list.Add(value);
    }
    if (s._SetIntegerList(name, list)) return SetFailed(name);
  }
  if (_UndefineAllStringList(spec) || in.Count(count, kMinGroup)) return 1;
  for (int i = 0; i < count; ++i) {
    KXString name;
    int members = 0;
    if (in.String(name) || in.Count(members, 2)) return 1;
    KXTList<KXString> list;
    for (int j = 0; j < members; ++j) {
      KXString value;
      if (in.String(value)) return 1;
      list.Add(value);
    }
    if (s._SetStringList(name, list)) return SetFailed(name);
  }
  if (_UndefineAllSpecificationList(spec) || in.Count(count, kMinGroup)) return 1;
  for (int i = 0; i < count; ++i) {
    KXString name;
    int members = 0;
    if (in.String(name) || in.Count(members, 4)) return 1;
    KXTList<R<KXSpecification>> list;
    for (int j = 0; j < members; ++j) {
      int ref = 0;
      if (in.Int(ref)) return 1;
      R<KXSpecification> member;
      if (ref >= 0) member.SafeSet(KXChangeLogItem::GetObject(ref));
      if (member) list.Add(member);
    }
    if (s._SetSpecList(name, list)) return SetFailed(name);
  }

  int duplicated = 0, owner = 0;
  if (in.Int(duplicated)) return 1;
  if (duplicated >= 0) {
    R<KXSpecificationBase> from;
    from.SafeSet(KXChangeLogItem::GetObject(duplicated));
    s._duplicatedFrom = from;
  }
  if (in.Int(owner)) return 1;
  if (owner >= 0) s._aggregatedBy = KXChangeLogItem::GetObject(owner);

  if (in.Count(count, kMinFather)) return 1;
  KXSpecificationBase::FatherTable& table = s._fathers;
  for (KXInteger i = table.GetCount() - 1; i >= 0; --i) {
    KXSpecificationBase* father = table.KeyAt(i).Get();
    if (father && !father->IsResult()) table.Remove(R<KXSpecificationBase>(father));
  }
  for (int i = 0; i < count; ++i) {
    int ref = 0, fatherCount = 0, propagate = 0;
    if (in.Int(ref) || in.Int(fatherCount) || in.Int(propagate)) return 1;
    R<KXSpecificationBase> father;
    if (ref >= 0) father.SafeSet(KXChangeLogItem::GetObject(ref));
    if (!father) continue;
    int found;
    KXSpecificationBase::InfoFather* info = table.GetCreate(father, found);
    info->count = fatherCount;
    info->propagate = propagate;
  }
  return 0;
}
