#pragma once
// KXTThreadValue<T>: one T per thread, created on first use. A value asked for
// by a thread started through KXThread is freed when that thread ends (its End
// event); other threads' values live until the thread value itself goes.

#include <pthread.h>

#include "KXCriticalSection.h"
#include "KXObject.h"
#include "KXTHashtable.h"
#include "KXType.h"

class KXEvent;

/// The untyped part: the key, the set of values handed out and their lock.
class KXThreadValueBase : public KXObject {
  KX_DECLARE_TYPE()

 public:
  explicit KXThreadValueBase(bool releaseAtThreadEnd);
  ~KXThreadValueBase() override;
  KXThreadValueBase(KXThreadValueBase const&) = delete;
  KXThreadValueBase& operator=(KXThreadValueBase const&) = delete;

  /// Frees the calling thread's value.
  void Cleanup();
  /// The End event callback of a thread: frees its value.
  void OnThreadEnd(R<KXObject> const& sender, KXEvent const& event, R<KXObject> const& argument);

 protected:
  void* _Value();
  virtual void* _New() = 0;
  virtual void _Delete(void* value) = 0;
  /// Frees every value handed out; the derived destructor calls it.
  void _DeleteAll();

 private:
  bool _releaseAtThreadEnd;
  KXTHashtable<KXPointer> _values;
  KXCriticalSection _cs;
  pthread_key_t _key;
};

template <class T>
class KXTThreadValue : public KXThreadValueBase {
 public:
  explicit KXTThreadValue(bool releaseAtThreadEnd = true) : KXThreadValueBase(releaseAtThreadEnd) {}
  ~KXTThreadValue() override { _DeleteAll(); }
  /// The calling thread's value, created on first use.
  T* Value() { return static_cast<T*>(_Value()); }

 protected:
  void* _New() override { return new T(); }
  void _Delete(void* value) override { delete static_cast<T*>(value); }
};
