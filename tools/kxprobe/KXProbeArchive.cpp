// Verbs on archive files and the change log.

#include <cstdio>

#include "KXArchive.h"
#include "KXChangeLog.h"
#include "KXFactories.h"
#include "KXProbe.h"
#include "KXStreamBufferMemory.h"
#include "KXStreamFile.h"

using namespace KXProbe;

namespace {

// Stores FILE as the entry NAME of ARCHIVE (created when missing); the
// archive file is replaced whole once the new one is complete.
KXProbeVerb archiveAdd("archive-add", "ARCHIVE NAME FILE", 3, [](std::vector<std::string> const& a) {
  KXStreamFile source;
  if (source.OpenRead(KXFilePath(Arg(a[2])))) return 1;
  KXArchive archive;
  if (archive.OpenWriteFile(KXFilePath(Arg(a[0])))) return 1;
  if (archive.Set(Arg(a[1]), source)) {
    archive.Abandon();
    return 1;
  }
  return archive.Close();
});

// Writes the bytes of the entry NAME (nothing when there is none).
KXProbeVerb archiveGet("archive-get", "ARCHIVE NAME", 2, [](std::vector<std::string> const& a) {
  KXStreamFile file;
  if (file.OpenRead(KXFilePath(Arg(a[0])))) return 1;
  KXArchive archive;
  if (archive.OpenRead(R<KXStreamCursor>(&file))) return 1;
  KXStreamBufferMemory bytes;
  if (archive.Get(Arg(a[1]), bytes)) return 1;
  WriteStdout(bytes);
  return 0;
});

// One line per entry, in directory order: name, size and offset, separated by tabs.
KXProbeVerb archiveList("archive-list", "ARCHIVE", 1, [](std::vector<std::string> const& a) {
  KXStreamFile file;
  if (file.OpenRead(KXFilePath(Arg(a[0])))) return 1;
  KXArchive archive;
  if (archive.OpenRead(R<KXStreamCursor>(&file))) return 1;
  auto const& directory = archive.GetDirectory();
  for (KXInteger i = 0; i < directory.GetCount(); ++i) {
    KXArchive::Stream const& entry = directory.ValueAt(i);
    WriteStdout(Utf8(directory.KeyAt(i)) + "\t" + std::to_string(entry.size) + "\t" + std::to_string(entry.offset) +
                "\n");
  }
  return 0;
});

// ---------------------------------------------------------------------------
// A logged class of the demonstration: a named counter.

class KXProbeCounter : public KXObject {
  KX_DECLARE_TYPE()

 public:
  KXString name;
  KXInteger value = 0;
};
KX_DEFINE_TYPE(KXProbeCounter, KXObject)

// Its change-log item: plain binary records (magic, version, name, value).
class KXProbeCounter_CL : public KXChangeLogItem {
 public:
  explicit KXProbeCounter_CL(KXString const& className) : KXChangeLogItem(className) {}
  int Instanciate(KXObject*& object) override {
    object = new KXProbeCounter;
    return 0;
  }
  int Save(R<KXObject> const& object, KXStream& stream) override {
    auto* counter = static_cast<KXProbeCounter*>(object.Get());
    if (!counter) return Fail("Save.NoObject");
    return WriteHeader(stream) || stream.WriteString(counter->name) || stream.WriteInt(counter->value);
  }
  int Rollback(KXStreamCursor& stream, R<KXObject> const& object) override {
    auto* counter = static_cast<KXProbeCounter*>(object.Get());
    if (!counter) return Fail("Rollback.NoObject");
    return ReadHeader(stream) || stream.ReadString(counter->name) || stream.ReadInt(counter->value);
  }
};

int const registered = KXRegisterChangeLogItem(
    KXString(u"KXProbeCounter_CL"), [](KXString const& className) -> KXChangeLogItem* {
      return new KXProbeCounter_CL(className);
    });

KXProbeCounter* NewCounter(char16_t const* name, KXInteger value) {
  auto* counter = new KXProbeCounter;
  counter->name = name;
  counter->value = value;
  KXChangeLog::LogCreate(counter, counter->GetType().GetName());
  return counter;
}

void DeleteCounter(KXProbeCounter* counter) {
  KXChangeLog::LogDelete(counter, counter->GetType().GetName());
  delete counter;
}

void PrintState(char const* title, KXInteger const* ids, int count) {
  std::string line = title;
  line += ":";
  for (int i = 0; i < count; ++i) {
    auto* counter = static_cast<KXProbeCounter*>(KXChangeLogItem::GetObject(ids[i]).Get());
    line += " ";
    line += counter ? Utf8(counter->name) + "=" + std::to_string(counter->value) : std::string("(none)");
  }
  WriteStdout(line + "\n");
}

// Records a few changes (a state change, a creation, a deletion), rolls them
// back and prints the states before and after.
KXProbeVerb changelogDemo("changelog-demo", "", 0, [](std::vector<std::string> const&) {
  (void)registered;
  KXProbeCounter* kept = NewCounter(u"kept", 1);
  KXProbeCounter* doomed = NewCounter(u"doomed", 7);
  KXInteger ids[3];
  ids[0] = KXChangeLog::LogExist(kept);
  ids[1] = KXChangeLog::LogExist(doomed);

  KXChangeLog log;
  KXChangeLog::SetCurrentLog(R<KXChangeLog>(&log));
  PrintState("start", ids, 2);
  if (KXChangeLog::Save(kept)) return 1;
  kept->value = 2;
  if (KXChangeLog::Save(kept)) return 1;
  kept->value = 3;
  KXProbeCounter* added = NewCounter(u"added", 5);
  ids[2] = KXChangeLogItem::GetID(added);
  DeleteCounter(doomed);
  KXChangeLog::SetCurrentLog(R<KXChangeLog>());
  PrintState("changed", ids, 3);
  WriteStdout("records: " + std::to_string(log.GetRecords().count) + ", bytes: " + std::to_string(log.GetMemSize()) +
              "\n");
  if (log.Rollback()) return 1;
  PrintState("rolled back", ids, 3);
  return 0;
});

}  // namespace
