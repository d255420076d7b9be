#include "KXChangeLog.h"

#include "KXError.h"
#include "KXEvent.h"
#include "KXFactories.h"
#include "KXStreamBufferConst.h"
#include "KXTDictionary.h"
#include "KXTHashtable.h"

KX_DEFINE_TYPE(KXChangeLog, KXEventSource)

namespace {

char const kSource[] = "KX.System.Data/Sources/KXChangeLog";

constinit KXEvent const KXChangeLogAfterUndoEvent{u"KXChangeLog::AfterUndo"};
KXEventRegister gRegisterAfterUndo(u"KXChangeLog", u"AfterUndo", KXChangeLogAfterUndoEvent);

struct LogState {
  R<KXChangeLog> current;
  KXInteger rollbacking = 0;
  KXTHashtable<KXPointer> destroyed;
  KXTHashtable<KXPointer> allocated;
  KXTHashtable<KXPointer> automatic;
  // The item found for each class name; null entries too, so that a class
  // without item is looked up once.
  KXTDictionary<KXString, KXObjectCounterHandler<KXChangeLogItem>> items;
};

LogState& Log() {
  static auto* state = new LogState;
  return *state;
}

// Raises the rollback counter for a scope.
struct RollbackScope {
  RollbackScope() { ++Log().rollbacking; }
  ~RollbackScope() { --Log().rollbacking; }
};

// The item registered as name + "_CL", made for className, cached under key.
R<KXChangeLogItem> ItemByName(KXString const& name, KXString const& className, KXString const& key) {
  LogState& log = Log();
  int found;
  auto* cached = log.items.GetCreate(key, found);
  if (!found) *cached = KXChangeLogItemFactory(name + u"_CL", className);
  return R<KXChangeLogItem>(cached->Get());
}

}  // namespace

KXChangeLog::~KXChangeLog() = default;

R<KXChangeLog> KXChangeLog::GetCurrentLog() { return Log().current; }

void KXChangeLog::SetCurrentLog(R<KXChangeLog> const& log) { Log().current = log; }

KXInteger KXChangeLog::IsRollbacking() { return Log().rollbacking; }

void KXChangeLog::ChangeRollbackCounter(KXInteger delta) { Log().rollbacking += delta; }

KXEvent KXChangeLog::GetAfterUndoEvent() { return KXChangeLogAfterUndoEvent; }

R<KXEventSource> KXChangeLog::GetEventSource() {
  static KXEventSource* const source = new KXEventSource;
  return R<KXEventSource>(source);
}

KXFilePath KXChangeLog::GetSwapDirectory() {
  return KXFilePath::GetLocalApplicationData(KXFilePath::kMakerName) + u"Local" + u"ChangeLog";
}

int KXChangeLog::LogNew(void const* address) {
  Log().allocated.Insert(KXPointer(address));
  return 0;
}

int KXChangeLog::LogConstruct(void const* address) {
  LogState& log = Log();
  if (log.allocated.Contains(KXPointer(address))) log.allocated.Remove(KXPointer(address));
  else log.automatic.Insert(KXPointer(address));
  return 0;
}

int KXChangeLog::LogDestruct(void const* address) {
  LogState& log = Log();
  if (log.automatic.Contains(KXPointer(address))) {
    KXInteger id = KXChangeLogItem::GetID(address);
    if (id >= 0) (void)KXChangeLogItem::DeleteID(id);
    log.automatic.Remove(KXPointer(address));
  }
  return 0;
}

int KXChangeLog::AddDestroyObject(void const* address) {
  Log().destroyed.Insert(KXPointer(address));
  return 0;
}

int KXChangeLog::RemoveDestroyObject(void const* address) {
  Log().destroyed.Remove(KXPointer(address));
  return 0;
}

R<KXChangeLogItem> KXChangeLog::FindItem(KXObject const* object) {
  if (!object) return R<KXChangeLogItem>();
  LogState& log = Log();
  KXString const& name = object->GetType().GetName();
  int found;
  auto* cached = log.items.GetCreate(name, found);
  if (!found) {
    for (KXType const* t = &object->GetType(); t != &KXObject::GetClassType() && t != &KXType::Null;
         t = &t->GetParent()) {
      if (KXChangeLogItem* item = KXChangeLogItemFactory(t->GetName() + u"_CL", name)) {
        *cached = item;
        break;
      }
    }
  }
  return R<KXChangeLogItem>(cached->Get());
}

