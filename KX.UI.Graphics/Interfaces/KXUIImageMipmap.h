#pragma once
// KXUIImageMipmap: the chain of halved copies of a texture, level 0 first,
// used by the software painter, the ray tracer and exports (the last level
// gives a texture's average colour). Level 0 is the source stretched to
// powers of two (at most 1,024 a side); each next level averages 2 x 2
// pixels of the one before, until a side reaches 1. The mip-map owns its
// levels; users read the list directly.

#include "KXObject.h"
#include "KXTList.h"
#include "KXType.h"

class KXUIImageData;

class KXUIImageMipmap : public KXObject {
  KX_DECLARE_TYPE()

 public:
  KXUIImageMipmap() = default;
  ~KXUIImageMipmap() override;
  KXUIImageMipmap(KXUIImageMipmap const&) = delete;
  KXUIImageMipmap& operator=(KXUIImageMipmap const&) = delete;

  /// Deletes the levels, then makes the chain from the source. Returns 0.
  int Create(KXUIImageData const& source);
  /// Deletes the levels.
  void Empty();

  KXTList<R<KXUIImageData>> levels;
};
