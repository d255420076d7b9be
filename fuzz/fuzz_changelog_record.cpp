// Change-log state records from any bytes: the plain binary record (magic
// 135297, version 1, then an item's fields) and the XML record of the base
// item. A damaged record fails with an error; nothing crashes.

#include <cstdint>
#include <cstdlib>

#include "KXChangeLog.h"
#include "KXError.h"
#include "KXMainThreadSection.h"
#include "KXStreamBufferConst.h"
#include "KXXmlDom.h"

namespace {

class FuzzTarget : public KXObject {
 public:
  KXString name;
  KXInteger value = 0;
  KXFloat ratio = 0;
};

// A plain item (header, a string and an integer) whose XML form has two attributes.
class FuzzItem : public KXChangeLogItem {
 public:
  FuzzItem() : KXChangeLogItem(KXString(u"FuzzTarget")) {}
  int Instanciate(KXObject*& object) override {
    object = new FuzzTarget;
    return 0;
  }
  int ReadPlain(KXStreamCursor& stream, FuzzTarget& target) {
    return ReadHeader(stream) || stream.ReadString(target.name) || stream.ReadInt(target.value);
  }
  int RollbackXML(KXXmlDom const& dom, R<KXObject> const& object) override {
    auto* target = static_cast<FuzzTarget*>(object.Get());
    Unstream(dom, KXString(u"value"), target->value);
    Unstream(dom, KXString(u"ratio"), target->ratio);
    return 0;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size > (1u << 20)) return 0;
  KXMainThreadUnsafeScope section;
  FuzzItem item;
  FuzzTarget target;
  {
    KXStreamBufferConst record(data, static_cast<unsigned>(size));
    if (item.ReadPlain(record, target) && KXError::GetLastError().GetCount() == 0) abort();  // a failure says why
  }
  {
    KXStreamBufferConst record(data, static_cast<unsigned>(size));
    (void)item.Rollback(record, R<KXObject>(&target));
  }
  KXError::GetLastError().Clear();
  return 0;
}
