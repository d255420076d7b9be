#pragma once
// KXDAEParser: the reader of COLLADA 1.4 documents (".dae" files and the
// model inside a KMZ archive) into a KX3DScene. It reads images, effects of
// the common profile (colours, textures, transparency, the double-sided
// flag), materials, meshes made of triangles, polygon lists and polygons
// (polygons are split into fans of triangles), the node tree of the visual
// scene with its matrices, translations, rotations and scalings, instanced
// geometries, nodes and bound materials, the nodes of library_nodes, the
// asset's unit and up axis (the scene is turned so that z is up). Cameras,
// lights, animations, controllers, lines and strips are not read.
//
// The document is read once as SAX events from the foundation's XML reader
// (entities expanded within libxml2's limits, nothing loaded from outside
// the document). The libraries are kept as records keyed by id; when
// library_visual_scenes ends, the scene is assembled from them; after the
// whole document, the finishing pass applies the unit and compresses every
// mesh against the sphere of the whole scene.
//
// The document is outside input: numbers are read as they come, only those
// present are kept, every index is checked against its source, and the
// node tree and its instances are built with bounded nesting; a fault fails
// the reading with its key instead of reading out of bounds.

#include "KX3DGeometryModel.h"
#include "KX3DMaterial.h"
#include "KX3DObject.h"
#include "KX3DScene.h"
#include "KXObject.h"
#include "KXStreamBufferMemory.h"
#include "KXTDictionary.h"
#include "KXTHashtable.h"
#include "KXTList.h"
#include "KXTransform3.h"
#include "KXUIColor.h"
#include "KXXmlString.h"

#include <string>

class KX3DGroup;
class KX3DReference;
class KXStream;
class KXSphere;

/// A mesh of a COLLADA import between the scene assembly and the finishing
/// pass, which replaces every one by a compressed KX3DGeometry.
class KX3DTemporarlyGeometry : public KX3DObject {
  KX_DECLARE_TYPE()

 public:
  KX3DTemporarlyGeometry() = default;
  ~KX3DTemporarlyGeometry() override;

  R<KX3DGeometryModel> model;
  R<KX3DMaterial> converted;
  /// 1 unless the effect is double sided.
  int singleSided = 1;
};

class KXDAEParser : public KXObject {
  KX_DECLARE_TYPE()

 public:
  struct Image {
    KXString id;
    /// The text of init_from.
    KXString file;
  };
  struct EffectProperty {
    bool isColor = true;
    KXUIColor color;
    /// The sampler's sid.
    KXString texture;
    /// The texture coordinate set, -1 when the texture names none.
    int channel = -1;
  };
  struct Effect {
    Effect();
    KXString id;
    EffectProperty ambient, diffuse, specular, emission, reflective;
    double transparency = 1.0;
    /// newparam sid to the text of its init_from, respectively its source.
    KXTDictionary<KXString, KXString> surfaces, samplers;
    KXString newparam;
    bool doubleSided = false;
  };
  struct Material {
    KXString id;
    KXString effect;
  };
  struct InstanceMaterial {
    KXString symbol;
    KXString target;
  };
  struct Source {
    KXTList<double> values;
    KXString id;
    int stride = -1;
  };
  struct TriangleInput {
    KXString semantic;
    KXString source;
    int set = -1;
    int offset = -1;
  };
  struct Triangles {
    KXString material;
    KXTList<TriangleInput> inputs;
    KXTList<KXInteger> indices;
    /// The corners of each polygon of a polygon list or polygons element,
    /// split into triangles when the element ends.
    KXTList<KXInteger> vcounts;
  };
  struct Geometry {
    KXString id;
    KXString vertices;
    KXTList<Source> sources;
    KXTList<Triangles> triangles;
  };
  struct Node {
    KXString id;
    KXTransform3 matrix;
    KXString parent, nextSibling, firstChild, lastChild;
    KXString instanceGeometry, instanceNode;
    KXTList<InstanceMaterial> instanceMaterials;
    /// Which node element made the record: a later element with the same id
    /// does not change it.
    KXInteger serial = 0;
  };

