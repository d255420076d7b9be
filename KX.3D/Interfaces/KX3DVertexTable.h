#pragma once
// KX3DVertexTable: welds vertices that lie within one cell of a
// six-dimensional grid (three position and three normal coordinates) into
// one point. Each point claims the 64 cells around its own corner, so two
// vertices closer than one cell on every coordinate always meet.

#include "KXObject.h"
#include "KXPoint3.h"
#include "KXTDictionary.h"
#include "KXTList.h"
#include "KXVector3.h"

class KX3DVertexTable : public KXObject {
 public:
  /// A cell of the grid: six cell numbers.
  struct Voxel {
    float c[6] = {};
    bool operator==(Voxel const& o) const;
    KXUInteger GetHash() const;
  };

  KX3DVertexTable(float positionCell, float normalCell);
  ~KX3DVertexTable() override;

  /// The index of the welded point of a vertex (a new one when no cell
  /// around it holds one yet).
  int GetPoint(KXPoint3 const& point, KXVector3 const& normal);
  KXPoint3 GetPoint(int index) const { return _points[index]; }
  KXVector3 GetNormal(int index) const { return _normals[index]; }
  int GetSize() const { return int(_points.GetCount()); }

 private:
  float _positionCell, _normalCell;
  KXTList<KXPoint3> _points;
  KXTList<KXVector3> _normals;
  KXTDictionary<Voxel, KXInteger> _cells;
};
