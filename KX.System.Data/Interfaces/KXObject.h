#pragma once
// The root object of every class, its pooled control block, and the three kinds
// of references that share that block: R (non-owning, reads null once the
// object is deleted), KXObjectCounterHandler (counted owner) and
// KXObjectDeleteHandler (scope owner).
//
// Counts are plain integers: references are taken, copied and dropped only by
// program code, which runs under the main-thread section. Only taking and
// returning control blocks (New, Free) lock, so blocks can come and go from
// any thread.

#include <cstddef>
#include <type_traits>

#include "KXTypes.h"

class KXType;
class KXObject;
class KXCriticalSection;

/// The control block shared by every reference to one object.
class KXObjectWeakRef {
 public:
  /// The object, or null once it was deleted. On the free list this word
  /// holds the next free block instead.
  union {
    KXObject* _object;
    KXObjectWeakRef* _nextFree;
  };
  /// Number of counted owners.
  KXInteger _strong;
  /// Number of holders: the object itself while it lives, every non-owning
  /// reference and every counted owner.
  KXInteger _refs;

  /// Takes a block from the pool for the object: strong 0, refs 1.
  static KXObjectWeakRef* New(KXObject* object);
  /// Returns a block to the pool.
  static void Free(KXObjectWeakRef* block);
  /// The pool's lock, created on first use and never destroyed.
  static KXCriticalSection& GetCS();
  /// Drops one counted owner; deletes the object with the last one.
  void HardRelease();

  /// Drops one holder; frees the block when it was the last one.
  void ReleaseRef() {
    if (--_refs == 0 && _strong == 0) FreeDetached();
  }
  /// Clears the link to a still living object, then frees the block.
  void FreeDetached();

  /// Pool statistics, for tests and diagnostics.
  static KXInteger GetChunkCount();
  static KXInteger GetBlocksHandedOut();
  static constexpr KXInteger kBlocksPerChunk = 512;
};

static_assert(sizeof(KXObjectWeakRef) == sizeof(void*) + 2 * sizeof(KXInteger),
              "a control block is a pointer and two 32-bit counts");

/// Root of every class of the system.
class KXObject {
 public:
  KXObject() : _weakRef(nullptr) {}
  /// A copy starts without a control block; the block is never copied.
  KXObject(KXObject const&) : _weakRef(nullptr) {}
  KXObject& operator=(KXObject const&) { return *this; }
  virtual ~KXObject();

  /// The run-time class type of this object.
  virtual KXType const& GetType() const;
  /// The class type named "KXObject", whose parent is the null type.
  static KXType const& GetClassType();
  static KXType const& _MakeType();

  /// The block, taking one from the pool when the object has none yet.
  KXObjectWeakRef* _GetBlock() const {
    if (!_weakRef) const_cast<KXObject*>(this)->_weakRef = KXObjectWeakRef::New(const_cast<KXObject*>(this));
    return _weakRef;
  }

  KXObjectWeakRef* _weakRef;
};

/// Non-owning reference: one pointer to the control block, null for none.
class KXObjectRefBase {
 public:
  constexpr KXObjectRefBase() : _ref(nullptr) {}
  explicit KXObjectRefBase(KXObject const* object) : _ref(nullptr) { SetObject(object); }
  KXObjectRefBase(KXObjectRefBase const& other) : _ref(nullptr) { SetObject(other); }
  KXObjectRefBase(KXObjectRefBase&& other) noexcept : _ref(other._ref) { other._ref = nullptr; }
  ~KXObjectRefBase() { Release(); }

  KXObjectRefBase& operator=(KXObjectRefBase const& other) {
    SetObject(other);
    return *this;
  }
  KXObjectRefBase& operator=(KXObjectRefBase&& other) noexcept {
    if (this != &other) {
      Release();
      _ref = other._ref;
      other._ref = nullptr;
    }
    return *this;
  }

  /// Points at the object (null allowed).
  void SetObject(KXObject const* object) {
    if (object && _ref && _ref->_object == object) return;
    Release();
    if (object) {
      _ref = object->_GetBlock();
      ++_ref->_refs;
    }
  }
  /// Shares the other reference's block, even when its object was deleted.
  void SetObject(KXObjectRefBase const& other) {
    if (_ref == other._ref) return;
    KXObjectWeakRef* block = other._ref;
    if (block) ++block->_refs;
    Release();
    _ref = block;
  }

  /// The object, or null when there is none or it was deleted.
  KXObject* GetObject() const { return _ref ? _ref->_object : nullptr; }

  /// Identity of references as container keys: the same block, or no block
  /// against a reference that reads null.
  bool IsSame(KXObjectRefBase const& other) const {
    if (_ref == other._ref) return true;
    if (!_ref) return other.GetObject() == nullptr;
    if (!other._ref) return GetObject() == nullptr;
    return false;
  }
  KXUInteger GetHash() const { return _ref ? (KXPointerBits(_ref) >> 3) * 23u : 0u; }

  static KXObjectRefBase const Null;

  KXObjectWeakRef* _ref;

 protected:
  void Release() {
    if (_ref) {
      KXObjectWeakRef* block = _ref;
      _ref = nullptr;
      block->ReleaseRef();
    }
  }
  /// Takes the object when its type is T's class type or derives from it.
  void _SafeSet(KXObject const* object, KXType const& wanted);
};

