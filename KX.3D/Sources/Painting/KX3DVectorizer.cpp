#include "KX3DVectorizer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "KX3DGeometry.h"
#include "KX3DGeometryVisu.h"
#include "KX3DGroup.h"
#include "KX3DMaterial.h"
#include "KX3DPolyline.h"
#include "KX3DReference.h"
#include "KX3DVertexTable.h"
#include "KXUIPainter.h"

// ---- The depth rasterizer.

void KX3DVectorizerKX3DRasterizer::Triangle(Vertex const& a, Vertex const& b, Vertex const& c) {
  ScanTriangle(a, b, c, kColour, [this](Vertex const& s, Vertex const& e) { Line(s, e); });
}

void KX3DVectorizerKX3DRasterizer::Line(Vertex const& a, Vertex const& b) {
  Span span;
  if (!BeginSpan(a, b, span)) return;
  KXUIColor* depths = zMode == 2 ? nullptr : DepthPixels();
  KXUIColor* colours = ColourPixels();
  float const dz = (b.z - a.z) * span.k;
  float z = (1 - span.t0) * a.z + span.t0 * b.z;
  long const offset = long(span.row) * width + span.first;
  uint32_t const colour = a.colour == b.colour ? a.colour : Interpol(a.colour, b.colour, int(span.t0 * 256));
  for (int x = span.first; x < span.end; ++x, z += dz) {
    long const i = offset + (x - span.first);
    if (depths && LoadDepth(depths + i) >= z) continue;
    if (colours) colours[i].value = colour;
    if (depths && zMode == 0) StoreDepth(depths + i, z);
  }
}

// ---- The vectorizer.

KX3DVectorizer::~KX3DVectorizer() { Release(); }

void KX3DVectorizer::Release() {
  delete _rasterizer;
  _rasterizer = nullptr;
  _colourBuffer.Empty();
  _depthBuffer.Empty();
}

KXPoint3 KX3DVectorizer::ToBuffer(KXPoint3 const& p) const {
  return KXPoint3((p.x - _box.min.x) * _scaleX, (p.y - _box.min.y) * _scaleY, p.z);
}

int KX3DVectorizer::Start(KXBox const& box) {
  _points.RemoveAll();
  _triangles.RemoveAll();
  _outlineIndices.RemoveAll();
  _outlineCounts.RemoveAll();
  Release();
  _box = box;
  // A flat box keeps a 1 mm extent so that its scale stays finite.
  float const w = box.max.x - box.min.x, h = box.max.y - box.min.y;
  _scaleX = float(kBufferSize - 2) / (w > 0 ? w : 1.0f);
  _scaleY = float(kBufferSize - 2) / (h > 0 ? h : 1.0f);
  if (_colourBuffer.Create(kBufferSize, kBufferSize) || _depthBuffer.Create(kBufferSize, kBufferSize)) {
    Release();
    return 1;
  }
  _rasterizer = new KX3DVectorizerKX3DRasterizer(R<KXUIImageData>(&_colourBuffer), R<KXUIImageData>(&_depthBuffer));
  if (_rasterizer->Create(kBufferSize, kBufferSize)) {
    Release();
    return 1;
  }
  _rasterizer->zMode = 0;
  _rasterizer->near = box.min.z;
  _rasterizer->far = box.max.z;
  _rasterizer->nearTimesFar = box.min.z * box.max.z;
  _rasterizer->farMinusNear = box.max.z - box.min.z;
  (void)_depthBuffer.Fill(KXUIColor(std::bit_cast<uint32_t>(kEmptyDepth)));
  return 0;
}

int KX3DVectorizer::Add(KXTransform3 const& transform, R<KX3DObject> const& object) {
  KX3DObject* o = object.Get();
  if (!o) return 0;
  if (o->material.Get()) _material = o->material;
  if (KX3DGroup* group = dynamic_cast<KX3DGroup*>(o)) return Add(transform, R<KX3DGroup>(group));
  if (KX3DGeometry* geometry = dynamic_cast<KX3DGeometry*>(o)) return Add(transform, R<KX3DGeometry>(geometry));
  return 0;
}

