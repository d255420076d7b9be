#pragma once
// KXStreamBufferRsc: a read-only stream over one of the built-in resources,
// which the stream access registry names "#" + resource name. The resources
// live in one compressed package inside the program image, published as
// LinuxModuleResources and LinuxModuleResourceSize. At the first Open the
// package is decompressed once into a block that lives to the end of the
// process; each resource is then read in place.
//
// The decompressed package: a signed 32-bit little-endian entry count n; n
// entries of 520 bytes (offset and size, 32-bit little-endian, then the name
// as 256 UTF-16LE units ended by a zero unit); then the resources' bytes,
// each starting at a multiple of 4. Names are upper case with "/" between
// folders, sorted, and listed in the order of their offsets.

#include "KXError.h"
#include "KXStreamBuffer.h"
#include "KXStreamBufferMemory.h"
#include "KXTDictionary.h"

/// The package as the build attaches it to the program image.
extern unsigned char const* const LinuxModuleResources;
extern unsigned const LinuxModuleResourceSize;

class KXStreamBufferRsc : public KXStreamBuffer {
  KX_DECLARE_TYPE()

 public:
  using KXStream::Read;

  struct Position {
    KXInteger offset = 0;
    KXInteger size = 0;
  };
  struct Stat {
    KXString name;
    KXInteger size = 0;
  };

  KXStreamBufferRsc() : _data(nullptr), _size(0) {}
  ~KXStreamBufferRsc() override;

  /// Opens a resource by name (without the "#"; any case, "/" or "\" between
  /// folders): 0, or 1 with "Open.NotFound" (the stream stays closed) or the
  /// error of loading the package.
  [[nodiscard]] int Open(KXString const& name);
  /// Closes the stream: 0.
  int Close();

  unsigned char* GetBuffer() override { return _data; }
  uint64_t GetSize64() override { return _size; }
  /// Fails with "Write.ReadOnlyStream".
  [[nodiscard]] int Write(void const* data, unsigned size) override;
  /// Fails with "Resize.ReadOnlyStream".
  [[nodiscard]] int Resize64(uint64_t) override {
    KXError::SetNonSystemError("KX.System.IO/Interfaces/KXStreamBufferRsc", __LINE__, "Resize.ReadOnlyStream");
    return 1;
  }

  /// The canonical name of a resource and its size (0 when unknown or before
  /// the package is loaded): 0.
  static int GetStats(KXString const& name, Stat& stat);
  /// The canonical key of a name: upper case, "/" between folders.
  static KXString MakeKey(KXString const& name);

  /// The decompressed package.
  static KXStreamBufferMemory& _GetStream();
  /// Loads the package, once per process (a failed load is not retried): 0,
  /// or 1 with "UncompressTo.Failed", "SetPos.Failed" or "Init.BadEntry".
  [[nodiscard]] static int _Init();
  /// Resource key to offset and size in the package.
  static KXTDictionary<KXString, Position> _positions;

 private:
  unsigned char* _data;
  KXUInteger _size;
};
