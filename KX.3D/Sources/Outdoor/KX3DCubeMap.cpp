#include "KX3DCubeMap.h"

#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include "KXError.h"
#include "KXStream.h"
#include "KXStreamBufferConst.h"
#include "KXStreamBufferMemory.h"
#include "KXStreamCursor.h"

KX_DEFINE_TYPE(KX3DCubeMap, KXObject)

namespace {

char const kSource[] = "KX.3D/Sources/Outdoor/KX3DCubeMap";

// The least a stored map takes: six empty lengths.
constexpr uint64_t kLeastMapBytes = 6 * 4;

// The face coordinate of texel i of an n-wide face.
KXFloat TexelCoordinate(KXInteger i, KXInteger n) {
  return (static_cast<KXFloat>(i) + 0.5f) / static_cast<KXFloat>(n) * 2 - 1;
}

KXUInteger Channel(KXFloat value) {
  if (!(value > 0)) return 0;
  return static_cast<KXUInteger>((value < 1 ? value : 1) * 255);
}

// What the stream still holds, or -1 when it cannot tell (a stream without
// a position reads what comes, allocating as the bytes arrive).
int64_t Remaining(KXStream& stream) {
  if (!dynamic_cast<KXStreamCursor*>(&stream)) return -1;
  auto& cursor = static_cast<KXStreamCursor&>(stream);
  uint64_t position = 0;
  if (cursor.GetPos64(position)) return -1;
  uint64_t const size = cursor.GetSize64();
  return size > position ? static_cast<int64_t>(size - position) : 0;
}

// One face of the cross: the square (column, row) of side s, green where
// the cross does not cover it.
int CrossFace(KXUIImageData const& cross, KXInteger s, KXInteger column, KXInteger row, KXUIImageData& face) {
  if (face.Create(s, s)) return 1;
  (void)face.Fill(KXUIColor::FromARGB(255, 0, 255, 0));
  for (KXInteger y = 0; y < s; ++y) {
    KXInteger const sy = row * s + y;
    if (sy >= cross.GetHeight()) break;
    for (KXInteger x = 0; x < s; ++x) {
      KXInteger const sx = column * s + x;
      if (sx >= cross.GetWidth()) break;
      face.At(x, y) = cross.At(sx, sy);
    }
  }
  return 0;
}

}  // namespace

KX3DCubeMap::~KX3DCubeMap() = default;

int KX3DCubeMap::Copy(R<KX3DCubeMap> const& target) const {
  if (!target) return 0;
  for (int f = 0; f < kFaceCount; ++f)
    if (target->faces[f].Create(faces[f])) return 1;
  return 0;
}

int KX3DCubeMap::CreateEnvMapFromCross(KXUIImageData const& cross) {
  bool const horizontal = cross.GetWidth() > cross.GetHeight();
  KXInteger const s = horizontal ? cross.GetWidth() / 4 : cross.GetHeight() / 4;
  if (s <= 0) {
    KXError::SetNonSystemError(kSource, __LINE__, "CreateEnvMapFromCross.TooSmall")
        << cross.GetWidth() << cross.GetHeight();
    return 1;
  }
  struct Square {
    KXInteger column, row;
  };
  Square const squares[kFaceCount] = {{2, 1}, {0, 1}, {1, 1}, horizontal ? Square{3, 1} : Square{1, 3}, {1, 0}, {1, 2}};
  for (int f = 0; f < kFaceCount; ++f) {
    KXUIImageData& face = faces[f];
    if (CrossFace(cross, s, squares[f].column, squares[f].row, face)) return 1;
    switch (f) {
      case 0:
        face.FlipD();
        break;
      case 1:
        face.FlipD();
        face.FlipH();
        face.FlipV();
        break;
      case 2:
      case 4:
        face.FlipV();
        break;
      case 3:
        if (horizontal)
          face.FlipH();
        else
          face.FlipV();
        break;
      default:
        face.FlipH();
        break;
    }
  }
  return 0;
}

void KX3DCubeMap::GetOnFace(KXVector3 const& d, int& face, KXFloat& u, KXFloat& v) {
  KXFloat const ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
  if (ax > ay && ax > az) {
    face = d.x > 0 ? 0 : 1;
    u = (d.x > 0 ? -d.z : d.z) / ax;
    v = -d.y / ax;
  } else if (ay > az) {
    face = d.y > 0 ? 2 : 3;
    u = d.x / ay;
    v = (d.y > 0 ? d.z : -d.z) / ay;
  } else {
    face = d.z > 0 ? 4 : 5;
    u = (d.z > 0 ? d.x : -d.x) / az;
    v = -d.y / az;
  }
}

KXVector3 KX3DCubeMap::GetDirection(int face, KXFloat u, KXFloat v) {
  switch (face) {
    case 0:
      return {1, -v, -u};
    case 1:
      return {-1, -v, u};
    case 2:
      return {u, 1, v};
    case 3:
      return {u, -1, -v};
    case 4:
      return {u, -v, 1};
    default:
      return {-u, -v, -1};
  }
}