int KX3DVectorizer::Add(KXTransform3 const& transform, R<KX3DGroup> const& group) {
  if (!group.Get()) return 0;
  if (group->material.Get()) _material = group->material;
  for (KX3DReference const& child : group->children) {
    KXTransform3 t = transform;
    child.AddTransfo(t);
    if (Add(t, child.object)) return 1;
  }
  return 0;
}

int KX3DVectorizer::Add(KXTransform3 const& transform, R<KX3DGeometry> const& geometry) {
  KX3DGeometry* g = geometry.Get();
  if (!g) return 0;
  if (g->material.Get()) _material = g->material;
  KX3DMaterial const* m = _material.Get();
  if (!m || !_rasterizer) return 0;
  KX3DGeometryVisu visu;
  if (g->Get(visu, KX3DGeometry::All)) return 1;

  // Weld the vertices and rebuild the mesh on the welded points.
  KX3DVertexTable table(1.0f, 0.01f);
  std::vector<int> map(size_t(visu.vertices.GetCount()));
  for (KXInteger i = 0; i < visu.vertices.GetCount(); ++i)
    map[size_t(i)] = table.GetPoint(visu.vertices[i].position, visu.vertices[i].normal);
  KX3DGeometryVisu welded;
  for (int i = 0; i < table.GetSize(); ++i) {
    KX3DGeometryVisu::Vertex* v = welded.vertices.Add();
    v->position = table.GetPoint(i);
    v->normal = table.GetNormal(i);
  }
  for (KXInteger index : visu.indices) {
    bool const valid = index >= 0 && size_t(index) < map.size();
    welded.indices.Add(valid ? map[size_t(index)] : -1);
  }
  welded.triangleCount = visu.triangleCount;
  welded.fanLengths.Add(visu.fanLengths);
  welded.stripLengths.Add(visu.stripLengths);

  KXUIColor const colour =
      KXUIColor::FromHSL(m->opacity, m->hue, m->saturation, std::min(1.0f, m->diffusion + m->reflection));
  KX3DGeometryVisu::Iterator it = welded.GetIterator();
  int a = 0, b = 0, c = 0;
  int const n = welded.vertices.GetCount();
  while (welded.GetNextTriangle(it, a, b, c)) {
    if (a == b || b == c || a == c || a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) continue;
    Triangle t;
    t.colour = colour;
    KX3DRasterizer::Vertex screen[3];
    int const idx[3] = {a, b, c};
    int* slot[3] = {&t.a, &t.b, &t.c};
    for (int k = 0; k < 3; ++k) {
      KXPoint3 const p = transform * welded.vertices[idx[k]].position;
      *slot[k] = int(_points.GetCount());
      _points.Add(p);
      KXPoint3 const q = ToBuffer(p);
      screen[k].x = q.x;
      screen[k].y = q.y;
      screen[k].z = q.z;
    }
    _triangles.Add(t);
    _rasterizer->Triangle(screen[0], screen[1], screen[2]);
  }

  // Outlines: the open borders, then the silhouette seen from far above
  // the box's centre, in the geometry's own space.
  KX3DPolyline outlines;
  (void)outlines.GetEdges(welded);
  KXTransform3 inverse;
  if (transform.GetInverse3(inverse) == 0) {
    KXPoint3 const eye((_box.min.x + _box.max.x) / 2, (_box.min.y + _box.max.y) / 2, 1000000.0f);
    (void)outlines.GetEdges(welded, inverse * eye);
  }
  KXInteger at = 0;
  for (KXInteger count : outlines.strips) {
    for (KXInteger k = 0; k < count; ++k) {
      _outlineIndices.Add(_points.GetCount());
      _points.Add(transform * outlines.points[at + k]);
    }
    _outlineCounts.Add(count);
    at += count;
  }
  return 0;
}

float KX3DVectorizer::GetInterpolZ(float x, float y) const {
  if (!(x >= 0) || !(y >= 0)) return kOutsideDepth;
  int const i = int(x), j = int(y);
  if (i + 1 >= _depthBuffer.GetWidth() || j + 1 >= _depthBuffer.GetHeight()) return kOutsideDepth;
  auto at = [&](int u, int v) { return std::bit_cast<float>(_depthBuffer.At(u, v).value); };
  return std::min(std::min(at(i, j), at(i + 1, j)), std::min(at(i, j + 1), at(i + 1, j + 1))) - 1;
}

