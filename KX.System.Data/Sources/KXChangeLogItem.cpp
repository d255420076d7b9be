// The base of change-log items and the process-wide id registry.

#include <cstring>

#include "KXChangeLog.h"
#include "KXError.h"
#include "KXStreamBufferConst.h"
#include "KXStreamCursor.h"
#include "KXTDictionary.h"
#include "KXXmlDom.h"
#include "KXXmlParser.h"

KX_DEFINE_TYPE(KXChangeLogItem, KXObject)

namespace {

char const kSource[] = "KX.System.Data/Sources/KXChangeLogItem";

struct Registry {
  KXInteger counter = 0;
  KXTDictionary<KXPointer, KXInteger> objectToId;
  // A reference, not a bare address: it reads null once the object is gone,
  // so a stale id can never reach freed memory. The address the id was last
  // given goes with it, so that forgetting the id finds its entry in
  // objectToId without walking every id (the object may be gone by then).
  struct Owner {
    R<KXObject> object;
    KXPointer address;
  };
  KXTDictionary<KXInteger, Owner> idToObject;
  KXTDictionary<KXInteger, KXString> idToType;
  KXTDictionary<KXInteger, KXObjectCounterHandler<KXStreamBufferMemory>> idToLast;
};

Registry& Ids() {
  static auto* registry = new Registry;
  return *registry;
}

// Whether the class of type, or one of its ancestors below KXObject, is named name.
bool DerivesFrom(KXType const& type, KXString const& name) {
  for (KXType const* t = &type; t != &KXObject::GetClassType() && t != &KXType::Null; t = &t->GetParent())
    if (t->GetName() == name) return true;
  return false;
}

}  // namespace

KXChangeLogItem::~KXChangeLogItem() = default;

int KXChangeLogItem::Rollback(KXStreamCursor& stream, R<KXObject> const& object) {
  KXXmlDom dom;
  if (KXXmlParser::Parse(stream, dom)) return 1;
  return RollbackXML(dom, object);
}

int KXChangeLogItem::RollbackXML(KXXmlDom const&, R<KXObject> const&) { return 0; }

int KXChangeLogItem::Save(R<KXObject> const& object, KXStream& stream) {
  KXXmlDom dom;
  if (SaveXML(object, dom)) return 1;
  return KXXmlParser::Stream(dom, stream, 1, 1);
}

int KXChangeLogItem::SaveXML(R<KXObject> const&, KXXmlDom&) { return 0; }

int KXChangeLogItem::WriteHeader(KXStream& stream) { return stream.WriteInt(kMagic) || stream.WriteInt(kVersion); }

int KXChangeLogItem::ReadHeader(KXStream& stream) {
  int magic, version;
  if (stream.ReadInt(magic)) return 1;
  if (magic != kMagic) {
    KXError::SetNonSystemError(kSource, __LINE__, "Rollback.BadMagic") << magic;
    return 1;
  }
  if (stream.ReadInt(version)) return 1;
  if (version != kVersion) {
    KXError::SetNonSystemError(kSource, __LINE__, "Rollback.BadVersion") << version;
    return 1;
  }
  return 0;
}

KXInteger KXChangeLogItem::GetID(void const* address) {
  if (!address) return -1;
  Registry& ids = Ids();
  int found;
  KXInteger id = *ids.objectToId.Get(KXPointer(address), found);
  if (!found) return -1;
  // An id whose object was deleted without being forgotten belongs to no
  // object that may now live at the same address.
  if (ids.idToObject.Get(id).object.GetObject() != address) return -1;
  return id;
}

KXInteger KXChangeLogItem::CreateID(void const* address) {
  if (!address) return -1;
  KXInteger id = GetID(address);
  if (id >= 0) return id;
  Registry& ids = Ids();
  id = ids.counter++;
  ids.objectToId.Set(KXPointer(address), id);
  ids.idToObject.Set(id, Registry::Owner{R<KXObject>(static_cast<KXObject const*>(address)), KXPointer(address)});
  return id;
}