int KX3DCubeMap::Blur(KXFloat radius, KX3DCubeMap& output) const {
  auto const ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  return Blur(radius, output, static_cast<uint32_t>(ticks));
}

int KX3DCubeMap::Blur(KXFloat radius, KX3DCubeMap& output, uint32_t seed) const {
  KXInteger const n = faces[0].GetWidth();
  // The source faces as floating-point red, green, blue, so that the output
  // may be this map.
  struct FloatFace {
    KXInteger width = 0, height = 0;
    std::vector<KXFloat> rgb;
  } source[kFaceCount];
  for (int f = 0; f < kFaceCount; ++f) {
    KXUIImageData const& face = faces[f];
    source[f].width = face.GetWidth();
    source[f].height = face.GetHeight();
    source[f].rgb.resize(static_cast<size_t>(face.GetWidth()) * face.GetHeight() * 3);
    for (KXInteger i = 0, count = face.GetWidth() * face.GetHeight(); i < count; ++i) {
      KXUIColor const c = face.GetPixels()[i];
      source[f].rgb[i * 3] = c.GetRed() / 255.0f;
      source[f].rgb[i * 3 + 1] = c.GetGreen() / 255.0f;
      source[f].rgb[i * 3 + 2] = c.GetBlue() / 255.0f;
    }
  }
  std::mt19937 generator(seed);
  auto uniform = [&generator] { return static_cast<KXFloat>(generator() * (1.0 / 4294967296.0)); };
  KXFloat const jitter = radius * radius;
  for (int f = 0; f < kFaceCount; ++f) {
    KXUIImageData& out = output.faces[f];
    if (out.Create(n, n)) return 1;
    for (KXInteger j = 0; j < n; ++j) {
      for (KXInteger i = 0; i < n; ++i) {
        KXVector3 d = GetDirection(f, TexelCoordinate(i, n), TexelCoordinate(j, n));
        d.Normalize();
        KXFloat sum[3] = {0, 0, 0}, total = 0;
        for (int k = 0; k < kBlurSamples; ++k) {
          // One declaration per draw keeps the order x, y, z.
          KXFloat const rx = uniform();
          KXFloat const ry = uniform();
          KXFloat const rz = uniform();
          KXVector3 s(d.x + jitter * (2 * rx - 1), d.y + jitter * (2 * ry - 1), d.z + jitter * (2 * rz - 1));
          s.Normalize();
          KXFloat const w = s.Dot(d);
          int face = 0;
          KXFloat u = 0, v = 0;
          GetOnFace(s, face, u, v);
          FloatFace const& from = source[face];
          total += w;
          if (from.width <= 0 || from.height <= 0) continue;
          KXInteger column = static_cast<KXInteger>((u + 1) * static_cast<KXFloat>(n) * 0.5f - 0.5f);
          KXInteger row = static_cast<KXInteger>((v + 1) * static_cast<KXFloat>(n) * 0.5f - 0.5f);
          // Faces of another size than face 0 are read at their border.
          column = column < 0 ? 0 : column >= from.width ? from.width - 1 : column;
          row = row < 0 ? 0 : row >= from.height ? from.height - 1 : row;
          KXFloat const* c = &from.rgb[(static_cast<size_t>(row) * from.width + column) * 3];
          sum[0] += w * c[0];
          sum[1] += w * c[1];
          sum[2] += w * c[2];
        }
        KXFloat const scale = total != 0 ? (1 - radius) / total : 0;
        out.At(i, j) = KXUIColor::FromARGB(255, Channel(sum[0] * scale), Channel(sum[1] * scale),
                                           Channel(sum[2] * scale));
      }
    }
  }
  return 0;
}

int KX3DCubeMap::CreateDiffuseMap(int size, KXTList<KX3DLight> const& lights) {
  if (size < 2) return 1;
  KXUIColor ambient = KXUIColor::FromARGB(0, 0, 0, 0);
  for (KX3DLight const& light : lights)
    if (light.kind == KX3DLight::Ambient) ambient = light.colour;
  for (int f = 0; f < kFaceCount; ++f) {
    KXUIImageData& face = faces[f];
    if (face.Create(size, size)) return 1;
    for (KXInteger j = 0; j < size; ++j) {
      for (KXInteger i = 0; i < size; ++i) {
        KXVector3 d = GetDirection(f, TexelCoordinate(i, size), TexelCoordinate(j, size));
        d.Normalize();
        KXFloat const a = (10 - d.z * d.z) / 10;
        KXFloat r = ambient.GetRed() / 255.0f * a, g = ambient.GetGreen() / 255.0f * a,
                b = ambient.GetBlue() / 255.0f * a;
        for (KX3DLight const& light : lights) {
          if (light.kind != KX3DLight::Directional) continue;
          KXFloat const c = -d.Dot(light.direction);
          KXFloat const w = c > 0 ? 0.9f * c + 0.1f : 0.1f * (c + 1);
          r += w * light.colour.GetRed() / 255.0f;
          g += w * light.colour.GetGreen() / 255.0f;
          b += w * light.colour.GetBlue() / 255.0f;
        }
        face.At(i, j) = KXUIColor::FromARGB(255, Channel(r), Channel(g), Channel(b));
      }
    }
  }
  return 0;
}

