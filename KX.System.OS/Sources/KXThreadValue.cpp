#include "KXTThreadValue.h"

#include "KXEvent.h"
#include "KXThread.h"

KX_DEFINE_TYPE(KXThreadValueBase, KXObject)

KXThreadValueBase::KXThreadValueBase(bool releaseAtThreadEnd) : _releaseAtThreadEnd(releaseAtThreadEnd) {
  pthread_key_create(&_key, nullptr);
}

KXThreadValueBase::~KXThreadValueBase() { pthread_key_delete(_key); }

void KXThreadValueBase::_DeleteAll() {
  KXCriticalSection::Scope lock(_cs);
  for (KXInteger i = 0; i < _values.GetCount(); ++i) _Delete(_values.At(i).p);
  _values.RemoveAll();
}

void* KXThreadValueBase::_Value() {
  // The calling thread's own slot needs no lock to be read.
  if (void* value = pthread_getspecific(_key)) return value;
  KXCriticalSection::Scope lock(_cs);
  void* value = _New();
  _values.Insert(KXPointer(value));
  if (_releaseAtThreadEnd) {
    KXThread* thread = KXThread::GetCurrentStartedThread();
    if (thread)
      thread->AddCallback(R<KXObject>(this), KXThread::End,
                          static_cast<KXEventSource::Function>(&KXThreadValueBase::OnThreadEnd), R<KXObject>());
  }
  pthread_setspecific(_key, value);
  return value;
}

void KXThreadValueBase::Cleanup() {
  KXCriticalSection::Scope lock(_cs);
  void* value = pthread_getspecific(_key);
  if (!value) return;
  _values.Remove(KXPointer(value));
  _Delete(value);
  pthread_setspecific(_key, nullptr);
}

void KXThreadValueBase::OnThreadEnd(R<KXObject> const&, KXEvent const&, R<KXObject> const&) {
  if (_releaseAtThreadEnd) Cleanup();
}
