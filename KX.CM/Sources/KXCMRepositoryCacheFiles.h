#pragma once
// Helpers of the local cache's two source files: atomic file writes and the
// cursor behind a stream reference.

#include <functional>

#include "KXFilePath.h"
#include "KXObject.h"

class KXStream;
class KXStreamCursor;

namespace KXCMCacheFiles {

/// Writes path atomically through write, creating its folder: 0, or 1 with
/// the target left as it was.
[[nodiscard]] int WriteAtomic(KXFilePath const& path, std::function<int(KXStream&)> const& write);
/// Copies a whole positioned stream, from its start, into a file atomically.
[[nodiscard]] int CopyAtomic(KXFilePath const& path, KXStreamCursor& source);
/// The stream as a positioned stream: the stream itself, or null with
/// "SaveStream.NotSeekable" (for a stream the cache did not hand out).
KXStreamCursor* AsCursor(R<KXStream> const& stream);

}  // namespace KXCMCacheFiles
