#pragma once
// KXUIImageCache: the one process-wide cache that turns an image address
// (any stream address, optionally followed by "#" and a filter name) into a
// shared KXUIImage. An address is loaded at most once while its entry
// lives; a failure is remembered with its errors. Memory stays bounded by
// age (an entry unused for 30 x the number of entries requests is dropped)
// and by size (68,157,439 bytes of pixels, least recently used first), and
// "KXProcess::LowMemory" empties the cache.
//
// References handed out do not keep images alive: the cache deletes an
// image when it drops its entry, and references to it then read null.
//
// The cache is used under the main-thread section. While an address is
// being decoded (with the section released) its entry is marked pending: no
// clean drops it, and a second request for the address waits, polling every
// 10 ms with the section released, then answers from the finished entry.

#include "KXEvent.h"
#include "KXObject.h"
#include "KXString.h"
#include "KXTDictionary.h"
#include "KXVector2.h"

class KXError;
class KXUIImage;
class KXUIImageData;
class KXUIImageFilter;

class KXUIImageCache : public KXObject {
 public:
  /// Byte size of cached pixels beyond which the oldest entries go.
  static constexpr KXInteger kSizeLimit = 0x40FFFFF;

  struct Slot {
    KXString address;
    Slot* next = nullptr;      // towards the tail (less recently used)
    Slot* previous = nullptr;  // towards the head
    KXError* errors = nullptr;
    R<KXUIImage> image;
    KXInteger byteSize = 0;
    KXInteger lastAccess = 0;
    /// Being decoded by a request that has released the section.
    bool pending = false;
  };

  /// The cache, made at first use.
  static KXUIImageCache& Instance();
  ~KXUIImageCache() override;

  /// The image of the address, loading it when needed: 0 with out set, or 1
  /// with "GetImage.RequestForNullURL", the remembered errors of a failed
  /// address, or those of opening, decoding and filtering (out unchanged).
  [[nodiscard]] int GetImage(KXString const& address, R<KXUIImage>& out);
  /// The remembered size of the address; asked once, (0, 0) on failure.
  KXVector2 GetImageSize(KXString const& address);
  /// Runs the filter "KXUIImageFilter" + name on the buffer (an empty name
  /// does nothing): 0, or 1 with "FilterImage.UnknownFilter" (name) or the
  /// filter's error.
  [[nodiscard]] static int FilterImage(KXString const& name, KXUIImageData& data);

  /// Deletes every image and entry not being decoded; the request counter
  /// and the filters stay.
  void LowMemoryClean();

  KXInteger GetEntryCount() const { return _entries.GetCount(); }
  KXInteger GetTotal() const { return _total; }

 private:
  KXUIImageCache();
  void _OnLowMemory(R<KXObject> const& sender, KXEvent const& event, R<KXObject> const& argument);
  /// Loads a new entry's image: 0 or 1.
  int _Load(Slot* slot, KXString const& address);
  void _LinkAtHead(Slot* slot);
  void _Unlink(Slot* slot);
  void _DropTail();
  void _Free(Slot* slot);

  KXTDictionary<KXString, Slot*> _entries;
  KXTDictionary<KXString, KXVector2> _sizes;
  Slot* _head = nullptr;
  Slot* _tail = nullptr;
  KXInteger _total = 0;
  KXInteger _lowMemoryCallback = 0;
};
