// The kernel XML reader on any bytes, then the tessellation and display group
// of whatever it loaded. Neither crashes, hangs nor reads out of bounds, and
// every border an item took is of the next lower kind.

#include <cstdint>
#include <cstdlib>

#include "KX3DGroup.h"
#include "KXError.h"
#include "KXGMFactory.h"
#include "KXStreamBufferConst.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size > (1u << 20)) return 0;
  KXGMFactory factory;
  KXStreamBufferConst stream(data, static_cast<unsigned>(size));
  if (factory.UnStream(stream)) {
    KXError::GetLastError().Clear();
    return 0;
  }
  KXTList<R<KXTop1Item>> items;
  factory.GetTop1ItemList(items, -1);
  for (R<KXTop1Item> const& item : items)
    for (int i = 0; i < item->GetNbTopBorder(); ++i)
      if (KXTop1Item* border = item->GetTopBorderItem(i); border && border->GetTopType() >= item->GetTopType())
        abort();
  R<KX3DObject> group;
  if (factory.ComputeOwnMesh(group, 0) == 0) delete group.Get();
  KXError::GetLastError().Clear();
  return 0;
}
