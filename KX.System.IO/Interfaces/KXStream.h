#pragma once
// KXStream: every source or sink of bytes. Derived classes give the two
// primitives, Write and Read; this class builds the rest on them: exact
// reads, the fixed-width binary values and the two string encodings that the
// system's binary formats are made of (little-endian, no alignment, no type
// tags), Base64, copying and comparing whole streams, and the progress
// callback that long transfers report to.

#include <cstdint>

#include "KXObject.h"
#include "KXString.h"
#include "KXType.h"

class KXStreamCallback;

class KXStream : public KXObject {
  KX_DECLARE_TYPE()

 public:
  /// Compression level of the compressed forms, passed as a signed 32-bit
  /// value; any value other than these acts as CompressionDefault.
  enum Compression : int32_t { CompressionDefault = 0, CompressionBest = 1, CompressionFastest = 2 };

  KXStream() = default;
  KXStream(KXStream const&) = delete;
  KXStream& operator=(KXStream const&) = delete;
  ~KXStream() override;

  /// Writes all size bytes: 0, or 1 with the reason recorded.
  [[nodiscard]] virtual int Write(void const* data, unsigned size) = 0;
  /// Reads up to size bytes: 0 with done set (done 0 for size > 0 is the end
  /// of the stream), or 1 with the reason recorded.
  [[nodiscard]] virtual int Read(void* data, unsigned size, unsigned& done) = 0;

  /// Exact read of size bytes, as ReadSafe.
  [[nodiscard]] int Read(void* data, unsigned size) { return ReadSafe(data, size); }
  /// Exact read of size bytes: 1 with "Read.OutOfBound" at the end of the stream.
  [[nodiscard]] int ReadSafe(void* data, unsigned size);

  /// One Write of the value's little-endian bytes: 0 or 1.
  [[nodiscard]] int WriteUChar(unsigned char value);
  [[nodiscard]] int WriteChar(int8_t value);
  [[nodiscard]] int WriteUShort(unsigned short value);
  [[nodiscard]] int WriteShort(short value);
  [[nodiscard]] int WriteInt(int value);
  [[nodiscard]] int WriteUInt(unsigned value);
  [[nodiscard]] int WriteFloat(float value);

  /// Exact read of the value's width: 0, or 1 with "Read.OutOfBound".
  [[nodiscard]] int ReadUChar(unsigned char& value);
  [[nodiscard]] int ReadChar(int8_t& value);
  [[nodiscard]] int ReadUShort(unsigned short& value);
  [[nodiscard]] int ReadShort(short& value);
  [[nodiscard]] int ReadInt(int& value);
  [[nodiscard]] int ReadUInt(unsigned& value);
  [[nodiscard]] int ReadFloat(float& value);

  /// The UTF-16LE units and one zero unit: 0 or 1.
  [[nodiscard]] int WriteString(KXString const& value);
  /// Units up to a zero unit: 0, or 1 with "Read.OutOfBound" (value keeps the
  /// units read so far).
  [[nodiscard]] int ReadString(KXString& value);
  /// A 16-bit count and the UTF-16LE units: 0, or 1 ("FastWriteString.TooLong"
  /// for more than 65,535 units, nothing written).
  [[nodiscard]] int FastWriteString(KXString const& value);
  /// The form of FastWriteString: 0, or 1 with "Read.OutOfBound" (value empty).
  [[nodiscard]] int FastReadString(KXString& value);

  /// Copies from here to the end of this stream into target: 0 or 1.
  [[nodiscard]] int CopyTo(KXStream& target);
  /// Copies exactly size bytes into target: 0, or 1 ("Read.OutOfBound" when
  /// this stream ends first).
  [[nodiscard]] int CopyTo(KXStream& target, unsigned size);

  /// Writes the Base64 text (RFC 4648 alphabet and padding, no line breaks) of
  /// the rest of this stream into target: 0 or 1.
  [[nodiscard]] int EncodeBase64(KXStream& target);
  /// Decodes the Base64 text of the rest of this stream into target, skipping
  /// blanks, tabs and line breaks; stops after a padding character. 0, or 1
  /// with "DecodeBase64.EOF" (the text ends inside a group of four) or
  /// "DecodeBase64.BadCharacter".
  [[nodiscard]] int DecodeBase64(KXStream& target);

  /// Compares the rest of two streams: result 0 when equal, non-zero
  /// otherwise. 0, or 1 when a read fails.
  [[nodiscard]] static int CompareContent(KXStream& a, KXStream& b, int& result);

  /// Stores the callback reference (not owned); null removes it.
  void SetProgressCallback(R<KXStreamCallback> const& callback);
  R<KXStreamCallback> const& GetProgressCallback() const { return _callback; }

  /// CopyTo through the caller's block, for copies that want larger blocks:
  /// 0 or 1.
  [[nodiscard]] int _CopyTo(KXStream& target, void* block, unsigned blockSize);

 protected:
  /// Tells the callback, when there is one, the progress of a transfer (values
  /// above 32 bits are reported as 0xFFFFFFFF). 1 when it asks to cancel: the
  /// caller's read then fails without an error of its own.
  [[nodiscard]] int _ReportProgress(uint64_t position, uint64_t size);

  R<KXStreamCallback> _callback;
};

static_assert(sizeof(short) == 2 && sizeof(int) == 4 && sizeof(unsigned) == 4 && sizeof(float) == 4,
              "the binary encodings assume 16-bit short, 32-bit int and single-precision float");
