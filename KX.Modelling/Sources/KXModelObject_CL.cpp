#include "KXModelObject_CL.h"

#include <cstring>
#include <utility>
#include <vector>

#include "KXError.h"
#include "KXModelObjectIntrospector.h"
#include "KXStream.h"
#include "KXStreamCursor.h"

namespace {

char const kSource[] = "KX.Modelling/Sources/KXModelObject_CL";

// The fewest bytes one entry of each group takes, for the count checks.
constexpr uint64_t kMinPair = 2 + 2;    // empty name, empty string
constexpr uint64_t kMinDouble = 2 + 8;  // empty name, double
constexpr uint64_t kMinIdPair = 2 + 4;  // empty name, int32
constexpr uint64_t kMinGroup = 2 + 4;   // empty name, member count
constexpr uint64_t kMinFather = 4 + 4 + 4;

// ---------------------------------------------------------------- writing

int WriteDouble(KXStream& stream, double value) {
  unsigned char bytes[8];
  std::memcpy(bytes, &value, 8);
  return stream.Write(bytes, 8);
}

int WriteCount(KXStream& stream, size_t count) { return stream.WriteInt(static_cast<int>(count)); }

// One value of the record, by its kind; a model object as its change-log ID.
int WriteValue(KXStream& stream, KXString const& value) { return stream.FastWriteString(value); }
int WriteValue(KXStream& stream, double value) { return WriteDouble(stream, value); }
int WriteValue(KXStream& stream, int value) { return stream.WriteInt(value); }
int WriteValue(KXStream& stream, R<KXSpecification> const& value) {
  return stream.WriteInt(static_cast<int>(KXSpecification_CL::LogGetID(value)));
}

// The ID of a reference that may be something other than a model object.
KXInteger ObjectID(KXObject* object) {
  if (!object) return -1;
  if (object->GetType().Is(KXSpecification::GetClassType()))
    return KXSpecification_CL::LogGetID(R<KXSpecification>(static_cast<KXSpecification*>(object)));
  if (KXChangeLogItem::GetID(object) < 0) (void)KXChangeLog::LogExist(object);
  return KXChangeLogItem::GetID(object);
}

template <class T>
using Pairs = std::vector<std::pair<KXString, T>>;

// Every (name, value) pair of a kind holding a local value.
template <class T>
Pairs<T> CollectPairs(KXSpecificationIteratorData<T> it) {
  Pairs<T> pairs;
  while (it.Next()) {
    pairs.emplace_back();
    (void)it.Get(pairs.back().first, pairs.back().second);
  }
  return pairs;
}

// The properties defined by a model object, with their definers.
Pairs<R<KXSpecification>> CollectDefiners(KXSpecificationIteratorSpec it) {
  Pairs<R<KXSpecification>> pairs;
  while (it.Next()) {
    KXString name;
    R<KXSpecification> definer;
    (void)it.Get(name, definer);
    if (definer) pairs.emplace_back(name, definer);
  }
  return pairs;
}

// Every list of a kind with its members, the empty ones too.
template <class T>
Pairs<KXTList<T>> CollectLists(KXSpecificationIteratorDataList<T> it) {
  Pairs<KXTList<T>> lists;
  while (it.Next()) {
    KXString name;
    KXTList<T> const& members = it.Get(name);
    lists.emplace_back(name, members);
  }
  return lists;
}

// Every list of model objects with its members' change-log IDs.
Pairs<KXTList<int>> CollectSpecLists(KXSpecificationIteratorSpecList it) {
  Pairs<KXTList<int>> lists;
  while (it.Next()) {
    KXString name;
    KXTList<R<KXSpecification>> const& members = it.Get(name);
    lists.emplace_back(name, KXTList<int>());
    for (R<KXSpecification> const& member : members)
      if (member) lists.back().second.Add(static_cast<int>(KXSpecification_CL::LogGetID(member)));
  }
  return lists;
}

// A group of pairs: the count, then each name and value.
template <class T>
int WritePairs(KXStream& stream, Pairs<T> const& pairs) {
  if (WriteCount(stream, pairs.size())) return 1;
  for (auto const& [name, value] : pairs)
    if (stream.FastWriteString(name) || WriteValue(stream, value)) return 1;
  return 0;
}

// A group of lists: the count, then each name, member count and members.
template <class List>
int WriteLists(KXStream& stream, Pairs<List> const& lists) {
  if (WriteCount(stream, lists.size())) return 1;
  for (auto const& [name, members] : lists) {
    if (stream.FastWriteString(name) || WriteCount(stream, static_cast<size_t>(members.GetCount()))) return 1;
    for (auto const& member : members)
      if (WriteValue(stream, member)) return 1;
  }
  return 0;
}

// The record's head: magic, version, result flag, label, ID, spare and the
// declarative object.
int WriteHead(KXSpecification& s, KXStream& stream) {
  return stream.WriteInt(KXSpecification_CL::kMagic) || stream.WriteInt(KXSpecification_CL::kVersion) ||
         stream.WriteInt(static_cast<int>(s._isResult)) || stream.FastWriteString(s._label) ||
         stream.FastWriteString(s._id) || stream.WriteInt(static_cast<int>(s._spare)) ||
         stream.WriteInt(static_cast<int>(ObjectID(s.GetDeclarativeSpec().GetObject())));
}

// Scalars holding a local value, then the lists.
int WriteProperties(KXSpecification& s, KXStream& stream) {
  if (WritePairs(stream, CollectPairs(s._GetAllString())) || WritePairs(stream, CollectPairs(s._GetAllDouble())) ||
      WritePairs(stream, CollectDefiners(s._GetAllSpecification(0))) ||
      WritePairs(stream, CollectPairs(s._GetAllInteger())))
    return 1;
  return WriteLists(stream, CollectLists(s._GetAllIntegerList())) ||
         WriteLists(stream, CollectLists(s._GetAllStringList())) ||
         WriteLists(stream, CollectSpecLists(s._GetAllSpecList(0)));
}

// What the object was duplicated from and its aggregating owner.
int WriteOwners(KXSpecification& s, KXStream& stream) {
  if (stream.WriteInt(static_cast<int>(ObjectID(s._duplicatedFrom.GetObject())))) return 1;
  R<KXSpecification> owner;
  owner.SafeSet(s._aggregatedBy);
  KXInteger ownerID = owner ? KXSpecification_CL::LogGetID(owner) : ObjectID(s._aggregatedBy.GetObject());
  return stream.WriteInt(static_cast<int>(ownerID));
}

// Fathers that exist and are design objects, in the table's order.
int WriteFathers(KXSpecification& s, KXStream& stream) {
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
                       ? KXSpecification_CL::LogGetID(R<KXSpecification>(static_cast<KXSpecification*>(father)))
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
  [[nodiscard]] int Read(int& value) { return _stream.ReadInt(value); }
  [[nodiscard]] int Read(KXString& value) { return _stream.FastReadString(value); }
  [[nodiscard]] int Read(double& value) {
    unsigned char bytes[8];
    if (_stream.Read(bytes, 8)) return 1;
    std::memcpy(&value, bytes, 8);
    return 0;
  }
  /// A count that cannot be negative and whose entries fit in the bytes left.
  [[nodiscard]] int Count(int& count, uint64_t minEntry) {
    if (Read(count)) return 1;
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

// The model object of a change-log ID; null for -1 or an object of another
// class.
template <class T>
R<T> LoggedObject(int id) {
  R<T> object;
  if (id >= 0) object.SafeSet(KXChangeLogItem::GetObject(id));
  return object;
}

// A group of pairs: the count, then each (name, value) handed to set, which
// answers 1 to end the read.
template <class T, class Set>
int ReadPairGroup(Reader& in, uint64_t minEntry, Set set) {
  int count = 0;
  if (in.Count(count, minEntry)) return 1;
  for (int i = 0; i < count; ++i) {
    KXString name;
    T value{};
    if (in.Read(name) || in.Read(value) || set(name, value)) return 1;
  }
  return 0;
}

// A group of lists: the count, then each name and members, handed to set
// as read, which answers 1 to end the read.
template <class T, class Set>
int ReadListGroup(Reader& in, uint64_t minMember, Set set) {
  int count = 0;
  if (in.Count(count, kMinGroup)) return 1;
  for (int i = 0; i < count; ++i) {
    KXString name;
    int members = 0;
    if (in.Read(name) || in.Count(members, minMember)) return 1;
    KXTList<T> list;
    for (int j = 0; j < members; ++j) {
      T value{};
      if (in.Read(value)) return 1;
      list.Add(value);
    }
    if (set(name, list)) return 1;
  }
  return 0;
}

// The magic and the version of the record.
int ReadKind(Reader& in) {
  int magic = 0, version = 0;
  if (in.Read(magic)) return 1;
  if (magic != KXSpecification_CL::kMagic) {
    KXError::SetNonSystemError(kSource, __LINE__, "KXSpecification_CL.RollbackWithBadMagic");
    return 1;
  }
  if (in.Read(version)) return 1;
  if (version != KXSpecification_CL::kVersion) {
    KXError::SetNonSystemError(kSource, __LINE__, "KXSpecification_CL.RollbackWithBadVersion") << version;
    return 1;
  }
  return 0;
}

// The result flag, label, ID, spare and declarative object.
int ReadIdentity(KXSpecification& s, Reader& in) {
  int result = 0, spare = 0, declarative = 0;
  KXString label, id;
  if (in.Read(result)) return 1;
  s._isResult = result;
  if (in.Read(label)) return 1;
  s._label = label;
  if (in.Read(id)) return 1;
  // A record without ID keeps the current one: the document's ID table
  // still names the object under it, and "no ID" would only make the next
  // save invent a new one.
  if (!id.IsEmpty()) s.SetID(id);
  if (in.Read(spare)) return 1;
  s._spare = spare;
  if (in.Read(declarative)) return 1;
  s.SetDeclarativeSpec(declarative >= 0 ? KXChangeLogItem::GetObject(declarative) : R<KXObject>());
  return 0;
}

// The scalars, each kind cleared before its group is read.
int ReadScalars(R<KXSpecification>& spec, Reader& in) {
  KXSpecification& s = *spec;
  if (KXSpecification_CL::_UndefineAllString(spec) ||
      ReadPairGroup<KXString>(in, kMinPair, [&](KXString const& name, KXString const& value) {
        return s._SetString(name, value, 1) ? SetFailed(name) : 0;
      }))
    return 1;
  if (KXSpecification_CL::_UndefineAllDouble(spec) ||
      ReadPairGroup<double>(in, kMinDouble, [&](KXString const& name, double value) {
        (void)s._SetDouble(name, value, 0);
        return 0;
      }))
    return 1;
  if (KXSpecification_CL::_UndefineAllSpecification(spec) ||
      ReadPairGroup<int>(in, kMinIdPair, [&](KXString const& name, int ref) {
        R<KXSpecification> definer = LoggedObject<KXSpecification>(ref);
        if (definer) (void)s._SetSpec(name, definer, 1);
        return 0;
      }))
    return 1;
  return KXSpecification_CL::_UndefineAllInteger(spec) ||
         ReadPairGroup<int>(in, kMinIdPair, [&](KXString const& name, int value) {
           (void)s._SetInteger(name, value, 0);
           return 0;
         });
}

// The lists, each kind emptied before its group is read.
int ReadLists(R<KXSpecification>& spec, Reader& in) {
  KXSpecification& s = *spec;
  if (KXSpecification_CL::_UndefineAllIntegerList(spec) ||
      ReadListGroup<int>(in, 4, [&](KXString const& name, KXTList<int> const& list) {
        return s._SetIntegerList(name, list) ? SetFailed(name) : 0;
      }))
    return 1;
  if (KXSpecification_CL::_UndefineAllStringList(spec) ||
      ReadListGroup<KXString>(in, 2, [&](KXString const& name, KXTList<KXString> const& list) {
        return s._SetStringList(name, list) ? SetFailed(name) : 0;
      }))
    return 1;
  return KXSpecification_CL::_UndefineAllSpecificationList(spec) ||
         ReadListGroup<int>(in, 4, [&](KXString const& name, KXTList<int> const& refs) {
           KXTList<R<KXSpecification>> list;
           for (int ref : refs) {
             R<KXSpecification> member = LoggedObject<KXSpecification>(ref);
             if (member) list.Add(member);
           }
           return s._SetSpecList(name, list) ? SetFailed(name) : 0;
         });
}

// What the object was duplicated from and its aggregating owner.
int ReadOwners(KXSpecification& s, Reader& in) {
  int duplicated = 0, owner = 0;
  if (in.Read(duplicated)) return 1;
  if (duplicated >= 0) s._duplicatedFrom = LoggedObject<KXSpecificationBase>(duplicated);
  if (in.Read(owner)) return 1;
  if (owner >= 0) s._aggregatedBy = KXChangeLogItem::GetObject(owner);
  return 0;
}

// The fathers that are design objects are replaced by the record's; the
// results among them stay.
int ReadFathers(KXSpecification& s, Reader& in) {
  int count = 0;
  if (in.Count(count, kMinFather)) return 1;
  KXSpecificationBase::FatherTable& table = s._fathers;
  for (KXInteger i = table.GetCount() - 1; i >= 0; --i) {
    KXSpecificationBase* father = table.KeyAt(i).Get();
    if (father && !father->IsResult()) table.Remove(R<KXSpecificationBase>(father));
  }
  for (int i = 0; i < count; ++i) {
    int ref = 0, fatherCount = 0, propagate = 0;
    if (in.Read(ref) || in.Read(fatherCount) || in.Read(propagate)) return 1;
    R<KXSpecificationBase> father = LoggedObject<KXSpecificationBase>(ref);
    if (!father) continue;
    int found;
    KXSpecificationBase::InfoFather* info = table.GetCreate(father, found);
    info->count = fatherCount;
    info->propagate = propagate;
  }
  return 0;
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
  return WriteHead(s, stream) || WriteProperties(s, stream) || WriteOwners(s, stream) || WriteFathers(s, stream);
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
  return ReadKind(in) || ReadIdentity(s, in) || ReadScalars(spec, in) || ReadLists(spec, in) || ReadOwners(s, in) ||
         ReadFathers(s, in);
}