int KXChangeLog::_Append(KXInteger id, R<KXChangeLogItem> const& item, KXInteger kind) {
  Stream* record = _records.Add();
  record->id = id;
  record->item = item;
  record->size = 0;
  record->kind = kind;
  return 0;
}

int KXChangeLog::Save(KXObject* object) {
  LogState& log = Log();
  KXChangeLog* current = log.current.Get();
  if (log.rollbacking || !current || !object) return 0;
  KXInteger id = KXChangeLogItem::GetID(object);
  if (id < 0) id = LogExist(object);
  if (id < 0) return 0;
  if (object->GetType().GetName() != KXChangeLogItem::GetObjectType(id)) return 0;
  R<KXChangeLogItem> item = FindItem(object);
  if (!item) return 0;

  KXStreamBufferMemory& data = current->_data;
  uint64_t start = data.GetSize64();
  KXInteger index = current->_records.count;
  current->_Append(id, item, State);
  int failed = data.SetPos64(start) || item->Save(R<KXObject>(object), data);
  Stream& record = current->_records[index];
  if (failed) {
    // A half-written record would make every later rollback of this log
    // fail: its bytes are dropped and the record is skipped.
    {
      KXErrorKeepScope keep;
      (void)data.Resize64(start);
      (void)data.SetPos64(start);
    }
    record.id = -1;
    record.size = 0;
    return 1;
  }
  record.size = static_cast<KXUInteger>(data.GetSize64() - start);
  KXChangeLogItem::SetLastStream(id, data, start, record.size);
  return 0;
}

KXInteger KXChangeLog::LogExist(KXObject* object) {
  LogState& log = Log();
  if (log.rollbacking || !object || log.automatic.Contains(KXPointer(object)) ||
      log.destroyed.Contains(KXPointer(object)))
    return -1;
  KXInteger id = KXChangeLogItem::CreateID(object);
  if (object->GetType().GetName() == KXChangeLogItem::GetObjectType(id)) {
    if (R<KXChangeLogItem> item = FindItem(object)) {
      KXStreamBufferMemory buffer;
      KXError kept = KXError::GetLastError();
      if (item->Save(R<KXObject>(object), buffer) == 0)
        KXChangeLogItem::SetLastStream(id, buffer, 0, static_cast<KXUInteger>(buffer.GetSize64()));
      else
        KXError::GetLastError() = kept;
    }
  }
  return id;
}

int KXChangeLog::LogExist(KXTList<R<KXObject>> const& objects) {
  for (R<KXObject> const& object : objects) LogExist(object.Get());
  return 0;
}

int KXChangeLog::LogCreate(KXObject* object, KXString const& className) {
  LogState& log = Log();
  if (log.rollbacking || !log.current || !object || log.destroyed.Contains(KXPointer(object)) ||
      log.automatic.Contains(KXPointer(object)))
    return 0;
  R<KXChangeLogItem> item = ItemByName(className, className, className);
  if (item) log.current->_Append(KXChangeLogItem::CreateID(object), item, Creation);
  return 0;
}

int KXChangeLog::LogDelete(KXObject* object, KXString const& className) {
  LogState& log = Log();
  KXInteger id = KXChangeLogItem::GetID(object);
  if (log.rollbacking || !log.current) {
    if (id >= 0) (void)KXChangeLogItem::DeleteID(id);
    return 0;
  }
  if (id < 0) return 0;
  KXChangeLog& current = *log.current;
  KXString type = KXChangeLogItem::GetObjectType(id);
  R<KXStreamBufferMemory> last;
  KXError kept = KXError::GetLastError();
  if (KXChangeLogItem::GetLastStream(id, last) == 0) {
    R<KXChangeLogItem> item = ItemByName(className, type, type);
    if (!item) return 0;
    KXStreamBufferMemory& data = current._data;
    uint64_t start = data.GetSize64();
    KXUInteger size = static_cast<KXUInteger>(last->GetSize64());
    if (data.SetPos64(start) || (size && data.Write(last->GetBuffer(), size))) {
      (void)data.Resize64(start);
    } else {
      current._Append(id, item, State);
      current._records[current._records.count - 1].size = size;
    }
  }
  KXError::GetLastError() = kept;
  R<KXChangeLogItem> item = ItemByName(className, type, type);
  if (item) {
    current._Append(id, item, Deletion);
    (void)KXChangeLogItem::DeleteID(id);
  }
  KXError::GetLastError() = kept;
  return 0;
}