int KX3DCubeMap::AddSpecular(KXTList<KXFloat> const& powers, KXTList<KX3DLight> const& lights,
                             KXTList<R<KX3DCubeMap>>& maps) {
  KXInteger const n = powers.count < maps.count ? powers.count : maps.count;
  for (KXInteger k = 0; k < n; ++k) {
    KX3DCubeMap* map = maps[k];
    if (!map) continue;
    KXFloat table[256];
    for (int j = 0; j < 256; ++j) table[j] = std::pow(static_cast<KXFloat>(j) / 255, 1 / powers[k]);
    for (int f = 0; f < kFaceCount; ++f) {
      KXUIImageData& face = map->faces[f];
      KXInteger const width = face.GetWidth(), height = face.GetHeight();
      KXUIImageData work;
      if (work.Create(width, height)) return 1;
      for (KXInteger y = 0; y < height; ++y) {
        for (KXInteger x = 0; x < width; ++x) {
          KXVector3 d = GetDirection(f, TexelCoordinate(x, width), TexelCoordinate(y, height));
          d.Normalize();
          KXUIColor const texel = face.At(x, y);
          KXFloat r = texel.GetRed() / 255.0f, g = texel.GetGreen() / 255.0f, b = texel.GetBlue() / 255.0f;
          for (KX3DLight const& light : lights) {
            if (light.kind != KX3DLight::Directional) continue;
            // The cosine between the texel and where the light comes from.
            KXFloat const c = -d.Dot(light.direction);
            if (c < 0) continue;
            KXFloat const t = table[static_cast<int>((c < 1 ? c : 1) * 255)];
            r += t * light.colour.GetRed() / 255.0f;
            g += t * light.colour.GetGreen() / 255.0f;
            b += t * light.colour.GetBlue() / 255.0f;
          }
          work.At(x, y) = KXUIColor::FromARGB(255, Channel(r), Channel(g), Channel(b));
        }
      }
      if (face.Create(work)) return 1;
    }
  }
  return 0;
}

int KX3DCubeMap::Stream(KXStream& stream) const {
  for (KXUIImageData const& face : faces) {
    KXStreamBufferMemory encoded;
    if (face.SaveJPEG(encoded, 0.8f)) return 1;
    uint64_t const size = encoded.GetSize64();
    if (stream.WriteUInt(static_cast<unsigned>(size))) return 1;
    if (encoded.SetPos64(0) || encoded.CopyTo(stream, static_cast<unsigned>(size))) return 1;
  }
  return 0;
}

int KX3DCubeMap::Unstream(KXStream& stream) {
  for (KXUIImageData& face : faces) {
    unsigned length = 0;
    if (stream.ReadUInt(length)) return 1;
    int64_t const remaining = Remaining(stream);
    if (remaining >= 0 && length > static_cast<uint64_t>(remaining)) {
      KXError::SetNonSystemError(kSource, __LINE__, "Unstream.BadLength") << static_cast<int64_t>(length);
      return 1;
    }
    // A stream in memory is decoded in place; others through a copy.
    if (auto* buffer = dynamic_cast<KXStreamBuffer*>(&stream); buffer && buffer->GetBuffer() && remaining >= 0) {
      uint64_t position = 0;
      if (buffer->GetPos64(position)) return 1;
      KXStreamBufferConst encoded(buffer->GetBuffer() + position, length);
      if (face.Load(encoded) || buffer->SetPos64(position + length)) return 1;
      continue;
    }
    KXStreamBufferMemory encoded;
    if (stream.CopyTo(encoded, length) || encoded.SetPos64(0)) return 1;
    if (face.Load(encoded)) return 1;
  }
  return 0;
}

int KX3DCubeMap::Stream(KXTList<R<KX3DCubeMap>> const& maps, KXStream& stream) {
  if (stream.WriteUInt(static_cast<unsigned>(maps.count))) return 1;
  for (R<KX3DCubeMap> const& map : maps) {
    KX3DCubeMap empty;
    if ((map ? *map.Get() : empty).Stream(stream)) return 1;
  }
  return 0;
}

int KX3DCubeMap::Unstream(KXStream& stream, KXTList<R<KX3DCubeMap>>& maps) {
  unsigned count = 0;
  if (stream.ReadUInt(count)) return 1;
  if (count > kMaxListMaps) {
    KXError::SetNonSystemError(kSource, __LINE__, "Unstream.TooManyMaps") << static_cast<int64_t>(count);
    return 1;
  }
  int64_t const remaining = Remaining(stream);
  if (remaining >= 0 && uint64_t{count} * kLeastMapBytes > static_cast<uint64_t>(remaining)) {
    KXError::SetNonSystemError(kSource, __LINE__, "Unstream.BadLength") << static_cast<int64_t>(count);
    return 1;
  }
  for (unsigned i = 0; i < count; ++i) {
    auto* map = new KX3DCubeMap;
    maps.Add(R<KX3DCubeMap>(map));
    if (map->Unstream(stream)) return 1;
  }
  return 0;
}
