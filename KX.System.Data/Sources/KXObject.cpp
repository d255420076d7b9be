#include "KXObject.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "KXCriticalSection.h"
#include "KXTList.h"
#include "KXType.h"

namespace {

// The pool of control blocks: chunks of 512 zero-filled blocks, never given
// back; returned blocks are reused through a free list first. The pool lives
// for the whole process, so blocks stay valid during static destruction.
struct WeakRefPool {
  KXTList<KXObjectWeakRef*> _weakRefMng;
  KXInteger handedOut = 0;
  KXObjectWeakRef* KXObjectWeakRefFirstFree = nullptr;
};

WeakRefPool& Pool() {
  static WeakRefPool* pool = new WeakRefPool;
  return *pool;
}

}  // namespace

void KXOutOfMemory() {
  std::fputs("out of memory\n", stderr);
  std::abort();
}

KXCriticalSection& KXObjectWeakRef::GetCS() {
  static KXCriticalSection* cs = new KXCriticalSection;
  return *cs;
}

KXObjectWeakRef* KXObjectWeakRef::New(KXObject* object) {
  KXCriticalSection::Scope lock(GetCS());
  WeakRefPool& pool = Pool();
  KXObjectWeakRef* block = pool.KXObjectWeakRefFirstFree;
  if (block) {
    pool.KXObjectWeakRefFirstFree = block->_nextFree;
  } else {
    if (pool._weakRefMng.count == 0 || pool.handedOut == kBlocksPerChunk) {
      void* chunk = std::calloc(kBlocksPerChunk, sizeof(KXObjectWeakRef));
      if (!chunk) KXOutOfMemory();
      pool._weakRefMng.Add(static_cast<KXObjectWeakRef*>(chunk));
      pool.handedOut = 0;
    }
    block = pool._weakRefMng[pool._weakRefMng.count - 1] + pool.handedOut++;
  }
  block->_object = object;
  block->_strong = 0;
  block->_refs = 1;
  return block;
}

void KXObjectWeakRef::Free(KXObjectWeakRef* block) {
  KXCriticalSection::Scope lock(GetCS());
  WeakRefPool& pool = Pool();
  block->_nextFree = pool.KXObjectWeakRefFirstFree;
  block->_strong = 0;
  block->_refs = 0;
  pool.KXObjectWeakRefFirstFree = block;
}

void KXObjectWeakRef::FreeDetached() {
  if (_object) {
    _object->_weakRef = nullptr;
    _object = nullptr;
  }
  Free(this);
}

void KXObjectWeakRef::HardRelease() {
  if (--_strong == 0 && _object) delete _object;
  ReleaseRef();
}

KXInteger KXObjectWeakRef::GetChunkCount() {
  KXCriticalSection::Scope lock(GetCS());
  return Pool()._weakRefMng.count;
}

KXInteger KXObjectWeakRef::GetBlocksHandedOut() {
  KXCriticalSection::Scope lock(GetCS());
  return Pool().handedOut;
}

KXObject::~KXObject() {
  if (KXObjectWeakRef* block = _weakRef) {
    block->_object = nullptr;
    _weakRef = nullptr;
    block->ReleaseRef();
  }
}

KXType const& KXObject::_MakeType() {
  static KXType const type(KXString(u"KXObject"), KXType::Null);
  return type;
}

KXType const& KXObject::GetClassType() {
  static KXType const* const type = &_MakeType();
  return *type;
}

KXType const& KXObject::GetType() const { return GetClassType(); }

constinit KXObjectRefBase const KXObjectRefBase::Null;

void KXObjectRefBase::_SafeSet(KXObject const* object, KXType const& wanted) {
  if (object && object->GetType().Is(wanted))
    SetObject(object);
  else
    Release();
}

KXObjectWeakRef* KXObjectStrongRefBase::SetObject(KXObject const* object) {
  // Re-setting the object already held must not delete it on the way.
  if (_r._ref && _r._ref->_object == object && object) return _r._ref;
  _Drop();
  if (object) _Share(object->_GetBlock());
  return _r._ref;
}
