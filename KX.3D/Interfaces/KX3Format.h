#pragma once
// KX3Format: the reader and writer of the native binary 3D format (".kx3"),
// one instance per file. A file is a sequence of records, each a one-byte
// tag and an int (the version for the header, the root's id for the end
// record, the created object's id for the others) followed by a body. The
// writer numbers objects from 0 in the order it first reaches them (the
// root first) and writes every object's record after the records of what it
// refers to, so that a reader resolves every reference to an object it has
// already read; a reference is an id, -1 for none (0 for a material's empty
// texture slots).
//
// All values are little-endian: ints and floats of 32 bits, texts either
// zero-terminated UTF-16 or counted (16-bit length, at most kMaxText units),
// texture digests the 32 bytes of the standard SHA-256 of the data.
//
// The writer always writes version 21; the reader accepts every version
// from 0 to 21 (a file without header is version 0) and reads the older
// layouts of each record. Reading is outside input: every count and size is
// checked against the bytes the stream has left before anything is
// allocated, blobs are copied in blocks, texts are bounded, groups nest at
// most kMaxGroupDepth deep, a reference to an object of the wrong class is
// taken as absent, and texture addresses must be repository addresses.
//
// Kinds of group stored as XML in the format (group loaders, trees, terrain,
// light sources) read their element through KX3DGroup::Unstream, which
// receives the format that reads them.

#include <cstdint>

#include "KXBox.h"
#include "KXCryptoSHA256.h"
#include "KXObject.h"
#include "KXPlane.h"
#include "KXPoint3.h"
#include "KXSphere.h"
#include "KXStream.h"
#include "KXStreamReader.h"
#include "KXString.h"
#include "KXTDictionary.h"
#include "KXTHashtable.h"
#include "KXTList.h"
#include "KXTransform3.h"
#include "KXVector3.h"

class KX3DCellManager;
class KX3DGeometry;
class KX3DGeometryVisu;
class KX3DGroup;
class KX3DMaterial;
class KX3DRTRadiosity;
class KX3DScene;
class KX3DSceneLocation;
class KX3DTexture;
class KX3DViewpoint;
class KXTime;

class KX3Format {
 public:
  /// Record tags.
  enum Tag : unsigned char {
    TagHeader = 40,
    TagEnd = 50,
    TagGroup = 51,
    TagMesh = 52,
    TagMaterial = 53,
    TagTexture = 54,
    TagScene = 55,
    TagRadiosity = 56,
    TagCells = 57,
    TagDrawableMesh = 58,
    TagXMLGroup = 59,
    TagSceneProxy = 60,
    TagLocation = 61,
  };
  /// The version written, and the newest read.
  static constexpr KXUInteger kVersion = 21;
  /// Longest counted text, in UTF-16 units.
  static constexpr KXInteger kMaxText = 4095;
  /// Deepest nesting of groups accepted on reading.
  static constexpr KXInteger kMaxGroupDepth = 256;
  /// Prefix of the texture addresses stored instead of the data.
  static char16_t const kRepositoryPrefix[];

  /// The bounds of a scene: a box and the sphere around it.
  struct KX3DProxy {
    KXBox box;
    KXSphere sphere;
  };

  /// What the reader reads through: a buffering reader over the caller's
  /// stream that counts the bytes taken, so that counts can be checked
  /// against what is left.
  class Input : public KXStream {
   public:
    using KXStream::Read;
    /// Over source, of which `total` bytes are left (UINT64_MAX: unknown).
    Input(KXStream& source, uint64_t total);
    ~Input() override;
    [[nodiscard]] int Read(void* data, unsigned size, unsigned& done) override;
    /// Fails with "Write.ReadOnlyStream".
    [[nodiscard]] int Write(void const* data, unsigned size) override;
    /// Bytes left, UINT64_MAX when the source's size is not known.
    uint64_t GetLeft() const { return _total == UINT64_MAX ? UINT64_MAX : _total - _consumed; }