int KX3DVectorizer::End() {
  // Back to front: the lowest sum of z first.
  std::vector<Triangle> order(_triangles.begin(), _triangles.end());
  auto depth = [&](Triangle const& t) { return _points[t.a].z + _points[t.b].z + _points[t.c].z; };
  std::stable_sort(order.begin(), order.end(), [&](Triangle const& l, Triangle const& r) { return depth(l) < depth(r); });
  for (Triangle const& t : order) {
    Surface s;
    s.colour = t.colour;
    s.count = 3;
    _surfaces.Add(s);
    for (int i : {t.a, t.b, t.c}) _resultPoints.Add(KXPoint2(_points[i].x, _points[i].y));
  }

  // Visible runs along each outline.
  KXInteger at = 0;
  std::vector<KXPoint2> run;
  auto closeRun = [&]() {
    if (run.size() > 1) {
      Edge e;
      e.colour = KXUIColor(0xFF000000u);
      e.width = 1;
      e.count = int(run.size());
      _edges.Add(e);
      for (KXPoint2 const& p : run) _resultPoints.Add(p);
    }
    run.clear();
  };
  auto visible = [&](KXPoint3 const& p) {
    KXPoint3 const q = ToBuffer(p);
    return p.z >= GetInterpolZ(q.x, q.y);
  };
  for (KXInteger count : _outlineCounts) {
    bool open = false;
    for (KXInteger k = 0; k + 1 < count; ++k) {
      KXPoint3 const P = _points[_outlineIndices[at + k]];
      KXPoint3 const Q = _points[_outlineIndices[at + k + 1]];
      KXPoint3 const bp = ToBuffer(P), bq = ToBuffer(Q);
      float const L = std::sqrt((bq.x - bp.x) * (bq.x - bp.x) + (bq.y - bp.y) * (bq.y - bp.y));
      for (float s = 0; s < L; s += 1) {
        float const t = s / L;
        KXPoint3 const R(P.x + t * (Q.x - P.x), P.y + t * (Q.y - P.y), P.z + t * (Q.z - P.z));
        bool const seen = visible(R);
        if (seen && !open) {
          run.push_back(KXPoint2(R.x, R.y));
          open = true;
        } else if (!seen && open) {
          run.push_back(KXPoint2(R.x, R.y));
          closeRun();
          open = false;
        }
      }
      if (open && visible(Q)) run.push_back(KXPoint2(Q.x, Q.y));
    }
    if (open) closeRun();
    run.clear();
    at += count;
  }

  _points.RemoveAll();
  _triangles.RemoveAll();
  _outlineIndices.RemoveAll();
  _outlineCounts.RemoveAll();
  Release();
  return 0;
}

int KX3DVectorizer::Paint(KXUIPainter& painter) const {
  int const indices[3] = {0, 1, 2};
  KXInteger at = 0;
  for (Surface const& s : _surfaces) {
    painter.SetColor(s.colour);
    painter.FillTriangles(&_resultPoints[at], indices, 1);
    at += s.count;
  }
  return 0;
}

int KX3DVectorizer::FillShape(KXUIPainter& painter) const {
  int const indices[3] = {0, 1, 2};
  KXInteger at = 0;
  for (Surface const& s : _surfaces) {
    painter.FillTriangles(&_resultPoints[at], indices, 1);
    at += s.count;
  }
  return 0;
}

int KX3DVectorizer::PaintEdges(KXUIPainter& painter) const {
  KXInteger at = 0;
  for (Surface const& s : _surfaces) at += s.count;
  for (Edge const& e : _edges) {
    painter.DrawPolyline(&_resultPoints[at], e.count, e.width);
    at += e.count;
  }
  return 0;
}

int KX3DVectorizer::GetRect(KXRect& rect) const {
  for (KXPoint2 const& p : _resultPoints) {
    if (rect.left > rect.right) {
      rect = KXRect(p.x, p.y, p.x, p.y);
      continue;
    }
    rect.left = std::min(rect.left, p.x);
    rect.top = std::min(rect.top, p.y);
    rect.right = std::max(rect.right, p.x);
    rect.bottom = std::max(rect.bottom, p.y);
  }
  return 0;
}
