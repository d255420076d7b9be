#pragma once
// KXTop1Item: the common record of every topology item of the kernel's
// boundary representation (vertex, edge, wire, face, shell, solid, solid set).
//
// The kinds are thin classes that set their type code; operations that differ
// by kind switch on the code and call the kind's own method (no virtual call
// per item). Every link to borders, geometry and the container is a
// non-owning reference; the item keeps a count of the border entries and
// container links that name it, and each geometry item a use count. The
// operations documented as counted keep those counts equal to the links.
//
// Visit marks are per item and unlocked: the marking walks run on the main
// thread only, never two at once over graphs that share items.

#include <cstdint>

#include "KX3DGeometry.h"
#include "KX3DGeometryModel.h"
#include "KX3DMaterial.h"
#include "KX3DObject.h"
#include "KXDBox.h"
#include "KXGeomItem.h"
#include "KXString.h"
#include "KXTDictionary.h"
#include "KXTHashtable.h"
#include "KXTList.h"
#include "KXXmlDom.h"

class KXTop1Item : public KX3DObject {
  KX_DECLARE_TYPE()

 public:
  /// A topology type code, a plain int so that a code read from a file is an
  /// ordinary value whatever it holds.
  typedef int TopType;
  enum : int {
    Undefined = -1,
    Vertex = 0,
    Edge = 10,
    Wire = 15,
    Face = 20,
    Shell = 25,
    Solid = 30,
    SolidSet = 35,
  };
  /// The deepest border graph: a solid set down to its vertices. The
  /// recursive walks never descend further, so a damaged cyclic graph cannot
  /// overflow the stack.
  static constexpr int kMaxDepth = 6;

  typedef KXTHashtable<KXString> NameSet;

  KXTop1Item();
  ~KXTop1Item() override;
  KXTop1Item(KXTop1Item const&) = delete;
  KXTop1Item& operator=(KXTop1Item const&) = delete;

  // Life cycle.

  /// Tag and type; drops container, names, support, representations and
  /// borders without counting. The tessellation stays.
  void InitItem(int tag, TopType type);
  /// full non-zero: InitItem(-999, -1), not counted. Otherwise a counted
  /// release of support, representations and borders, then InitTesselation.
  void ClearItem(int full);
  /// A counted shallow copy of the source (tag -1, count 0); a null source
  /// leaves the item released.
  void CopyItem(R<KXTop1Item> const& source);
  /// Support and representations of the source (counted); nothing for null.
  void CopyGeomInItem(R<KXTop1Item> const& source);

  // Tag and type.
  void SetTopTag(int tag) { _tag = tag; }
  int GetTopTag() const { return _tag; }
  void SetTopType(TopType type) { _topType = type; }
  TopType GetTopType() const { return _topType; }
  bool IsTopType(TopType type) const { return _topType == type; }
  /// 0 vertex, 1 edge and wire (and code 16), 2 face and shell, 3 solid and
  /// solid set, -1 otherwise.
  int GetTopDimension() const { return GetTopDimension(_topType); }
  static int GetTopDimension(TopType type);
  /// Border levels from the kind down to vertices (6 for unknown codes).
  static int GetTopDepth(TopType type);
  /// The kind's XML element name, or null for codes without one.
  static char16_t const* GetTopElementName(TopType type);
  /// The word of descriptions ("Face", "Undefined", "?Undefined?").
  static char16_t const* GetTopWord(TopType type);

  // Borders.

  /// Ignores null. With once non-zero nothing happens when the item is
  /// already a border. Otherwise appends it and counts it.
  void AddTopBorder(R<KXTop1Item> const& item, short orient, int once);
  /// Nothing when the lengths differ; otherwise a counted replacement (null
  /// entries are kept).
  void SetTopBorder(KXTList<R<KXTop1Item>> const& items, KXTList<short> const& orients);
  void ClearTopBorder();
  void RemoveTopBorders() { ClearTopBorder(); }
  /// Counts every border down and keeps the lists.
  void UnRefTopBorder();
  /// Empties the border lists without counting (after UnRefTopBorder).
  void DropTopBorders() {
    _borders.RemoveAll();
    _borderOrients.RemoveAll();
  }
  void GetTopBorder(int i, R<KXTop1Item>& out) const;
  void GetTopBorder(int i, R<KXTop1Item>& out, short& orient) const;
  KXTop1Item* GetTopBorderItem(int i) const { return i >= 0 && i < _borders.count ? _borders[i].Get() : nullptr; }
  short GetTopBorderOrient(int i) const { return i >= 0 && i < _borderOrients.count ? _borderOrients[i] : 0; }
  void GetTopBorders(KXTList<R<KXTop1Item>>& out) const { out = _borders; }
  void GetTopBordersOrient(KXTList<short>& out) const { out = _borderOrients; }
  int GetNbTopBorder() const { return _borders.count; }
  bool IsTopBorder(R<KXTop1Item> const& item) const;
  /// Negates every border orientation and reverses both lists.
  void InvertBorders();

