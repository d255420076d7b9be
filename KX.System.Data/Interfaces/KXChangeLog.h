#pragma once
// KXChangeLog: the record of one undo transaction. It keeps, for a set of
// objects, what is needed to bring them back to the state they had when the
// transaction began: an object's state before a change, the creation of an
// object and the deletion of an object (with its last known state). The
// state bytes of all records lie one after the other in one memory buffer;
// the framing (id, item, size, kind) lives only in the record list, so the
// bytes can go to a file and come back while the records stay in memory.
//
// Objects are known by change-log ids (KXChangeLogItem's registry) that
// outlive the object: an object deleted and re-created by a rollback gets its
// old id back, so later records still find it. Each logged class has a
// KXChangeLogItem, found through the class factory under the class name (or
// an ancestor's) followed by "_CL", which writes and restores its state.
//
// Everything here is process-wide and unlocked: it is used under the
// main-thread section only.

#include <cstdint>

#include "KXEvent.h"
#include "KXEventSource.h"
#include "KXFilePath.h"
#include "KXObject.h"
#include "KXStreamBufferMemory.h"
#include "KXString.h"
#include "KXTList.h"
#include "KXType.h"

class KXStream;
class KXStreamCursor;
class KXXmlDom;

/// Writes and restores the state of the objects of one class.
class KXChangeLogItem : public KXObject {
  KX_DECLARE_TYPE()

 public:
  /// The plain binary records begin with these two 32-bit numbers.
  static constexpr int kMagic = 135297;
  static constexpr int kVersion = 1;

  /// name: the class name of the objects it serves.
  explicit KXChangeLogItem(KXString const& name) : _name(name) {}
  ~KXChangeLogItem() override;

  /// Restores the object from a state record (the stream holds its bytes
  /// only). The base reads the record as XML and calls RollbackXML: 0, or 1
  /// with the parser's error.
  [[nodiscard]] virtual int Rollback(KXStreamCursor& stream, R<KXObject> const& object);
  /// The base does nothing and returns 0.
  [[nodiscard]] virtual int RollbackXML(KXXmlDom const& dom, R<KXObject> const& object);
  /// Creates a new, empty object of the served class: 0, or 1.
  [[nodiscard]] virtual int Instanciate(KXObject*& object) = 0;
  /// Writes the object's state. The base writes the XML of SaveXML, indented,
  /// with the declaration: 0, or 1 when SaveXML or the write fails.
  [[nodiscard]] virtual int Save(R<KXObject> const& object, KXStream& stream);
  /// The base does nothing and returns 0.
  [[nodiscard]] virtual int SaveXML(R<KXObject> const& object, KXXmlDom& dom);

  KXString const& GetName() const { return _name; }

  // The id registry.

  /// The object's id; -1 for null or an object without id.
  static KXInteger GetID(void const* address);
  /// The existing id, or a new one (ids are never reused); -1 for null.
  static KXInteger CreateID(void const* address);
  /// The object registered under the id; null when none or deleted.
  static R<KXObject> GetObject(KXInteger id);
  /// The class name recorded for the id. A live object seen first under a
  /// base class's name is recorded under its own class from the next call.
  static KXString GetObjectType(KXInteger id);
  /// Registers a re-created object under an old id. Returns 0.
  static int Resurect(KXInteger id, KXObject* object, KXString const& typeName);
  /// Forgets the id: 0, or 1 with "ChangeLogItem.TryToDeleteANonExistingID".
  [[nodiscard]] static int DeleteID(KXInteger id);
  /// Forgets every id (the counter goes on).
  static void DeleteAllID();
  /// The id's last state becomes size bytes of buffer from offset. Returns 0.
  static int SetLastStream(KXInteger id, KXStreamBufferMemory& buffer, uint64_t offset, KXUInteger size);
  /// The id's last state: 0, or 1 with "GetLastStream.StreamNotFound".
  [[nodiscard]] static int GetLastStream(KXInteger id, R<KXStreamBufferMemory>& buffer);

  /// One attribute of an element: integers as decimal text, floats in the
  /// exact form; an absent attribute reads as 0. Each returns 0.
  static int Stream(KXXmlDom& dom, KXString const& name, KXInteger value);
  static int Stream(KXXmlDom& dom, KXString const& name, KXFloat value);
  static int Unstream(KXXmlDom const& dom, KXString const& name, KXInteger& value);
  static int Unstream(KXXmlDom const& dom, KXString const& name, KXFloat& value);

