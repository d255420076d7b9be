#pragma once
// KXOctreeCompact: voxelises surfaces. A cube divided 2^depth times along
// each axis; every voxel a drawn triangle passes through is marked, and the
// marked voxels are then listed. The tree lives in a byte buffer the caller
// supplies, laid out compactly (all numbers 32-bit little-endian):
//   0   magic 0x67913542
//   4   65537
//   8   depth
//   12  minimum x, y, z of the cube (floats)
//   24  maximum x, y, z of the cube (floats)
//   36  the root node, 32 bytes
//   68  further nodes, 32 bytes each, in the order they are created.
// A node of level 3 or more holds eight child offsets (0 for an absent
// child); a level-2 node's first eight bytes are its children, the level-1
// nodes, whose bit i marks voxel i. Child i is the octant upper in x for bit
// 0 of i, in y for bit 1, in z for bit 2. A level-1 node with all eight voxels
// marked is reported as one block.
//
// Node offsets are the buffer's size when they were made, so nothing else
// writes to the buffer while the tree is in use. DrawGeometry gives up the
// main-thread section while it voxelises; the tree and its buffer must not be
// used by other threads meanwhile.

#include "KX3DObject.h"
#include "KXBox.h"
#include "KXObject.h"
#include "KXType.h"
#include "KXStreamBuffer.h"
#include "KXTransform3.h"

class KX3DGeometry;
class KX3DGroup;

class KXOctreeCompact : public KXObject {
  KX_DECLARE_TYPE()

 public:
  /// A node: its byte offset in the buffer and its level (depth at the root,
  /// 1 for a node whose children are voxels, 0 for a voxel).
  struct Iterator {
    KXInteger offset = 0;
    KXInteger level = 0;
  };
  /// The integer coordinates of a voxel, 0 to count - 1 on each axis.
  struct TPoint {
    KXInteger x = 0, y = 0, z = 0;
  };
  /// What GetVoxels calls on its receiver for each marked voxel or block: the
  /// box and its level (depth for one voxel, depth - 1 for a block of eight);
  /// non-zero stops the walk. A member of a derived class is passed through
  /// static_cast<VoxelCallback>.
  typedef unsigned (KXObject::*VoxelCallback)(KXBox const& box, int level);

  static constexpr KXUInteger kMagic = 0x67913542;
  static constexpr KXInteger kRootOffset = 36;
  static constexpr KXInteger kNodeSize = 32;
  static constexpr KXUInteger kMaxDepth = 10;

  KXOctreeCompact() = default;
  ~KXOctreeCompact() override;

  /// Starts a tree of that depth (1 to 10) over the cube around the box in
  /// the buffer, erased first; the buffer is positioned at 0 by the caller. 0,
  /// or 1 with "Create.EmptyBox" (nothing changes), "Create.BadDepth" (after
  /// the cube is set), "Create.NoStream" (likewise) or the buffer's error.
  [[nodiscard]] int Create(KXUInteger depth, KXBox const& box, R<KXStreamBuffer> const& buffer);
  /// Marks every voxel the triangle touches. 0, or 1 with the buffer's error
  /// when it cannot grow for a new node (the drawing stops; what was marked
  /// before stays, and no offset points past the buffer).
  [[nodiscard]] int DrawTriangle(KXPoint3 const& a, KXPoint3 const& b, KXPoint3 const& c);
  /// Draws each triangle of the geometry through the transform: 0, or 1 when
  /// it cannot be expanded or the buffer cannot grow.
  [[nodiscard]] int DrawGeometry(KXTransform3 const& transform, R<KX3DGeometry> const& geometry);
  /// Draws each child with its composed transform, stopping at the first
  /// that answers 1. Groups are not asked to fill themselves.
  [[nodiscard]] int DrawGroup(KXTransform3 const& transform, R<KX3DGroup> const& group);
  /// A group, a geometry, or nothing for other objects (flags and materials
  /// play no part).
  [[nodiscard]] int Draw(KXTransform3 const& transform, R<KX3DObject> const& object);
  [[nodiscard]] int Draw(R<KX3DObject> const& object);
  /// Lists the marked voxels depth first: 1 when the callback stopped the
  /// walk, else 0.
  int GetVoxels(R<KXObject> const& receiver, VoxelCallback callback);

  /// Marks child i of the node (level 1) or gives it (level 2), creating its
  /// node at level 3 or more: 0, or 1 with the buffer's error.
  [[nodiscard]] int Write(Iterator const& node, int i, Iterator& child);
  /// 0 a marked leaf (a voxel, or a full level-1 node), 1 an inner child, 2
  /// absent.
  int Read(Iterator const& node, int i, Iterator& child);
  /// Fills the grid coordinates of the voxel boundaries. 0.
  int PrepareBoxLimits();

  KXUInteger depth = 0xFFFFFFFF;
  KXBox box;
  KXFloat voxelSize = 0;
  R<KXStreamBuffer> buffer;
  KXFloat* xs = nullptr;
  KXFloat* ys = nullptr;
  KXFloat* zs = nullptr;
  KXInteger count = 0;

 private:
  int _Draw(Iterator const& node, KXBox const& cube, KXPoint3 const& a, KXPoint3 const& b, KXPoint3 const& c);
  int _Walk(Iterator const& node, TPoint const& at, R<KXObject> const& receiver, VoxelCallback callback);
  void _FreeGrid();
};