int KXChangeLog::_Rollback() {
  KXInteger n = _records.count;
  unsigned char* bytes = _data.GetBuffer();
  uint64_t total = _data.GetSize64();
  // Where each record's bytes begin: walking backwards, each record ends
  // where the next one's bytes begin.
  KXTList<uint64_t> starts;
  starts.AddSet(n);
  uint64_t end = total;
  for (KXInteger i = n - 1; i >= 0; --i) {
    uint64_t size = _records[i].size;
    if (size > end) {
      KXError::SetNonSystemError(kSource, __LINE__, "Rollback.BadSize") << i;
      return 1;
    }
    end -= size;
    starts[i] = end;
  }

  for (KXInteger i = n - 1; i >= 0; --i) {
    Stream const& record = _records[i];
    if (record.id == -1 || record.kind != Deletion || !record.item) continue;
    KXObject* object = nullptr;
    if (record.item->Instanciate(object) || !object) {
      if (KXError::GetLastError().GetCount() == 0)
        KXError::SetNonSystemError(kSource, __LINE__, "Rollback.Instanciate") << record.item->GetName();
      return 1;
    }
    if (KXChangeLogItem::Resurect(record.id, object, record.item->GetName())) return 1;
  }
  for (KXInteger i = n - 1; i >= 0; --i) {
    Stream const& record = _records[i];
    if (record.id == -1 || record.kind != State || !record.item) continue;
    R<KXObject> object = KXChangeLogItem::GetObject(record.id);
    if (!object) continue;
    KXStreamBufferConst state(bytes + starts[i], record.size);
    if (record.item->Rollback(state, object)) return 1;
    KXChangeLogItem::SetLastStream(record.id, _data, starts[i], record.size);
  }
  for (KXInteger i = n - 1; i >= 0; --i) {
    Stream const& record = _records[i];
    if (record.id == -1 || record.kind != Creation) continue;
    R<KXObject> object = KXChangeLogItem::GetObject(record.id);
    if (!object) continue;
    delete object.Get();
    (void)KXChangeLogItem::DeleteID(record.id);
  }
  return 0;
}

int KXChangeLog::Rollback() {
  int failed;
  {
    RollbackScope scope;
    failed = _Rollback();
  }
  if (!failed) return 0;
  KXTList<KXString> messages;
  KXError::GetLastError().GetErrorStack(messages);
  KXString text;
  for (KXString const& message : messages) text = text + message + u"\n";
  KXError::SetNonSystemError(kSource, __LINE__, "Rollback.FAILED") << text;
  return 1;
}

int KXChangeLog::ToDisk(KXStream* file) {
  if (!file) {
    KXError::SetNonSystemError(kSource, __LINE__, "ToDisk.InputStreamFileIsNull");
    return 1;
  }
  KXUInteger size = GetMemSize();
  if (size && file->Write(_data.GetBuffer(), size)) return 1;
  if (_data.Resize64(0) || _data.SetPos64(0)) return 1;
  return 0;
}

int KXChangeLog::FromDisk(KXStream* file, KXUInteger size) {
  if (!file) {
    KXError::SetNonSystemError(kSource, __LINE__, "FromDisk.InputStreamFileIsNull");
    return 1;
  }
  if (_data.GetSize64() != 0) return 0;
  if (file->CopyTo(_data, size)) {
    _data.Reset();
    return 1;
  }
  return 0;
}

void KXChangeLog::Reset() { KXChangeLogItem::DeleteAllID(); }