  /// Checks the start of a plain binary record: 0, or 1 with
  /// "Rollback.BadMagic" or "Rollback.BadVersion" (the version read).
  [[nodiscard]] static int ReadHeader(KXStream& stream);
  /// Writes the start of a plain binary record: 0 or 1.
  [[nodiscard]] static int WriteHeader(KXStream& stream);

 private:
  KXString _name;
};

class KXChangeLog : public KXEventSource {
  KX_DECLARE_TYPE()

 public:
  enum Kind { Creation = 0, State = 1, Deletion = 2 };

  /// One record; its bytes follow those of the record before it in data.
  struct Stream {
    KXInteger id = -1;  // -1: skipped
    R<KXChangeLogItem> item;
    KXUInteger size = 0;
    KXInteger kind = State;
  };

  /// The undo stack swaps the logs' bytes to files once they hold more than
  /// this many bytes in memory.
  static constexpr KXUInteger kSwapThreshold = 1024000;

  KXChangeLog() = default;
  ~KXChangeLog() override;

  static R<KXChangeLog> GetCurrentLog();
  /// A null log stops logging.
  static void SetCurrentLog(R<KXChangeLog> const& log);
  /// Non-zero while a rollback runs or logging is switched off.
  static KXInteger IsRollbacking();
  /// Raises (+1) or lowers (-1) the counter that switches logging off.
  static void ChangeRollbackCounter(KXInteger delta);
  static KXEvent GetAfterUndoEvent();
  static R<KXEventSource> GetEventSource();
  /// The folder of the swapped logs: "Local/ChangeLog" in the maker's
  /// per-user application data.
  static KXFilePath GetSwapDirectory();

  // Life-cycle hooks of the logged classes. Each returns 0.
  static int LogNew(void const* address);
  static int LogConstruct(void const* address);
  static int LogDestruct(void const* address);
  static int AddDestroyObject(void const* address);
  static int RemoveDestroyObject(void const* address);
  /// Records the creation of an object. Returns 0.
  static int LogCreate(KXObject* object, KXString const& className);
  /// Records the deletion of an object (with its last state). Returns 0.
  static int LogDelete(KXObject* object, KXString const& className);
  /// Records the object's state before a change: 0, or 1 when the item's
  /// Save failed (that record is then skipped by the rollback).
  [[nodiscard]] static int Save(KXObject* object);
  /// Gives the object an id and keeps its current state as its last state,
  /// without recording a change. The id, or -1 when it is not logged.
  static KXInteger LogExist(KXObject* object);
  static int LogExist(KXTList<R<KXObject>> const& objects);
  /// The item of an object's class, or of its nearest ancestor that has one.
  static R<KXChangeLogItem> FindItem(KXObject const* object);

  bool IsEmpty() const { return _records.count == 0; }
  KXUInteger GetMemSize() { return static_cast<KXUInteger>(_data.GetSize64()); }
  KXTList<Stream> const& GetRecords() const { return _records; }
  /// Undoes the log: deletions, then states, then creations, each pass from
  /// the last record to the first. 0, or 1 with "Rollback.FAILED".
  [[nodiscard]] int Rollback();
  /// Moves the bytes to the file (from its position) and empties data: 0, or
  /// 1 with "ToDisk.InputStreamFileIsNull" or the file's error.
  [[nodiscard]] int ToDisk(KXStream* file);
  /// Reads size bytes back from the file's position when data is empty: 0,
  /// or 1 with "FromDisk.InputStreamFileIsNull" or the file's error.
  [[nodiscard]] int FromDisk(KXStream* file, KXUInteger size);
  /// Forgets every id.
  static void Reset();

 private:
  int _Append(KXInteger id, R<KXChangeLogItem> const& item, KXInteger kind);
  [[nodiscard]] int _Rollback();

  KXStreamBufferMemory _data;
  KXTList<Stream> _records;
};

/// While it lives, changes are not recorded in the current change log: for
/// work that builds objects no undo should take back (reading a document).
/// Scopes nest; the switch is process-wide, as the rest of the change log.
class KXChangeLogDisabler {
 public:
  KXChangeLogDisabler() { KXChangeLog::ChangeRollbackCounter(1); }
  ~KXChangeLogDisabler() { KXChangeLog::ChangeRollbackCounter(-1); }
  KXChangeLogDisabler(KXChangeLogDisabler const&) = delete;
  KXChangeLogDisabler& operator=(KXChangeLogDisabler const&) = delete;
};
