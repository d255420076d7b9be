#include "KXUIImageCache.h"

#include "KXError.h"
#include "KXFactories.h"
#include "KXProcess.h"
#include "KXStream.h"
#include "KXStreamAccess.h"
#include "KXThread.h"
#include "KXUIDecodeStream.h"
#include "KXUIImage.h"
#include "KXUIImageData.h"
#include "KXUIImageFilter.h"

namespace {

char const kSource[] = "KX.UI.Graphics/Sources/KXUIImageCache";

// Counts every request that names an address; entries remember the count
// of their last use.
KXInteger gRequests = 0;

// The filters, made once per class name and kept to the end.
KXTDictionary<KXString, KXObjectCounterHandler<KXUIImageFilter>>& Filters() {
  static auto* filters = new KXTDictionary<KXString, KXObjectCounterHandler<KXUIImageFilter>>;
  return *filters;
}

}  // namespace

KXUIImageCache& KXUIImageCache::Instance() {
  static KXUIImageCache cache;
  return cache;
}

KXUIImageCache::KXUIImageCache() {
  _lowMemoryCallback = KXProcess::GetEventSource()->AddCallback(R<KXObject>(this), KXProcess::GetLowMemoryEvent(),
                                                                KXEventSource::Fn(&KXUIImageCache::_OnLowMemory));
}

// Images are not deleted at the end of the program: other static objects
// may still refer to them.
KXUIImageCache::~KXUIImageCache() {
  KXProcess::GetEventSource()->RemoveCallback(_lowMemoryCallback);
  for (KXInteger i = 0; i < _entries.GetCount(); ++i) {
    delete _entries.ValueAt(i)->errors;
    delete _entries.ValueAt(i);
  }
}

int KXUIImageCache::GetImage(KXString const& address, R<KXUIImage>& out) {
  if (address.IsEmpty()) {
    KXError::SetNonSystemError(kSource, __LINE__, "GetImage.RequestForNullURL");
    return 1;
  }
  KXInteger request = ++gRequests;
  for (;;) {
    while (_tail && request - _tail->lastAccess > 30 * _entries.GetCount()) _DropTail();
    int found = 0;
    Slot* slot = *_entries.Get(address, found);
    if (found && slot->pending) {
      // Another request is decoding this address: wait for its answer.
      KXThread::Sleep(10);
      continue;
    }
    if (found && slot->errors) {
      KXError::GetLastError() = *slot->errors;
      return 1;
    }
    if (found && slot->image) {
      _Unlink(slot);
      _LinkAtHead(slot);
      slot->lastAccess = request;
      out = slot->image;
      return 0;
    }
    if (found) {  // its image was deleted elsewhere
      _Unlink(slot);
      _entries.Remove(address);
      _Free(slot);
    }
    break;
  }

  Slot* slot = new Slot;
  slot->address = address;
  slot->lastAccess = request;
  slot->pending = true;
  _entries.Set(address, slot);
  int failed = _Load(slot, address);
  slot->pending = false;
  if (failed) {
    slot->errors = new KXError(KXError::GetLastError());
    _LinkAtHead(slot);
    return 1;
  }
  _LinkAtHead(slot);
  out = slot->image;
  while (_tail && _total > kSizeLimit && _tail != slot) _DropTail();
  return 0;
}

int KXUIImageCache::_Load(Slot* slot, KXString const& address) {
  // A "#" from the second character on starts the filter name; a leading
  // "#" names a built-in resource.
  KXInteger hash = address.Find(u'#', 1);
  KXString streamAddress = hash > 0 ? address.SubKXString(0, hash) : address;
  KXString filter = hash > 0 ? address.SubKXString(hash + 1) : KXString();

  R<KXStream> opened;
  if (KXStreamAccess::GetStream(streamAddress, opened, R<KXStreamCallback>())) return 1;
  KXObjectDeleteHandler<KXStream> stream(opened);
  KXUIImageData data;
  if (KXUIDecodeStream(*stream, data) || FilterImage(filter, data)) return 1;
  KXUIImage* image = new KXUIImage;
  if (image->SetImageData(data)) {
    delete image;
    return 1;
  }
  KXVector2 size = image->GetSize();
  slot->image = image;
  slot->byteSize = static_cast<KXInteger>(size.x * size.y * 4);
  return 0;
}

KXVector2 KXUIImageCache::GetImageSize(KXString const& address) {
  int found = 0;
  KXVector2* size = _sizes.Get(address, found);
  if (found) return *size;
  KXVector2 answer;
  {
    KXErrorKeepScope keep;
    R<KXUIImage> image;
    if (GetImage(address, image) == 0 && image) answer = image->GetSize();
  }
  _sizes.Set(address, answer);
  return answer;
}

int KXUIImageCache::FilterImage(KXString const& name, KXUIImageData& data) {
  if (name.IsEmpty()) return 0;
  KXString className = KXString(u"KXUIImageFilter") + name;
  int found = 0;
  KXObjectCounterHandler<KXUIImageFilter>* filter = Filters().Get(className, found);
  if (!found) {
    KXUIImageFilter* made = KXUIImageFilterFactory(className);
    if (!made) {
      KXError::SetNonSystemError(kSource, __LINE__, "FilterImage.UnknownFilter") << name;
      return 1;
    }
    Filters().Set(className, KXObjectCounterHandler<KXUIImageFilter>(made));
    filter = Filters().Get(className, found);
  }
  return (*filter)->Filter(data);
}

void KXUIImageCache::LowMemoryClean() {
  KXTDictionary<KXString, Slot*> kept;
  for (KXInteger i = 0; i < _entries.GetCount(); ++i) {
    Slot* slot = _entries.ValueAt(i);
    if (slot->pending) {
      kept.Set(_entries.KeyAt(i), slot);
      continue;
    }
    delete slot->image.Get();
    _Free(slot);
  }
  _entries = kept;
  _sizes.RemoveAll();
  _head = _tail = nullptr;
  _total = 0;
}

void KXUIImageCache::_OnLowMemory(R<KXObject> const&, KXEvent const&, R<KXObject> const&) { LowMemoryClean(); }

void KXUIImageCache::_LinkAtHead(Slot* slot) {
  slot->previous = nullptr;
  slot->next = _head;
  if (_head) _head->previous = slot;
  _head = slot;
  if (!_tail) _tail = slot;
  _total += slot->byteSize;
}

void KXUIImageCache::_Unlink(Slot* slot) {
  if (slot->previous)
    slot->previous->next = slot->next;
  else if (_head == slot)
    _head = slot->next;
  else
    return;  // not in the list
  if (slot->next)
    slot->next->previous = slot->previous;
  else
    _tail = slot->previous;
  slot->next = slot->previous = nullptr;
  _total -= slot->byteSize;
}

void KXUIImageCache::_DropTail() {
  Slot* slot = _tail;
  _Unlink(slot);
  _entries.Remove(slot->address);
  delete slot->image.Get();
  _Free(slot);
}

void KXUIImageCache::_Free(Slot* slot) {
  delete slot->errors;
  delete slot;
}
