#include "KX3DGeometry.h"

#include <cmath>
#include <cstring>

#include "KXError.h"
#include "KXStream.h"

KX_DEFINE_TYPE(KX3DGeometry, KX3DObject)

namespace {

char const kSource[] = "KX.3D/Sources/Scene/KX3DGeometry";

constexpr KXUInteger kFirstSet = 0x80000000u;
constexpr KXUInteger kSecondSet = 0x40000000u;
constexpr KXUInteger kCountMask = 0x3FFFFFFFu;
/// A header whose top byte is 255 holds a negative vertex count.
constexpr KXUInteger kNegativeForm = 0xFF000000u;
/// From this count on, a header with both sets would read as the negative form.
constexpr KXUInteger kTooManyVertices = 0x3F000000u;

constexpr KXFloat kPi = 3.1415927f;
constexpr KXFloat kHalfPi = 1.5707963705062866f;

// Little-endian fields, whatever the host's byte order.
inline void PutU16(unsigned char* p, KXUInteger v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
inline void PutU32(unsigned char* p, KXUInteger v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
}
inline void PutF32(unsigned char* p, KXFloat f) {
  KXUInteger v;
  std::memcpy(&v, &f, 4);
  PutU32(p, v);
}
inline KXUInteger GetU16(unsigned char const* p) { return p[0] | static_cast<KXUInteger>(p[1]) << 8; }
inline KXUInteger GetU32(unsigned char const* p) {
  return p[0] | static_cast<KXUInteger>(p[1]) << 8 | static_cast<KXUInteger>(p[2]) << 16 |
         static_cast<KXUInteger>(p[3]) << 24;
}
inline KXFloat GetF32(unsigned char const* p) {
  KXUInteger v = GetU32(p);
  KXFloat f;
  std::memcpy(&f, &v, 4);
  return f;
}

/// Bytes of an index or a length: 1 up to 255, 2 up to 65535, else 4.
inline int Width(uint64_t count) { return count <= 255 ? 1 : count <= 65535 ? 2 : 4; }

inline void PutValue(unsigned char* p, KXInteger v, int width) {
  if (width == 1)
    *p = static_cast<unsigned char>(v);
  else if (width == 2)
    PutU16(p, static_cast<KXUInteger>(v));
  else
    PutU32(p, static_cast<KXUInteger>(v));
}
inline KXInteger GetValue(unsigned char const* p, int width) {
  if (width == 1) return *p;
  if (width == 2) return static_cast<KXInteger>(GetU16(p));
  return static_cast<KXInteger>(GetU32(p));
}

/// The vertex count and the texture sets present that a header gives.
struct Header {
  KXUInteger count;
  bool first;
  bool second;
  int VertexBytes() const { return 8 + (first ? 8 : 0) + (second ? 8 : 0); }
};
Header ParseHeader(KXUInteger header) {
  if (header >= kNegativeForm) return {0u - header, true, false};
  return {header & kCountMask, (header & kFirstSet) != 0, (header & kSecondSet) != 0};
}

/// One coordinate relative to the centre, scaled and truncated toward zero;
/// clamped to +-32767 first (a vertex outside the sphere does not wrap), a
/// NaN taken as 0 (float to int conversion of it is undefined).
inline KXUInteger Quantise(KXFloat coordinate, KXFloat centre, KXFloat factor) {
  KXFloat q = (coordinate - centre) * factor;
  if (q > 32767.0f)
    q = 32767.0f;
  else if (q < -32767.0f)
    q = -32767.0f;
  else if (q != q)
    q = 0;
  return static_cast<KXUInteger>(static_cast<int>(q)) & 0xFFFFu;
}

/// The normal's latitude byte: asin(nz) x 127 / (pi/2), in double precision.
/// nz is clamped to [-1, 1]: a unit normal rounded just past 1 would give
/// asin a NaN and store a horizontal normal for a vertical one.
inline unsigned char Latitude(double nz) {
  if (nz > 1)
    nz = 1;
  else if (nz < -1)
    nz = -1;
  else if (nz != nz)
    nz = 0;
  double const l = std::asin(nz) * 127.0 / static_cast<double>(kHalfPi);
  return static_cast<unsigned char>(static_cast<int>(l));
}

/// The normal's azimuth byte, the quotient ny / nx in the vertex's precision.
template <class T>
inline unsigned char Azimuth(T nx, T ny) {
  KXFloat a = 63.5f;
  if (nx != 0) {
    KXFloat const q = static_cast<KXFloat>(ny / nx);
    a = std::atan(std::fabs(q)) * 127.0f / kPi;
    if (nx < 0) a = 127.0f - a;
  }
  if (ny < 0) a = -a;
  if (a != a) a = 0;
  return static_cast<unsigned char>(static_cast<int>(a));
}

/// Sine and cosine tables of the normal's latitude and azimuth bytes,
/// indexed by the byte + 127.
struct DecodeTables {
  KXFloat s[256], c[256], cosA[256], sinA[256];
  DecodeTables() {
    for (int i = 0; i < 256; ++i) {
      s[i] = static_cast<KXFloat>(std::sin((i / 255.0 * 2 - 1) * static_cast<double>(kHalfPi)));
      c[i] = std::sqrt(1 - s[i] * s[i]);
      double const angle = (i - 127) * static_cast<double>(kPi) / 127;
      cosA[i] = static_cast<KXFloat>(std::cos(angle));
      sinA[i] = static_cast<KXFloat>(std::sin(angle));
    }
  }
};
DecodeTables const& Tables() {
  static DecodeTables const tables;
  return tables;
}

/// A latitude or azimuth byte as a table index; -128 reads as -127.
inline int TableIndex(unsigned char byte) {
  int const v = static_cast<signed char>(byte);
  return (v < -127 ? -127 : v) + 127;
}

/// Appends n elements whose content the caller writes.
template <class T>
T* AppendRaw(KXTList<T>& list, KXInteger n) {
  list._Resize(list.count + n);
  T* first = list.items + list.count;
  list.count += n;
  return first;
}

/// The bounding sphere of the box of the positions, in single precision.
template <class Mesh>
KXSphere BoxSphere(Mesh const& mesh) {
  KXBox box;
  for (auto const& v : mesh.vertices) {
    box.Extend(KXPoint3(static_cast<KXFloat>(v.position.x), static_cast<KXFloat>(v.position.y),
                        static_cast<KXFloat>(v.position.z)));
  }
  return box.GetBS();
}

/// Reads one little-endian 32-bit field from the buffer, advancing p: 0, or
/// 1 when fewer than 4 bytes remain.
inline int TakeI32(unsigned char const*& p, unsigned char const* end, KXInteger& value) {
  if (end - p < 4) return 1;
  value = static_cast<KXInteger>(GetU32(p));
  p += 4;
  return 0;
}

/// Reads count values of a width from the buffer into a list: 0, or 1 when
/// the buffer is too short or the count negative.
int TakeValues(unsigned char const*& p, unsigned char const* end, KXInteger count, int width, KXTList<KXInteger>& out) {
  if (count < 0 || static_cast<uint64_t>(end - p) < static_cast<uint64_t>(count) * width) return 1;
  KXInteger* values = AppendRaw(out, count);
  for (KXInteger i = 0; i < count; ++i, p += width) values[i] = GetValue(p, width);
  return 0;
}

// Reading a record from outside: each part is checked as it arrives and
// copied into the record; nothing is allocated ahead of the bytes.
class RecordReader {
 public:
  RecordReader(KXStream& in, KXStreamBufferMemory& out) : _in(in), _out(out) {}

  int Read() {
    unsigned char header[4];
    if (_Copy(header, 4)) return 1;
    Header const h = ParseHeader(GetU32(header));
    uint64_t remaining = static_cast<uint64_t>(h.count) * h.VertexBytes();
    while (remaining) {
      unsigned const chunk = remaining < kChunk ? static_cast<unsigned>(remaining) : kChunk;
      if (_in.CopyTo(_out, chunk)) return 1;
      remaining -= chunk;
    }
    KXInteger indexCount, triangleCount, fanCount, stripCount;
    if (_Count(indexCount)) return 1;
    KXUInteger const vertexCount = h.count;
    if (_Values(indexCount, Width(vertexCount), [vertexCount](KXInteger v) {
          if (v >= 0 && static_cast<KXUInteger>(v) < vertexCount) return 0;
          KXError::SetNonSystemError(kSource, __LINE__, "Unstream.InvalidIndex") << v << vertexCount;
          return 1;
        }))
      return 1;
    if (_Count(triangleCount)) return 1;
    int64_t needed = 3 * static_cast<int64_t>(triangleCount);
    auto length = [&needed, indexCount](KXInteger v) {
      if (v >= 3 && (needed += v) <= indexCount) return 0;
      return _BadLength(v);
    };
    if (needed > indexCount) return _BadLength(triangleCount);
    if (_Count(fanCount) || _Values(fanCount, Width(static_cast<KXUInteger>(indexCount)), length)) return 1;
    if (_Count(stripCount) || _Values(stripCount, Width(static_cast<KXUInteger>(indexCount)), length)) return 1;
    return 0;
  }

 private:
  static constexpr unsigned kChunk = 1u << 16;

  int _Copy(void* data, unsigned size) { return _in.Read(data, size) || _out.Write(data, size); }

  /// Refuses a count or a length.
  static int _BadLength(KXInteger value) {
    KXError::SetNonSystemError(kSource, __LINE__, "Unstream.InvalidLength") << value;
    return 1;
  }

  /// A count field, which must not be negative.
  int _Count(KXInteger& value) {
    unsigned char bytes[4];
    if (_Copy(bytes, 4)) return 1;
    value = static_cast<KXInteger>(GetU32(bytes));
    return value < 0 ? _BadLength(value) : 0;
  }

  /// count values of a width, each passed to check before it is kept.
  template <class Check>
  int _Values(KXInteger count, int width, Check const& check) {
    unsigned char block[kChunk];
    KXInteger const perBlock = static_cast<KXInteger>(kChunk) / width;
    for (KXInteger done = 0; done < count;) {
      KXInteger const n = count - done < perBlock ? count - done : perBlock;
      unsigned const bytes = static_cast<unsigned>(n * width);
      if (_in.Read(block, bytes)) return 1;
      for (KXInteger i = 0; i < n; ++i)
        if (check(GetValue(block + i * width, width))) return 1;
      if (_out.Write(block, bytes)) return 1;
      done += n;
    }
    return 0;
  }

  KXStream& _in;
  KXStreamBufferMemory& _out;
};

}  // namespace

KX3DGeometry::~KX3DGeometry() = default;

template <class Mesh>
int KX3DGeometry::_Write(Mesh const& mesh, KXSphere const& quantisation) {
  extrusionLike = -1;
  buffer.Reset();
  KXInteger const n = mesh.vertices.count;
  if (static_cast<KXUInteger>(n) >= kTooManyVertices) {
    KXError::SetNonSystemError(kSource, __LINE__, "Set.TooManyVertices") << n;
    return 1;
  }
  bool const first = mesh.uv1.count == n, second = mesh.uv2.count == n;
  KXUInteger const header = static_cast<KXUInteger>(n) | (first ? kFirstSet : 0) | (second ? kSecondSet : 0);
  int const vertexBytes = ParseHeader(header).VertexBytes();
  KXInteger const indexCount = mesh.indices.count;
  int const indexWidth = Width(static_cast<uint64_t>(n));
  int const lengthWidth = Width(static_cast<uint64_t>(indexCount));
  uint64_t const size = 4 + static_cast<uint64_t>(n) * vertexBytes + 4 + static_cast<uint64_t>(indexCount) * indexWidth +
                        4 + 4 + static_cast<uint64_t>(mesh.fanLengths.count) * lengthWidth + 4 +
                        static_cast<uint64_t>(mesh.stripLengths.count) * lengthWidth;
  if (buffer.Resize64(size)) return 1;

  unsigned char* p = buffer.GetBuffer();
  PutU32(p, header);
  p += 4;
  // A radius of 0 or less has no scale (32767 / 0 is infinite, and 0 times
  // that a NaN): every position goes to the centre.
  KXFloat const factor = quantisation.radius > 0 ? 32767.0f / quantisation.radius : 0.0f;
  KXPoint3 const& centre = quantisation.centre;
  for (KXInteger i = 0; i < n; ++i) {
    auto const& v = mesh.vertices[i];
    PutU16(p, Quantise(static_cast<KXFloat>(v.position.x), centre.x, factor));
    PutU16(p + 2, Quantise(static_cast<KXFloat>(v.position.y), centre.y, factor));
    PutU16(p + 4, Quantise(static_cast<KXFloat>(v.position.z), centre.z, factor));
    p[6] = Latitude(v.normal.z);
    p[7] = Azimuth(v.normal.x, v.normal.y);
    p += 8;
    if (first) {
      PutF32(p, static_cast<KXFloat>(mesh.uv1[i].x));
      PutF32(p + 4, static_cast<KXFloat>(mesh.uv1[i].y));
      p += 8;
    }
    if (second) {
      PutF32(p, static_cast<KXFloat>(mesh.uv2[i].x));
      PutF32(p + 4, static_cast<KXFloat>(mesh.uv2[i].y));
      p += 8;
    }
  }
  auto putList = [&p](auto const& list, int width) {
    PutU32(p, static_cast<KXUInteger>(list.count));
    p += 4;
    for (KXInteger v : list) {
      PutValue(p, v, width);
      p += width;
    }
  };
  putList(mesh.indices, indexWidth);
  PutU32(p, static_cast<KXUInteger>(mesh.triangleCount));
  p += 4;
  putList(mesh.fanLengths, lengthWidth);
  putList(mesh.stripLengths, lengthWidth);
  KX_CHECK(static_cast<uint64_t>(p - buffer.GetBuffer()), ==, size);
  return 0;
}

int KX3DGeometry::Set(KX3DGeometryModel const& model) {
  sphere = BoxSphere(model);
  return _Write(model, sphere);
}

int KX3DGeometry::Set(KX3DGeometryVisu const& mesh) {
  sphere = BoxSphere(mesh);
  return _Write(mesh, sphere);
}

int KX3DGeometry::Set(KX3DGeometryModel const& model, KXSphere const& quantisation) {
  sphere = quantisation;
  return _Write(model, sphere);
}

int KX3DGeometry::Get(KX3DGeometryVisu& target, GetMode mode) {
  target.vertices.RemoveAll();
  target.uv1.RemoveAll();
  target.uv2.RemoveAll();
  target.indices.RemoveAll();
  target.triangleCount = 0;
  target.fanLengths.RemoveAll();
  target.stripLengths.RemoveAll();

  unsigned char const* p = buffer.GetBuffer();
  unsigned char const* const end = p + buffer.GetSize64();
  if (!p || end - p < 4) return 1;
  Header const h = ParseHeader(GetU32(p));
  p += 4;
  int const vertexBytes = h.VertexBytes();
  if (static_cast<uint64_t>(end - p) < static_cast<uint64_t>(h.count) * vertexBytes) return 1;
  KXInteger const n = static_cast<KXInteger>(h.count);

  KX3DGeometryVisu::Vertex* vertex = AppendRaw(target.vertices, n);
  KXPoint2* uv1 = h.first ? AppendRaw(target.uv1, n) : nullptr;
  KXPoint2* uv2 = h.second ? AppendRaw(target.uv2, n) : nullptr;
  KXFloat const k = sphere.radius / 32767.0f;
  KXPoint3 const c = sphere.centre;
  bool const normals = mode == All || mode == Vertices;
  DecodeTables const& t = Tables();
  for (KXInteger i = 0; i < n; ++i, ++vertex) {
    vertex->position = KXPoint3(static_cast<KXFloat>(static_cast<int16_t>(GetU16(p))) * k + c.x,
                                static_cast<KXFloat>(static_cast<int16_t>(GetU16(p + 2))) * k + c.y,
                                static_cast<KXFloat>(static_cast<int16_t>(GetU16(p + 4))) * k + c.z);
    if (normals) {
      int const l = TableIndex(p[6]), m = TableIndex(p[7]);
      vertex->normal = KXVector3(t.c[l] * t.cosA[m], t.c[l] * t.sinA[m], t.s[l]);
    }
    p += 8;
    if (uv1) {
      uv1[i] = KXPoint2(GetF32(p), GetF32(p + 4));
      p += 8;
    }
    if (uv2) {
      uv2[i] = KXPoint2(GetF32(p), GetF32(p + 4));
      p += 8;
    }
  }
  if (mode == Vertices || mode == Positions) return 0;

  KXInteger indexCount, fanCount, stripCount;
  if (TakeI32(p, end, indexCount)) return 1;
  int const width = Width(h.count);
  if (indexCount < 0 || static_cast<uint64_t>(end - p) < static_cast<uint64_t>(indexCount) * width) return 1;
  int* index = AppendRaw(target.indices, indexCount);
  for (KXInteger i = 0; i < indexCount; ++i, p += width) index[i] = GetValue(p, width);
  if (TakeI32(p, end, target.triangleCount)) return 1;
  int const lengthWidth = Width(static_cast<KXUInteger>(indexCount));
  if (TakeI32(p, end, fanCount) || TakeValues(p, end, fanCount, lengthWidth, target.fanLengths)) return 1;
  if (TakeI32(p, end, stripCount) || TakeValues(p, end, stripCount, lengthWidth, target.stripLengths)) return 1;
  return 0;
}

int KX3DGeometry::Stream(KXStream& stream) {
  uint64_t const size = buffer.GetSize64();
  if (size == 0) return 0;
  return stream.Write(buffer.GetBuffer(), static_cast<unsigned>(size));
}

int KX3DGeometry::Unstream(KXStream& stream) {
  extrusionLike = -1;
  buffer.Reset();
  if (RecordReader(stream, buffer).Read()) {
    buffer.Reset();
    return 1;
  }
  return 0;
}

int KX3DGeometry::IsEmpty() { return buffer.GetSize64() == 20; }

int KX3DGeometry::IsExtrusionLike() {
  if (extrusionLike != -1) return extrusionLike;
  extrusionLike = 1;
  KX3DGeometryVisu mesh;
  (void)Get(mesh, All);  // a geometry without record has no triangle
  double areas = 0, weighted = 0;
  KX3DGeometryVisu::Iterator it = mesh.GetIterator();
  KXInteger const n = mesh.vertices.count;
  int a, b, c;
  while (mesh.GetNextTriangle(it, a, b, c)) {
    if (a < 0 || a >= n || b < 0 || b >= n || c < 0 || c >= n) continue;
    KX3DGeometryVisu::Vertex const &va = mesh.vertices[a], &vb = mesh.vertices[b], &vc = mesh.vertices[c];
    KXFloat const w = (vb.position - va.position).Cross(vc.position - va.position).GetLength();
    KXFloat const d = va.normal.Cross(vb.normal).Dot(vc.normal);
    areas += w;
    weighted += static_cast<double>(d) * w;
  }
  if (areas > 1e-12 && weighted / areas > 0.001) extrusionLike = 0;
  return extrusionLike;
}

int KX3DGeometry::GetStats(Stats& stats) {
  stats = Stats();
  KX3DGeometryVisu mesh;
  if (Get(mesh, NoNormals)) return 1;
  stats.vertices = mesh.vertices.count;
  stats.triangles = mesh.triangleCount;
  stats.fans = mesh.fanLengths.count;
  stats.strips = mesh.stripLengths.count;
  for (KXInteger length : mesh.fanLengths) stats.fanTriangles += length - 2;
  for (KXInteger length : mesh.stripLengths) stats.stripTriangles += length - 2;
  return 0;
}
