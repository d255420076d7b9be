#pragma once
// Helpers of the codecs and of their callers: decoding a stream opened by
// address (for the image cache and the thumbnails: positioned streams are
// decoded directly, others are read whole into memory first, since decoding
// looks at the first bytes, then goes back), and the record of a library's
// failure.

class KXStream;
class KXUIImageData;

/// KXUIImageData::Load of the stream's content: 0, or 1 with the stream's
/// or the decoder's error.
int KXUIDecodeStream(KXStream& stream, KXUIImageData& out);

/// Records the failure of a decoder or an encoder under the image buffer's
/// source: after the stream's own error when the stream failed, else as the
/// first error.
void KXUIImageDataRecordFailure(bool streamFailed, int line, char const* key);