  // Geometric support and representations.

  void SetGeomSupport(R<KXGeomItem> const& g, short orient);
  void GetGeomSupport(R<KXGeomItem>& out, short& orient) const {
    out = _support;
    orient = _supportOrient;
  }
  KXGeomItem* GetGeomSupportItem() const { return _support.Get(); }
  short GetGeomSupportOrient() const { return _supportOrient; }
  void ClearGeomSupport();
  void InvertGeomSupport() { _supportOrient = static_cast<short>(-_supportOrient); }
  void AddGeomRep(R<KXGeomItem> const& g, short orient, int once);
  /// Nothing when the lengths differ; otherwise a counted replacement from
  /// which null entries are dropped with their orientations.
  void SetGeomRep(KXTList<R<KXGeomItem>> const& reps, KXTList<short> const& orients);
  void ClearGeomRep();
  void UnRefGeomRep();
  /// Empties the representation lists without counting (after UnRefGeomRep).
  void DropGeomReps() {
    _reps.RemoveAll();
    _repOrients.RemoveAll();
  }
  void RemoveGeomRep(R<KXGeomItem> const& g);
  void RemoveGeomRepOn(R<KXGeomItem> const& s);
  R<KXGeomItem> GetGeomRep(int i, short& orient) const;
  KXGeomItem* GetGeomRepItem(int i) const { return i >= 0 && i < _reps.count ? _reps[i].Get() : nullptr; }
  void GetGeomReps(KXTList<R<KXGeomItem>>& out) const { out = _reps; }
  void GetGeomRepsOrient(KXTList<short>& out) const { out = _repOrients; }
  int GetNbGeomRep() const { return _reps.count; }
  short GetGeomRepOrient(R<KXGeomItem> const& g) const;
  void InvertGeomRep(int i);
  bool IsGeomRep(int i, R<KXGeomItem> const& g) const;
  bool IsGeomRep__(int i, KXObjectRefBase const& ref) const;
  void GetGeomRepsOn(KXTList<R<KXGeomItem>>& out, R<KXGeomItem> const& s) const;
  void GetGeomRepsOn2(KXTList<R<KXGeomItem>>& out, R<KXGeomItem> const& s) const;
  /// The first representation on s (support or support's support); out and
  /// orient stay as they were when there is none.
  void GetGeomRepOn(R<KXGeomItem> const& s, R<KXGeomItem>& out, short& orient) const;
  /// The last representation on s, or null.
  void GetGeomRepOn(R<KXGeomItem> const& s, R<KXGeomItem>& out) const;
  /// The first two representations whose own support is s.
  void GetGeomRepOn(R<KXGeomItem> const& s, R<KXGeomItem>& first, R<KXGeomItem>& second) const;
  /// A face whose first representation is a plane.
  bool IsOnPlane() const;

  // Container.
  void SetContainer(R<KXTop1Item> const& container);
  R<KXTop1Item> GetContainer() const { return _container; }
  KXTop1Item* GetContainerItem() const { return _container.Get(); }
  bool IsContainer(R<KXTop1Item> const& container) const { return _container.Get() == container.Get(); }
  bool IsNoContainer() const { return _container.Get() == nullptr; }
  /// SetContainer on the item and on everything below it.
  void PutContainerOnBorder(R<KXTop1Item> const& container);

  // Semantic types.
  bool AddType(KXString const& name, int propagate);
  void AddTypeInBorder(KXString const& name, int propagate);
  void AddTypes(NameSet const& names);
  void AddAllTypesFrom(R<KXTop1Item> const& other);
  void RemoveType(KXString const& name) { _types.Remove(name); }
  void RemoveTypes(int recursive);
  bool HasType(KXString const& name) const { return _types.Contains(name); }
  NameSet const& GetTypes() const { return _types; }

  // Polygon sides.
  void AddPolSide(KXString const& name, int once);
  void AddPolSides(NameSet const& names, int once);
  void AddPolSidesFrom(R<KXTop1Item> const& other);
  bool HasPolSide(KXString const& name) const { return _polSides.Contains(name); }
  void RemovePolSides(int recursive);
  NameSet const& GetPolSides() const { return _polSides; }

  // Walks.