   private:
    KXStreamReader _reader;
    uint64_t _total;
    uint64_t _consumed = 0;
  };
  /// The bytes a stream has left: an Input's count, a sized stream's size
  /// minus its position, else UINT64_MAX.
  static uint64_t GetBytesLeft(KXStream& stream);

  KX3Format();
  ~KX3Format();
  KX3Format(KX3Format const&) = delete;
  KX3Format& operator=(KX3Format const&) = delete;

  /// Writes a whole file: header, the root and everything it refers to, the
  /// library's materials, the end record with the library's names.
  /// materialNames names some materials; either table may be null. 0, or 1
  /// when a write fails or a record cannot be written (the stream then holds
  /// what was written: write to memory and copy on success).
  [[nodiscard]] int StreamAll(KXStream& stream, R<KXObject> const& root,
                              KXTDictionary<R<KX3DMaterial>, KXString>* materialNames,
                              KXTDictionary<KXString, R<KX3DMaterial>>* library);
  /// Reads a whole file from the stream into root (a scene, a group or
  /// null); namedMaterials receives the materials whose record names them,
  /// library the end record's names, created every object made that the
  /// caller must delete (materials delete their textures); each may be
  /// null. 0, or 1 with the reason recorded: "UnstreamAll.VersionMismatch"
  /// (version), "Unstream.UnknownType" (tag), "UnstreamAll.UnknownClass"
  /// (class), a record's error, or the stream's ("Read.OutOfBound" for a
  /// file cut short or without end record). Objects read until a failure
  /// stay in the caller's tables.
  [[nodiscard]] int UnstreamAll(KXStream& stream, R<KXObject>& root,
                                KXTDictionary<KXString, R<KX3DMaterial>>* namedMaterials,
                                KXTDictionary<KXString, R<KX3DMaterial>>* library, KXTList<R<KXObject>>* created);
  /// Writes the records of the object and of everything it refers to, each
  /// once. An object of a class without a record gets an id and no record
  /// ("Stream.UnknownType" recorded, 0 returned). 0, or 1.
  [[nodiscard]] int Stream(KXStream& stream, R<KXObject> const& object);

  // The encodings shared with other stored forms: 0, or 1 at the first
  // failed read or write.
  [[nodiscard]] static int Stream(KXStream& stream, KXTransform3 const& value);
  /// Sets the identity first; the fourth column is not stored.
  [[nodiscard]] static int Unstream(KXStream& stream, KXTransform3& value);
  [[nodiscard]] static int Stream(KXStream& stream, KXPlane const& value);
  [[nodiscard]] static int Unstream(KXStream& stream, KXPlane& value);
  [[nodiscard]] static int Stream(KXStream& stream, KXVector3 const& value);
  [[nodiscard]] static int Unstream(KXStream& stream, KXVector3& value);
  [[nodiscard]] static int Stream(KXStream& stream, KXPoint3 const& value);
  [[nodiscard]] static int Unstream(KXStream& stream, KXPoint3& value);
  [[nodiscard]] static int Stream(KXStream& stream, KXBox const& value);
  [[nodiscard]] static int Unstream(KXStream& stream, KXBox& value);
  /// Centre, then radius.
  [[nodiscard]] static int Stream(KXStream& stream, KXSphere const& value);
  [[nodiscard]] static int Unstream(KXStream& stream, KXSphere& value);
  [[nodiscard]] static int Stream(KXStream& stream, KX3DProxy const& value);
  [[nodiscard]] static int Unstream(KXStream& stream, KX3DProxy& value);
  /// Eye, sight, up, field of view.
  [[nodiscard]] static int Stream(KXStream& stream, KX3DViewpoint const& value);
  /// The eye, the sight through SetSight, then the stored up and field of view.
  [[nodiscard]] static int Unstream(KXStream& stream, KX3DViewpoint& value);
  /// The 64-bit tick count.
  [[nodiscard]] static int Stream(KXStream& stream, KXTime const& value);
  [[nodiscard]] static int Unstream(KXStream& stream, KXTime& value);
  /// The 32 bytes of the digest (its standard byte order).
  [[nodiscard]] static int Stream(KXStream& stream, KXCryptoSHA256 const& value);
  [[nodiscard]] static int Unstream(KXStream& stream, KXCryptoSHA256& value);
  /// A counted text: 1 with "Stream.TextTooLong" beyond kMaxText units,
  /// nothing written.
  [[nodiscard]] static int StreamCounted(KXStream& stream, KXString const& value);
  /// 1 with "Unstream.TextTooLong" for a count beyond kMaxText.
  [[nodiscard]] static int UnstreamCounted(KXStream& stream, KXString& value);