R<KXObject> KXChangeLogItem::GetObject(KXInteger id) { return Ids().idToObject.Get(id).object; }

KXString KXChangeLogItem::GetObjectType(KXInteger id) {
  Registry& ids = Ids();
  int found;
  KXString* recorded = ids.idToType.GetCreate(id, found);
  KXObject* object = ids.idToObject.Get(id).object.GetObject();
  if (!found || recorded->IsEmpty()) {
    if (object) *recorded = object->GetType().GetName();
    return *recorded;
  }
  KXString result = *recorded;
  if (object && object->GetType().GetName() != result && DerivesFrom(object->GetType(), result))
    *recorded = object->GetType().GetName();
  return result;
}

int KXChangeLogItem::Resurect(KXInteger id, KXObject* object, KXString const& typeName) {
  Registry& ids = Ids();
  ids.objectToId.Set(KXPointer(object), id);
  ids.idToObject.Set(id, Registry::Owner{R<KXObject>(object), KXPointer(object)});
  ids.idToType.Set(id, typeName);
  return 0;
}

int KXChangeLogItem::DeleteID(KXInteger id) {
  Registry& ids = Ids();
  int found;
  Registry::Owner const* owner = ids.idToObject.Get(id, found);
  if (!found) {
    KXError::SetNonSystemError(kSource, __LINE__, "ChangeLogItem.TryToDeleteANonExistingID") << id;
    return 1;
  }
  // The address of a deleted object is the one the id was last given. An
  // address taken over by a newer id keeps that id; any older address of
  // this id answers no lookup, as the id's object is no longer at it.
  int mapped;
  KXInteger const* mappedId = ids.objectToId.Get(owner->address, mapped);
  if (mapped && *mappedId == id) ids.objectToId.Remove(owner->address);
  ids.idToObject.Remove(id);
  ids.idToType.Remove(id);
  ids.idToLast.Remove(id);
  return 0;
}

void KXChangeLogItem::DeleteAllID() {
  Registry& ids = Ids();
  ids.objectToId.RemoveAll();
  ids.idToObject.RemoveAll();
  ids.idToType.RemoveAll();
  ids.idToLast.RemoveAll();
}

int KXChangeLogItem::SetLastStream(KXInteger id, KXStreamBufferMemory& buffer, uint64_t offset, KXUInteger size) {
  int found;
  auto* last = Ids().idToLast.GetCreate(id, found);
  if (!last->Get()) *last = new KXStreamBufferMemory;
  KXStreamBufferMemory& target = **last;
  target.Reset();
  if (size && target.Write(buffer.GetBuffer() + offset, size)) return 1;
  return 0;
}

int KXChangeLogItem::GetLastStream(KXInteger id, R<KXStreamBufferMemory>& buffer) {
  KXStreamBufferMemory* last = Ids().idToLast.Get(id).Get();
  if (!last) {
    KXError::SetNonSystemError(kSource, __LINE__, "GetLastStream.StreamNotFound") << id;
    buffer = nullptr;
    return 1;
  }
  buffer = last;
  return 0;
}

int KXChangeLogItem::Stream(KXXmlDom& dom, KXString const& name, KXInteger value) {
  dom.attributes.Set(name, KXString::Format(static_cast<int>(value)));
  return 0;
}

int KXChangeLogItem::Stream(KXXmlDom& dom, KXString const& name, KXFloat value) {
  dom.attributes.Set(name, KXString::FormatExact(value, 10));
  return 0;
}

int KXChangeLogItem::Unstream(KXXmlDom const& dom, KXString const& name, KXInteger& value) {
  value = dom.GetAttribute(name).ToInt();
  return 0;
}

int KXChangeLogItem::Unstream(KXXmlDom const& dom, KXString const& name, KXFloat& value) {
  value = dom.GetAttribute(name).ToFloat();
  return 0;
}
