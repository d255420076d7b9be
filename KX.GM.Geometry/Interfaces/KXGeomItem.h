#pragma once
// KXGeomItem: the base of every geometry item of the kernel (points, 2D
// curves in a surface's parameters, 3D curves and surfaces).
//
// Geometry items have no virtual operations of their own: every operation of
// this base and of the intermediate bases switches on the item's type code and
// calls the concrete class's own method on the same object. The type code
// therefore decides the class, and it must always match the object's real
// class: SetGeomType, InitItem and CopyItem refuse a code that another class
// serves, and every downcast made after a code test is checked against the
// class record in debug builds (_As).
//
// An item may lie on a support (the surface of a 2D curve, the curve of a
// point on a curve) and counts its users: the use count rises when the item
// becomes another item's support or a topology item's representation, and
// falls when it stops being one. Destroying an item changes no count; the
// kernel factory deletes an item only while its count is 0 or less.

#include <cstdint>

#include "KX3DObject.h"
#include "KXDTransform2.h"
#include "KXDTransform3.h"
#include "KXString.h"
#include "KXTList.h"
#include "KXTypes.h"
#include "KXXmlDom.h"

class KXGeomCurve;
class KXGeomSurf;

class KXGeomItem : public KX3DObject {
  KX_DECLARE_TYPE()

 public:
  /// A type code. Codes are plain ints, never an enum type, so that a code
  /// read from a file is an ordinary value whatever it holds.
  typedef int GeometricType;
  enum : int {
    Undefined = -1,
    Point = 0,
    PointOnCrv = 1,
    PointOnSurf = 2,
    Point3D = 3,
    Curve = 9,
    Curve2D = 10,
    Line2D = 11,
    BSpline2D_Line = 12,
    BSpline2D_Circ = 13,
    BSpline2D_Ellipse = 14,
    BSpline2D = 19,
    Curve3D = 20,
    Line = 21,
    BSpline_Line = 22,
    BSpline_Circ = 23,
    BSpline_Ellipse = 24,
    BSpline = 29,
    Surface = 100,
    Plane = 101,
    BSplineSurf_Rectangle = 220,
    BSplineSurf_Cylinder = 231,
    BSplineSurf_Cone = 232,
    BSplineSurf_Extrude = 290,
    BSplineSurf_Sphere = 331,
    BSplineSurf_Torus = 332,
    BSplineSurf_Revol = 390,
    BSplineSurf = 990,
  };

  /// One row of the type-code table.
  struct TypeInfo {
    GeometricType code;
    /// The code's name ("Plane").
    char16_t const* name;
    /// The name of the class that serves the code; null for Undefined and
    /// codes outside the table, which every class may carry.
    char16_t const* className;
    /// 0 points, 1 curves, 2 surfaces, -1 otherwise.
    int dimension;
    /// The kernel XML element ("Plane"; "Undef" outside the table).
    char16_t const* element;
    /// What GetDescription writes before the tag ("?Undefined?" outside).
    char16_t const* prefix;
  };
  /// The table's row of a code; a code outside the table gives the row of
  /// unknown codes (dimension -1, "Undef", "?Undefined?").
  static TypeInfo const& GetTypeInfo(GeometricType code);
  /// The rows of the table, in increasing code order.
  static TypeInfo const* GetTypeTable(int& count);

  /// Tag -1, type -1, no support, use count 0.
  KXGeomItem();
  ~KXGeomItem() override = default;
  KXGeomItem(KXGeomItem const&) = delete;
  KXGeomItem& operator=(KXGeomItem const&) = delete;

  /// Sets tag, type and use count, clears the collected mark and drops the
  /// support without touching its count. A type that another class serves
  /// is not taken (the code stays); that is a programming error, checked in
  /// debug builds.
  void InitItem(int tag, GeometricType type, int useCount);
  void SetGeomTag(int tag) { _tag = tag; }
  int GetGeomTag() const { return _tag; }
  /// 0, or 1 with "SetGeomType.CodeOfAnotherClass" when another class serves
  /// the code (the item keeps its code).
  [[nodiscard]] int SetGeomType(GeometricType type);
  GeometricType GetGeomType() const { return _type; }
  /// Whether this object's class serves the code (Undefined and codes outside
  /// the table are accepted by every class).
  bool AcceptsGeomType(GeometricType type) const;

  /// True when the code is t, or when t is a family code (0, 10, 19, 20, 29,
  /// 100) and the code is one of its members.
  bool IsGeomType(GeometricType t) const { return IsGeomType(_type, t); }
  static bool IsGeomType(GeometricType code, GeometricType t) {
    if (code == t) return true;
    switch (t) {
      case Point:
        return code >= Point && code <= Point3D;
      case Curve2D:
        return code == Curve2D || code == Line2D || (code >= BSpline2D_Line && code <= BSpline2D_Ellipse) ||
               code == BSpline2D;
      case BSpline2D:
        return (code >= BSpline2D_Line && code <= BSpline2D_Ellipse) || code == BSpline2D;
      case Curve3D:
        return code == Curve3D || code == Line || (code >= BSpline_Line && code <= BSpline_Ellipse) || code == BSpline;
      case BSpline:
        return (code >= BSpline_Line && code <= BSpline_Ellipse) || code == BSpline;
      case Surface:
        return code == Plane || code == BSplineSurf_Rectangle || code == BSplineSurf_Cylinder ||
               code == BSplineSurf_Cone || code == BSplineSurf_Extrude || code == BSplineSurf_Sphere ||
               code == BSplineSurf_Torus || code == BSplineSurf_Revol || code == BSplineSurf;
      default:
        return false;
    }
  }
  /// 0 for points, 1 for curves, 2 for surfaces, -1 otherwise.
  int GetGeomDimension() const { return GetTypeInfo(_type).dimension; }

