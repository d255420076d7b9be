#pragma once
// Decoding of a stream opened by address, for the image cache and the
// thumbnails: positioned streams are decoded directly, others are read
// whole into memory first (decoding looks at the first bytes, then goes
// back).

class KXStream;
class KXUIImageData;

/// KXUIImageData::Load of the stream's content: 0, or 1 with the stream's
/// or the decoder's error.
int KXUIDecodeStream(KXStream& stream, KXUIImageData& out);
