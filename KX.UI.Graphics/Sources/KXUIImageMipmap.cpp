#include "KXUIImageMipmap.h"

#include "KXUIImageData.h"

KX_DEFINE_TYPE(KXUIImageMipmap, KXObject)

namespace {

// The side of level 0: 1,024 above 1,024, else the smallest power of two
// that holds the side (0 for no side).
KXInteger LevelSide(KXInteger side) {
  if (side <= 0) return 0;
  if (side > 1024) return 1024;
  KXInteger p = 1;
  while (p < side) p *= 2;
  return p;
}

}  // namespace

KXUIImageMipmap::~KXUIImageMipmap() { Empty(); }

void KXUIImageMipmap::Empty() {
  for (R<KXUIImageData> const& level : levels) delete level.Get();
  levels.RemoveAll();
}

int KXUIImageMipmap::Create(KXUIImageData const& source) {
  Empty();
  KXUIImageData* level = new KXUIImageData;
  levels.Add(R<KXUIImageData>(level));
  if (level->Create(LevelSide(source.GetWidth()), LevelSide(source.GetHeight())) || !level->GetPixels()) return 0;
  level->BitBlt(source, 0);
  while (level->GetWidth() > 1 && level->GetHeight() > 1) {
    KXUIImageData const& previous = *level;
    KXUIImageData* next = new KXUIImageData;
    levels.Add(R<KXUIImageData>(next));
    if (next->Create(previous.GetWidth() / 2, previous.GetHeight() / 2)) return 0;
    for (KXInteger y = 0; y < next->GetHeight(); ++y) {
      for (KXInteger x = 0; x < next->GetWidth(); ++x) {
        KXUIColor const q[4] = {previous.At(2 * x, 2 * y), previous.At(2 * x + 1, 2 * y), previous.At(2 * x, 2 * y + 1),
                                previous.At(2 * x + 1, 2 * y + 1)};
        KXUInteger v = 0;
        for (int c = 0; c < 32; c += 8) {
          KXUInteger sum = 0;
          for (KXUIColor p : q) sum += (p.value >> c) & 0xFF;
          v |= (sum >> 2) << c;
        }
        next->At(x, y) = KXUIColor(v);
      }
    }
    level = next;
  }
  return 0;
}
