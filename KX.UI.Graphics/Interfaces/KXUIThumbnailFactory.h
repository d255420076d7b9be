#pragma once
// KXUIThumbnailFactory: turns a document's stream into a thumbnail picture,
// for the document kinds (file types, upper case) it lists. The factories
// are made once, from the thumbnail-factory registry, into a table from
// kind to factory; a later factory replaces an earlier one for a kind.

#include "KXObject.h"
#include "KXString.h"
#include "KXTDictionary.h"
#include "KXTList.h"
#include "KXType.h"

class KXStream;
class KXUIImageData;

class KXUIThumbnailFactory : public KXObject {
  KX_DECLARE_TYPE()

 public:
  /// Appends the kinds it makes thumbnails of: 0 or 1.
  [[nodiscard]] virtual int GetType(KXTList<KXString>& kinds) = 0;
  /// Makes the thumbnail of the document into out, created by the caller at
  /// the thumbnail's size: 0 or 1.
  [[nodiscard]] virtual int CreateThumbnail(KXString const& address, KXString const& kind, KXStream& stream,
                                            KXUIImageData& out) = 0;

  /// The kind table, filled at first use.
  static KXTDictionary<KXString, R<KXUIThumbnailFactory>>& GetFactories();
  /// 1 when the upper-cased kind has a factory, else 0.
  static int IsSupported(KXString const& kind);
  /// CreateThumbnail of the kind's factory: 0, or 1 with
  /// "Create.UnknownType" (kind) or the factory's error.
  [[nodiscard]] static int Create(KXString const& address, KXString const& kind, KXStream& stream, KXUIImageData& out);
};
