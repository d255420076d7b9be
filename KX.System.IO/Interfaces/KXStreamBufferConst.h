#pragma once
// KXStreamBufferConst: a read-only stream over a block that somebody else
// owns. It must not outlive the block.

#include "KXError.h"
#include "KXStreamBuffer.h"

class KXStreamBufferConst : public KXStreamBuffer {
  KX_DECLARE_TYPE()

 public:
  using KXStream::Read;

  KXStreamBufferConst(void const* data, unsigned size)
      : _data(static_cast<unsigned char*>(const_cast<void*>(data))), _size(size) {}
  ~KXStreamBufferConst() override;

  unsigned char* GetBuffer() override { return _data; }
  uint64_t GetSize64() override { return _size; }
  /// Fails with "Write.ReadOnlyStream".
  [[nodiscard]] int Write(void const* data, unsigned size) override;
  /// Fails with "Resize.ReadOnlyStream".
  [[nodiscard]] int Resize64(uint64_t) override {
    KXError::SetNonSystemError("KX.System.IO/Interfaces/KXStreamBufferConst", __LINE__, "Resize.ReadOnlyStream");
    return 1;
  }

 private:
  unsigned char* _data;
  KXUInteger _size;
};