  // Use count and collected mark.
  int GetUseCount() const { return _useCount; }
  void SetUseCount(int count) { _useCount = count; }
  void IncrementUseCount() { ++_useCount; }
  void DecrementUseCount() { --_useCount; }
  /// The mark that collectors set so that an item is gathered once.
  int IsCollected() const { return _collected; }
  void SetCollected(int mark) { _collected = mark ? 1 : 0; }

  // Support.
  void GetSupport(R<KXGeomItem>& out) const { out = _support; }
  /// The support itself (null when none), for code in the kernel's hot paths.
  KXGeomItem* GetSupportItem() const { return _support.Get(); }
  /// Moves one use from the current support (if any) to s (if any).
  void SetSupport(R<KXGeomItem> const& s);
  /// The support when it is a surface, else null.
  void GetSupportSurf(R<KXGeomSurf>& out) const;
  /// Whether the support is the object x names (no support matches null).
  bool IsSupport(R<KXGeomItem> const& x) const { return _support.Get() == x.Get(); }
  bool IsSupportCrv(R<KXGeomCurve> const& c) const;
  /// False without support; otherwise whether the support's support is x.
  bool IsSupportLevel2(R<KXGeomItem> const& x) const;
  /// The support or the support's support is s.
  bool IsSupportSurf(R<KXGeomSurf> const& s) const;
  /// False without support; otherwise the support's IsGeomType(t).
  bool IsSupportType(GeometricType t) const;
  /// Empties the list, then appends the support chain, at most four items.
  void GetSupports(KXTList<R<KXGeomItem>>& list) const;
  /// Walks the same chain (four steps) and appends, marking it, each item
  /// not marked yet; a marked item is skipped but the walk goes on.
  void AddSupports(KXTList<R<KXGeomItem>>& list) const;

  /// Tag -1, the source's code (when this class serves it), use count 0,
  /// mark 0, and the source's support (whose count rises).
  void CopyItem(R<KXGeomItem> const& src);

  // Dispatchers on the type code.

  /// The concrete class's clear; for codes without one, a full clear leaves
  /// tag -999, type -1, count 0, mark 0 and no support, a partial one nothing.
  void ClearItem(int full);
  /// Names the element after the code. Returns 0.
  int StreamType(KXXmlDom& element) const;
  /// Sets the attribute key to the code's element name and "SuppID" to the tag.
  int StreamTypeIn(KXXmlDom& element, KXString const& key) const;
  /// The concrete class's XML data; 1 with "StreamGeomData.InvalidType" for
  /// codes without data.
  [[nodiscard]] int StreamGeomData(KXXmlDom& element) const;
  /// Appends the item's element to parent (name, "ID", support reference,
  /// data). Returns 0, also when the data could not be written.
  int Stream(KXXmlDom& parent) const;
  /// The table's prefix, "_" and the tag ("Plane_12").
  void GetDescription(KXString& out) const;
  /// The concrete class's long description, else GetDescription.
  void GetDescription2(KXString& out) const;
  KXString GetDescription2() const;
  /// Transforms an item of a parameter plane; 1 with
  /// "Transform2D.2DTransformationOn3DOr1DGeometricElement" for other codes.
  [[nodiscard]] int Transform2D(KXDTransform2 const& t);
  /// Moves the item in space; items on a plane follow the plane's parameter
  /// scaling; 1 with "Transform3D.3DTransformationOn2DOr1DGeometricElement"
  /// for codes that cannot move.
  [[nodiscard]] int Transform3D(KXDTransform3 const& t);
  /// 0 when valid, 1 after recording the failure (a new list when append is
  /// 0, appended otherwise). Codes without a check are valid.
  [[nodiscard]] int IsValid(short append) const;

  /// This item as the class its type code has chosen. Debug builds check the
  /// class record, so a code that lies about the class aborts there.
  template <class T>
  T& _As() {
    KX_CHECK(GetType().Is(T::GetClassType()), ==, true);
    return static_cast<T&>(*this);
  }
  template <class T>
  T const& _As() const {
    KX_CHECK(GetType().Is(T::GetClassType()), ==, true);
    return static_cast<T const&>(*this);
  }

 protected:
  /// Records a failed check of IsValid under the item's long description:
  /// a new error list when append is 0, appended otherwise. Returns 1.
  int _ReportInvalid(char const* source, int line, char const* key, short append) const;
  /// The coordinates as the exact decimals of their single-precision values,
  /// joined by "," (the number form of the kernel XML).
  static KXString _FormatExact(double x, double y);
  static KXString _FormatExact(double x, double y, double z);

 private:
  int _tag = -1;
  GeometricType _type = Undefined;
  R<KXGeomItem> _support;
  int _useCount = 0;
  uint8_t _collected = 0;
};
