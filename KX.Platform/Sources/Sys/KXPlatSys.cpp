#include "KXPlatSys.h"

#include <uuid/uuid.h>

#include <cstring>

void KXPlatSys::NewUuid(uint8_t out[16]) {
  uuid_t id;
  uuid_generate(id);
  std::memcpy(out, id, 16);
}