  /// The largest number of distinct index offsets of a primitive.
  static constexpr int kMaxOffsets = 10;
  /// The deepest nesting of nodes and instanced nodes that is built.
  static constexpr int kMaxDepth = 256;
  /// The most references the finishing pass walks (instances of instances).
  static constexpr KXInteger kMaxPlacements = 1 << 24;

  KXDAEParser();
  ~KXDAEParser() override;

  /// Reads the document into a new scene, which is appended to objects with
  /// every object the reading makes: 0, or 1 with the XML reader's error or
  /// the first error of the assembly (the scene is then deleted).
  [[nodiscard]] int Parse(KXStream& stream, R<KX3DScene>& scene, KXTList<R<KXObject>>& objects);

  // The SAX handlers.
  void _OnStartSAXElement(KXXmlString const& name);
  void _OnSAXAttribute(KXXmlString const& element, KXXmlString const& attribute, KXXmlString const& value);
  void _OnSAXText(KXXmlString const& text);
  void _OnEndSAXElement(KXXmlString const& name);

  // Scene assembly and mesh building.
  int _LoadScene(R<KX3DScene>& scene);
  void _AddCurrentNodeIFN();
  R<KX3DMaterial> _Get3DMaterial(Material const& material);
  R<KX3DObject> _MakeGeometry(KXString const& nodeId, Geometry const& geometry, Triangles const& triangles,
                              Material const& material, R<KX3DMaterial>& converted);
  void _CalculateSphereForCompression(R<KX3DScene>& scene);

  KXTList<R<KXObject>>* held = nullptr;
  KXTDictionary<KXString, Image> images;
  KXTDictionary<KXString, Effect> effects;
  KXTDictionary<KXString, Material> materials;
  KXTDictionary<KXString, Geometry> geometries;
  KXTDictionary<KXString, Node> nodes;
  /// One buffer per image file used as a texture; the streamer fills them.
  KXTDictionary<KXString, R<KXStreamBufferMemory>> textureBuffers;
  /// The converted materials by material id.
  KXTDictionary<KXString, R<KX3DMaterial>> materialCache;
  /// Millimetres per document unit.
  float unitScale = 1000;
  /// The document's up axis: 0 x, 1 y (COLLADA's default), 2 z.
  int upAxis = 1;
  /// The meshes the assembly made.
  KXInteger meshCount = 0;
  /// Errors of the assembly; once one is recorded the rest is ignored.
  KXTList<KXString> errorKeys;

 private:
  void _Hold(KXObject* object) { held->Add(R<KXObject>(object)); }
  void _Fail(int line, char const* key);
  void _Number(double value, bool integer);
  void _Token();
  void _Read(char const* first, char const* last);
  void _TextDone();
  void _BeginChildNode();
  void _EndNode();
  void _SplitPolygons(Triangles& triangles);
  int _MakeGroup(Node const& node, KX3DGroup& ownGroup, KX3DReference& reference, int depth);
  int _MakeSiblings(KXString first, KX3DGroup& group, int depth);
  int _Place(KX3DGroup& group, KXTransform3 const& parent, struct Finish& finish, int replace, int depth);
  KXStreamBufferMemory* _TextureBuffer(Effect const& effect, EffectProperty const& property);

  int _state = 0;
  KXString _visualScene;
  KXString _parentId;
  Image _image;
  Effect _effect;
  Material _material;
  Geometry _geometry;
  Source _source;
  TriangleInput _input;
  Triangles _triangles;
  Node _node;
  KXInteger _nextSerial = 0;
  KXInteger _count = 0;
  /// Whether the open primitive is a polygons element (one polygon per p).
  bool _polygons = false;
  /// The numbers of a colour, transparency or transform.
  KXTList<double> _numbers;
  /// The text of a name-carrying element, joined across callbacks.
  KXString _text;
  /// A number cut by the end of a text callback.
  std::string _pending;
  R<KX3DScene> _scene;
  KXTDictionary<KXString, R<KX3DGroup>> _instanceGroups;
  KXTHashtable<R<KX3DGeometryModel>> _scaledModels;
  /// Node ids being built, to refuse instances of an ancestor.
  KXTHashtable<KXString> _building;
};