/// Non-owning reference typed by T.
template <class T>
class R : public KXObjectRefBase {
 public:
  R() = default;
  R(std::nullptr_t) {}
  R(T const* object) : KXObjectRefBase(static_cast<KXObject const*>(object)) {}
  R(R const& other) = default;
  R(R&& other) noexcept = default;
  /// From a reference to a derived class: reads its object.
  template <class U, class = std::enable_if_t<std::is_base_of_v<T, U> && !std::is_same_v<T, U>>>
  R(R<U> const& other) : KXObjectRefBase(static_cast<KXObject const*>(other.Get())) {}
  /// From any other reference: reads its object, without type test.
  explicit R(KXObjectRefBase const& other) : KXObjectRefBase(other.GetObject()) {}

  R& operator=(R const& other) = default;
  R& operator=(R&& other) noexcept = default;
  R& operator=(T const* object) {
    SetObject(static_cast<KXObject const*>(object));
    return *this;
  }
  R& operator=(std::nullptr_t) {
    Release();
    return *this;
  }

  /// Checked assignment: takes the object only when it is a T; else null.
  void SafeSet(KXObject const* object) { _SafeSet(object, T::GetClassType()); }
  void SafeSet(KXObjectRefBase const& other) { _SafeSet(other.GetObject(), T::GetClassType()); }

  T* Get() const { return static_cast<T*>(GetObject()); }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  operator T*() const { return Get(); }
  bool operator==(std::nullptr_t) const { return Get() == nullptr; }
  bool operator!=(std::nullptr_t) const { return Get() != nullptr; }
};

/// Counted owner: counts in both the strong and the reference count of the
/// block, and deletes the object with the last counted owner.
class KXObjectStrongRefBase {
 public:
  KXObjectStrongRefBase() = default;
  explicit KXObjectStrongRefBase(KXObject const* object) { SetObject(object); }
  KXObjectStrongRefBase(KXObjectStrongRefBase const& other) { _Share(other._r._ref); }
  explicit KXObjectStrongRefBase(KXObjectRefBase const& other) { _Share(other._ref); }
  ~KXObjectStrongRefBase() { _Drop(); }
  KXObjectStrongRefBase& operator=(KXObjectStrongRefBase const& other) {
    if (other._r._ref != _r._ref) {
      KXObjectWeakRef* keep = _r._ref;
      _r._ref = nullptr;
      _Share(other._r._ref);
      if (keep) keep->HardRelease();
    }
    return *this;
  }

  /// Drops the current object and counts itself on the given one.
  KXObjectWeakRef* SetObject(KXObject const* object);
  KXObject* GetObject() const { return _r.GetObject(); }
  /// The non-owning view of this owner.
  KXObjectRefBase const& GetRef() const { return _r; }

 protected:
  void _Share(KXObjectWeakRef* block) {
    _r._ref = block;
    if (block) {
      ++block->_strong;
      ++block->_refs;
    }
  }
  void _Drop() {
    if (KXObjectWeakRef* block = _r._ref) {
      _r._ref = nullptr;
      block->HardRelease();
    }
  }
  KXObjectRefBase _r;
};

/// Counted owner typed by T.
template <class T>
class KXObjectCounterHandler : public KXObjectStrongRefBase {
 public:
  KXObjectCounterHandler() = default;
  KXObjectCounterHandler(T const* object) : KXObjectStrongRefBase(static_cast<KXObject const*>(object)) {}
  KXObjectCounterHandler(KXObjectCounterHandler const& other) = default;
  explicit KXObjectCounterHandler(KXObjectRefBase const& other) : KXObjectStrongRefBase(other) {}
  KXObjectCounterHandler& operator=(KXObjectCounterHandler const& other) = default;
  KXObjectCounterHandler& operator=(T const* object) {
    SetObject(object);
    return *this;
  }
  T* Get() const { return static_cast<T*>(GetObject()); }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  operator T*() const { return Get(); }
  operator R<T>() const { return R<T>(Get()); }
};

/// Scope owner: deletes its object when it ends, unless it was deleted before.
template <class T>
class KXObjectDeleteHandler {
 public:
  KXObjectDeleteHandler() = default;
  KXObjectDeleteHandler(T const* object) : _r(static_cast<KXObject const*>(object)) {}
  explicit KXObjectDeleteHandler(R<T> const& other) : _r(other) {}
  KXObjectDeleteHandler(KXObjectDeleteHandler const&) = delete;
  KXObjectDeleteHandler& operator=(KXObjectDeleteHandler const&) = delete;
  ~KXObjectDeleteHandler() { delete _r.GetObject(); }

  T* Get() const { return static_cast<T*>(_r.GetObject()); }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  operator T*() const { return Get(); }
  operator R<T>() const { return R<T>(Get()); }
  KXObjectRefBase const& GetRef() const { return _r; }

 private:
  KXObjectRefBase _r;
};

#include "KXTHash.h"

/// References are keys by their control block.
template <class T>
struct KXTHash<R<T>> {
  static KXUInteger Hash(R<T> const& k) { return k.GetHash(); }
  static bool Equal(R<T> const& a, R<T> const& b) { return a.IsSame(b); }
};
