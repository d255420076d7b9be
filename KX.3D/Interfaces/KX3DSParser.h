#pragma once
// KX3DSParser: the reader of 3DS files, a tree of binary chunks (a 16-bit
// identifier and a 32-bit length that counts the 6-byte header, little
// endian). It keeps the geometry and the placement: the triangle meshes of
// the editor section, split along their smoothing groups, and either the
// object hierarchy of the keyframer section (scaled from inches to
// millimetres) or, without one, every mesh side by side. Materials, texture
// coordinates, lights and cameras are not read; every mesh gets a plain grey
// material.
//
// The file is outside input: every chunk must lie within what its parent
// has left and hold at least its header, face indices must be below the
// vertex count and a node's parent must be a node read before it; each
// violation fails the reading with its key.

#include "KX3DGeometry.h"
#include "KX3DGroup.h"
#include "KX3DScene.h"
#include "KXObject.h"
#include "KXTDictionary.h"
#include "KXTList.h"
#include "KXTransform3.h"

class KXStreamCursor;

class KX3DSParser : public KXObject {
  KX_DECLARE_TYPE()

 public:
  /// A named object of the editor section.
  struct Object {
    /// The mesh matrix, identity until read.
    KXTransform3 transform;
    /// Null until a triangle mesh is read.
    R<KX3DGeometry> mesh;
  };

  KX3DSParser() = default;
  /// Deletes what it made, unless Parse succeeded and the caller took it
  /// (TakeObjects).
  ~KX3DSParser() override;

  /// Reads the file from the stream's position into a new scene whose root
  /// is a group of the meshes: 0, or 1 with the reason recorded:
  /// "Parse.BadChunkLength", "Parse.BadString", "Parse.FaceIndexOutOfRange",
  /// "Parse.BadParentIndex", "Parse.NoScene" (no editor section), or the
  /// stream's error.
  [[nodiscard]] int Parse(KXStreamCursor& stream, R<KX3DScene>& scene);
  /// Hands every object made by the reading (the scene, groups, meshes and
  /// materials) to the list; the caller then deletes them.
  void TakeObjects(KXTList<R<KXObject>>& objects);

  // The chunk readers: each gets the position of the chunk's data and the
  // chunk's end; 0, or 1 with the reason recorded.
  [[nodiscard]] int Parse_main3ds(KXStreamCursor& stream, uint64_t at, uint64_t end);
  [[nodiscard]] int Parse_editor3d(KXStreamCursor& stream, uint64_t at, uint64_t end);
  [[nodiscard]] int Parse_editobject(KXStreamCursor& stream, uint64_t at, uint64_t end);
  [[nodiscard]] int Parse_trianglemesh(KXStreamCursor& stream, uint64_t at, uint64_t end, Object& object);
  [[nodiscard]] int Parse_vertexlist(KXStreamCursor& stream, uint64_t at, uint64_t end);
  [[nodiscard]] int Parse_facelist(KXStreamCursor& stream, uint64_t at, uint64_t end);
  [[nodiscard]] int Parse_meshmatrix(KXStreamCursor& stream, uint64_t at, uint64_t end, KXTransform3& matrix);
  [[nodiscard]] int Parse_keyframes(KXStreamCursor& stream, uint64_t at, uint64_t end);
  [[nodiscard]] int Parse_objectinfo(KXStreamCursor& stream, uint64_t at, uint64_t end);
  /// Reads the header of the chunk at the stream's position, which must end
  /// within limit: its identifier and its end.
  [[nodiscard]] int ReadChunkHeader(KXStreamCursor& stream, uint64_t limit, uint16_t& id, uint64_t& end);
  /// Reads a zero-terminated Windows-1252 text that must end before limit
  /// (4,095 bytes kept).
  [[nodiscard]] int ReadString(KXStreamCursor& stream, uint64_t limit, KXString& text);

  /// Vertices farther than this from the origin are moved to it.
  static constexpr KXFloat kFarthest = 100000;

 private:
  template <class T>
  T* _Make(T* object) {
    _made.Add(R<KXObject>(object));
    return object;
  }

  KX3DScene* _scene = nullptr;
  /// The top group of the keyframer hierarchy.
  R<KX3DObject> _top;
  /// The node groups, in file order.
  KXTList<R<KX3DObject>> _nodes;
  /// The named objects, in the order they were first met.
  KXTDictionary<KXString, Object> _objects;
  /// Everything made, deleted with the reader unless taken.
  KXTList<R<KXObject>> _made;

  // The mesh being read.
  KXTList<KXPoint3> _positions;
  KXTList<int> _indices;
  KXTList<KXUInteger> _groups;
  bool _hasFaces = false;
};
