#pragma once
// KX3DVectorizer: turns 3D objects into a flat vector drawing for plan views
// and 2D symbols. Start(box) opens a pass over the drawing's box (x and y
// the drawing's plane, z towards the viewer), Add brings objects into it
// under transforms, End builds the results: the triangles in their material
// colours sorted back to front, and the visible parts of the objects'
// outlines (border and silhouette edges of their welded meshes), hidden
// parts being removed with a 1024 x 1024 depth buffer of the added
// triangles. The results are painted as often as wanted.

#include "KX3DRasterizer.h"
#include "KXBox.h"
#include "KXObject.h"
#include "KXPoint2.h"
#include "KXPoint3.h"
#include "KXRect.h"
#include "KXTList.h"
#include "KXTransform3.h"
#include "KXUIColor.h"
#include "KXUIImageData.h"

class KX3DGeometry;
class KX3DGroup;
class KX3DMaterial;
class KX3DObject;
class KXUIPainter;

/// The depth rasterizer of the vectorizer: keeps the highest z of every cell.
class KX3DVectorizerKX3DRasterizer : public KX3DRasterizer {
 public:
  using KX3DRasterizer::KX3DRasterizer;
  void Triangle(Vertex const& a, Vertex const& b, Vertex const& c) override;

 private:
  void Line(Vertex const& a, Vertex const& b);
};

class KX3DVectorizer : public KXObject {
 public:
  /// Side of the working buffers, in cells.
  static constexpr int kBufferSize = 1024;
  /// Depth of an empty cell, and of any point outside the buffer.
  static constexpr float kEmptyDepth = -1000000.0f;
  static constexpr float kOutsideDepth = 1000000.0f;

  struct Triangle {
    int a = 0, b = 0, c = 0;
    KXUIColor colour;
  };
  struct Surface {
    KXUIColor colour;
    int count = 3;
  };
  struct Edge {
    KXUIColor colour;
    float width = 1;
    int count = 0;
  };

  KX3DVectorizer() = default;
  ~KX3DVectorizer() override;

  /// Opens a pass over the box. A box of no width or height gets an extent
  /// of 1 on that axis. 0, or 1 when the buffers cannot be made.
  [[nodiscard]] int Start(KXBox const& box);
  /// Adds an object graph: 0, or 1 when a geometry cannot be read.
  [[nodiscard]] int Add(KXTransform3 const& transform, R<KX3DObject> const& object);
  [[nodiscard]] int Add(KXTransform3 const& transform, R<KX3DGroup> const& group);
  [[nodiscard]] int Add(KXTransform3 const& transform, R<KX3DGeometry> const& geometry);
  /// Closes the pass and builds the surfaces and edges. 0.
  int End();

  /// Fills the surfaces in their colours, back to front. 0.
  int Paint(KXUIPainter& painter) const;
  /// Fills the surfaces in the painter's current colour. 0.
  int FillShape(KXUIPainter& painter) const;
  /// Draws the edges in the painter's current colour. 0.
  int PaintEdges(KXUIPainter& painter) const;
  /// Grows the rectangle over the result points (an empty one starts at the
  /// first point). 0.
  int GetRect(KXRect& rect) const;
  /// The depth a point at buffer position (x, y) must reach to be seen.
  float GetInterpolZ(float x, float y) const;

  KXTList<KXPoint2> const& GetResultPoints() const { return _resultPoints; }
  KXTList<Surface> const& GetSurfaces() const { return _surfaces; }
  KXTList<Edge> const& GetEdges() const { return _edges; }

 private:
  KXPoint3 ToBuffer(KXPoint3 const& p) const;
  void Release();

  KXBox _box;
  R<KX3DMaterial> _material;
  KX3DVectorizerKX3DRasterizer* _rasterizer = nullptr;
  KXUIImageData _colourBuffer;
  KXUIImageData _depthBuffer;
  KXTList<KXPoint3> _points;
  KXTList<Triangle> _triangles;
  KXTList<KXInteger> _outlineIndices;
  KXTList<KXInteger> _outlineCounts;
  KXTList<KXPoint2> _resultPoints;
  KXTList<Surface> _surfaces;
  KXTList<Edge> _edges;
  float _scaleX = 0, _scaleY = 0;
};
