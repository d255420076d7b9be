#pragma once
// KXCMDerivedData: the process-wide store of data derived from content
// repository documents (bounding boxes of 3D models, and the like), each
// datum named and attached to one document's address. Readers ask for a
// datum through GetStream; the content repository enters what it knows
// through SetData. Until the repository is part of the build, the store
// holds only what was entered in memory.
//
// Used under the main-thread section, as every registry.

#include "KXObject.h"
#include "KXString.h"
#include "KXTDictionary.h"
#include "KXTList.h"
#include "KXType.h"

class KXStream;

class KXCMDerivedData : public KXObject {
  KX_DECLARE_TYPE()

 public:
  KXCMDerivedData() = default;
  ~KXCMDerivedData() override;

  /// The process-wide store, created on first use.
  static R<KXCMDerivedData> Get();

  /// A new stream (the caller deletes it) over the datum called name of the
  /// document at url; parameters after the url's first "?" are not part of
  /// the document's address. 0, or 1 with "GetStream.NotFound" (address,
  /// name) when the document has no such datum.
  [[nodiscard]] virtual int GetStream(KXString const& url, KXString const& name, R<KXStream>& stream);
  /// Enters (or replaces) the datum called name of the document at url: a
  /// copy of size bytes. Returns 0.
  int SetData(KXString const& url, KXString const& name, void const* bytes, unsigned size);
  /// Forgets every datum. Returns 0.
  int RemoveAll();

 private:
  static KXString Key(KXString const& url, KXString const& name);

  KXTDictionary<KXString, KXTList<unsigned char>> _data;
};
