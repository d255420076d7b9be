#pragma once
// KX3DRenderServiceAnswer: the checks of what the render service answers,
// which is outside data. A job's group identifier must be 1 to 64 of
// [A-Za-z0-9._-] (it becomes part of an address); thread counts are clamped
// to 1..256; a task identifier must parse as a key. The tile list of
// "/GetImage/" (a 32-bit count, then per entry a 16-byte task key, a 32-bit
// length and that many bytes of an HDR image file) may hold at most as many
// entries as the job has tasks, each entry at most the size of a 64 x 64
// tile of four layers plus the file's framing, and each tile must have its
// task's size and at most the image's layers. Every check fails with a key
// and copies nothing out of bounds.

#include <cstdint>

#include "KXKey.h"
#include "KXString.h"

class KXStream;
class KXStreamBufferMemory;
class KXUIHDRImage;
class KXXmlDom;

class KX3DRenderServiceAnswer {
 public:
  static constexpr int kMinThreads = 1;
  static constexpr int kMaxThreads = 256;
  static constexpr int kMaxIdLength = 64;
  static constexpr int kTileSize = 64;
  static constexpr int kMaxLayers = 4;
  /// The HDR file's header (magic, version, width, height, layers) and room
  /// for the compressor's framing of an incompressible tile.
  static constexpr uint32_t kFraming = 20 + 1024;
  static constexpr uint32_t kMaxTileBytes =
      uint32_t(kTileSize) * kTileSize * (3 + kMaxLayers) * 4 + kFraming;

  /// The group of a "CreateGroup" answer: its "ID" (checked) and "Threads"
  /// (0 when absent, else clamped): 0, or 1 with "Answer.BadGroup".
  [[nodiscard]] static int ReadGroup(KXXmlDom const& answer, KXString& id, int& threads);
  /// A "/PutTask" answer: unknownScene 1 for an "UnknownScene" element;
  /// else a "Task" element with its "ID" key and its "Threads" (-1 when
  /// absent, else clamped): 0, or 1 with "RemoteNodeThread.BadResponse"
  /// (the element's name) or "Answer.BadTask".
  [[nodiscard]] static int ReadTask(KXXmlDom const& answer, int& unknownScene, KXKey& key, int& threads);
  /// The entry count of a tile list, at most maxCount: 0, or 1 with the
  /// stream's error or "Answer.TooManyTiles".
  [[nodiscard]] static int ReadCount(KXStream& stream, uint32_t maxCount, uint32_t& count);
  /// One entry: its key and its bytes (replacing bytes' content): 0, or 1
  /// with the stream's error or "Answer.TileTooLong".
  [[nodiscard]] static int ReadEntry(KXStream& stream, KXKey& key, KXStreamBufferMemory& bytes);
  /// The tile of an entry's bytes, of exactly width x height pixels and at
  /// most maxLayers layers, its header checked before anything is made: 0,
  /// or 1 with "Answer.BadTile" or the image reader's error.
  [[nodiscard]] static int LoadTile(KXStreamBufferMemory& bytes, int width, int height, int maxLayers,
                                    KXUIHDRImage& tile);
  /// Whether the text may serve as a group identifier.
  static bool IsGroupId(KXString const& id);
  /// The number of a "Threads" text, clamped to 1..256.
  static int ClampThreads(KXString const& text);
};