  /// The items level border levels down, each once, in depth-first
  /// pre-order; with onlyLevel 0 the intermediate levels too.
  void GetTopBordersLevel(short level, KXTList<R<KXTop1Item>>& out, short onlyLevel) const;
  void GetTopBordersLevelWithType(short level, KXTList<R<KXTop1Item>>& out, KXString const& type) const;
  void GetSolids(KXTList<R<KXTop1Item>>& out) const;
  void GetFaces(KXTList<R<KXTop1Item>>& out) const;
  /// Counts of the references made inside the graph below the item.
  void GetAllNbRef(KXTDictionary<R<KXGeomItem>, int>& geom, KXTDictionary<R<KXTop1Item>, int>& top) const;
  /// Everything reachable, each once, appended.
  void GetAllGeomAndTop(KXTList<R<KXGeomItem>>& geom, KXTList<R<KXTop1Item>>& top) const;
  /// The items and geometry below the item (the item itself excluded), marks
  /// cleared afterwards.
  void AddFamillyAndRep(KXTList<R<KXTop1Item>>& top, KXTList<R<KXGeomItem>>& geom) const;
  /// The marking walk behind it; leaves the marks set.
  void AddFamillyAndRep2(KXTList<R<KXTop1Item>>& top, KXTList<R<KXGeomItem>>& geom) const;

  // Material.
  void SetMaterial(R<KX3DMaterial> const& m);
  void SetMaterialOnType(R<KX3DMaterial> const& m, KXString const& type);

  // Tessellation cache (faces, solids and solid sets). The item owns its
  // model and geometry.
  void InitTesselation();
  void SetOneTesselation3D(int one);
  int GetOneTesselation3D() const { return _oneGeometry; }
  /// Empties the model's lists (storage kept).
  void CleanTesselation();
  void GetTesselationModel(R<KX3DGeometryModel>& out) const { out = R<KX3DGeometryModel>(_tessModel.Get()); }
  void GetTesselation(R<KX3DGeometry>& out) const { out = R<KX3DGeometry>(_tessGeometry.Get()); }

  // Descriptions and box.
  void GetDescription(KXString& out) const;
  KXString GetDescription2() const;
  void GetDescription2(KXString& out) const;
  void Get3DBox(KXDBox& box) const;

  // XML and validity.

  /// Names the element after the kind: 0, or 1 for codes without a name.
  int StreamType(KXXmlDom& element) const;
  /// Appends the item's element to parent. Returns 0.
  int Stream(KXXmlDom& parent) const;
  /// A semantic type as an XML attribute name: characters that may not
  /// stand at their place in a Name, and an underscore that would read as
  /// the start of such an escape, are written _xHHHH_ (UTF-16 unit).
  static KXString EncodeXmlName(KXString const& name);
  /// The inverse of EncodeXmlName.
  static KXString DecodeXmlName(KXString const& name);
  [[nodiscard]] int IsValid(short append) const;
  [[nodiscard]] int IsValidList(short append) const;
  [[nodiscard]] int IsValidBorders(TopType expected, short append) const;

  // Counts and marks.
  int GetNbRef() const { return _refCount; }
  void IncrementRef() { ++_refCount; }
  void DecrementRef() { --_refCount; }
  int IsMarked() const { return _mark; }
  void SetMark(int mark) { _mark = mark ? 1 : 0; }

  /// This item as its kind's class (checked in debug builds).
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
  /// Records a failed check under the item's long description: a new list
  /// when append is 0, appended otherwise. Returns 1.
  int _ReportInvalid(char const* source, int line, char const* key, short append) const;

  int _tag = -1;
  TopType _topType = Undefined;
  R<KXGeomItem> _support;
  short _supportOrient = 0;
  KXTList<R<KXGeomItem>> _reps;
  KXTList<short> _repOrients;
  KXTList<R<KXTop1Item>> _borders;
  KXTList<short> _borderOrients;
  KXObjectCounterHandler<KX3DGeometryModel> _tessModel;
  KXObjectCounterHandler<KX3DGeometry> _tessGeometry;
  int _oneGeometry = 1;
  R<KXTop1Item> _container;
  NameSet _polSides;
  NameSet _types;
  int _refCount = 0;
  uint8_t _mark = 0;

 private:
  void _AddTypeDepth(KXString const& name, int propagate, int depth);
  void _AddTypeInBorderDepth(KXString const& name, int propagate, int depth);
  void _RemoveTypesDepth(int depth);
  void _RemovePolSidesDepth(int depth);
  void _PutContainerDepth(R<KXTop1Item> const& container, int depth);
  void _GetAllNbRef(KXTDictionary<R<KXGeomItem>, int>& geom, KXTDictionary<R<KXTop1Item>, int>& top) const;
};
