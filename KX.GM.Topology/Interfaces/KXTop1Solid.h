#pragma once
// KXTop1Solid: a volume bounded by one shell (border 0, orientation 1).

#include "KXDPoint3.h"
#include "KXTop1Item.h"

class KXTop1Face;
class KXTop1Shell;
class KXTop1Vertex;

class KXTop1Solid : public KXTop1Item {
  KX_DECLARE_TYPE()

 public:
  KXTop1Solid();
  explicit KXTop1Solid(R<KXTop1Solid> const& source);
  ~KXTop1Solid() override;
  void ClearSolid(int) {}

  R<KXTop1Shell> GetShell() const;
  void SetShell(R<KXTop1Shell> const& shell);
  using KXTop1Item::GetFaces;
  KXTList<R<KXTop1Item>> GetFaces() const;
  void GetVertices(KXTList<R<KXTop1Item>>& list) const;
  void GetEdges(KXTList<R<KXTop1Item>>& list) const;
  /// byFace 0: the wires, each once. byFace 1: each face's loops appended
  /// (shared ones repeated), each marked 1 for an external loop and 0 for a
  /// hole; the caller reads and clears those marks.
  void GetWires(KXTList<R<KXTop1Item>>& list, int byFace) const;
  void GetFirstVertex(R<KXTop1Vertex>& vertex) const;
  /// The faces sharing an edge with the given one (itself included).
  KXTList<R<KXTop1Item>> GetOtherFaces(R<KXTop1Face> const& face) const;
  /// 1 inside, -1 outside, 0 on the boundary (item: the face, edge or vertex).
  int IsNotOn(KXDPoint3 const& point, R<KXTop1Item>& boundary, double tolerance) const;
  /// Whether the solid is a prism along z: two horizontal planar faces, the
  /// others vertical planes.
  bool GetZExtrusionInfo(double& bottomHeight, double& topHeight, R<KXTop1Face>& bottomFace) const;
  /// The new material on the solid, its shell and the faces that had none or
  /// the solid's previous one.
  void SetMaterialFaces(R<KX3DMaterial> const& material);
  void PutContainer() { PutContainerOnBorder(this); }
  void Get3DBox(KXDBox& box) const;
  [[nodiscard]] int IsValid(short) const { return _borders.count ? 0 : 1; }
  void GetDescription(KXString& out) const;
};