  /// The address of the document being read, empty when it is not known.
  /// Groups read from the file judge the addresses they name by it (a model
  /// from the content repository or the web may name only repository,
  /// relative and resource addresses).
  KXString address;
  /// Version of the file being read; 0 until its header.
  KXUInteger version = 0;

 private:
  // Writers of one record each, after what the record refers to.
  int _StreamTexture(KXStream& s, KX3DTexture& texture, int id);
  int _StreamMesh(KXStream& s, KX3DGeometry& mesh, int id);
  int _StreamDrawable(KXStream& s, KX3DGeometryVisu& mesh, int id);
  int _StreamGroup(KXStream& s, KX3DGroup& group, int id);
  int _StreamXMLGroup(KXStream& s, KX3DGroup& group, int id);
  int _StreamMaterial(KXStream& s, KX3DMaterial& material, int id);
  int _StreamScene(KXStream& s, KX3DScene& scene, int id);
  int _StreamRadiosity(KXStream& s, KX3DRTRadiosity& radiosity, int id);
  int _StreamCells(KXStream& s, KX3DCellManager& cells, int id);
  int _StreamLocation(KXStream& s, KX3DSceneLocation& location, int id);
  /// The id written for an object: -1 for null or one not numbered.
  int _Id(KXObjectRefBase const& object) const;

  // Readers of one record body each.
  int _ReadRecords(Input& in, R<KXObject>& root, KXTDictionary<KXString, R<KX3DMaterial>>* namedMaterials,
                   KXTDictionary<KXString, R<KX3DMaterial>>* library, KXTList<R<KXObject>>* created);
  int _UnstreamGroup(KXStream& s, KX3DGroup& group);
  int _UnstreamXMLGroup(KXStream& s, R<KXObject>& object, KXTList<R<KXObject>>* created);
  int _UnstreamMesh(KXStream& s, KX3DGeometry& mesh);
  int _UnstreamDrawable(KXStream& s, KX3DGeometryVisu& mesh);
  int _UnstreamMaterial(KXStream& s, KX3DMaterial& material, KXString& name);
  int _UnstreamTexture(KXStream& s, R<KXObject>& object, KXTList<R<KXObject>>* created);
  int _UnstreamScene(KXStream& s, KX3DScene& scene, KXTList<R<KXObject>>* created);
  int _UnstreamRadiosity(KXStream& s, KX3DRTRadiosity& radiosity);
  int _UnstreamCells(KXStream& s, KX3DCellManager& cells);
  int _UnstreamLocation(KXStream& s, KX3DSceneLocation& location);
  /// The object read under id when it is a T; null otherwise.
  template <class T>
  R<T> _Find(int id) const;
  /// A texture for a material slot: the one read, or a copy of it when an
  /// earlier slot took it already (each material owns its textures).
  R<KX3DTexture> _Claim(int id);

  KXTDictionary<R<KX3DMaterial>, KXString>* _materialNames = nullptr;
  /// Texture data met so far in this file, by digest.
  KXTDictionary<KXCryptoSHA256, R<KXObject>> _digests;
  /// Writer: object to id.
  KXTDictionary<R<KXObject>, KXInteger> _ids;
  /// Reader: id to object.
  KXTDictionary<KXInteger, R<KXObject>> _objects;
  /// Reader: nesting depth of each group read.
  KXTDictionary<R<KXObject>, KXInteger> _depths;
  /// Reader: textures made outside the created list, and those a material
  /// took; the others are deleted when reading ends.
  KXTList<R<KX3DTexture>> _looseTextures;
  KXTHashtable<R<KXObject>> _claimed;
};
