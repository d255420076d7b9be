#pragma once
// KX3DGroup: the inner node of the scene graph, an ordered list of child
// slots (KX3DReference), each placing one object under a transform. The
// group owns none of its children; one object may fill several slots of one
// or several groups. Kinds of group produce their content on demand (the
// group loader loads in Fill, trees and light sources build their children)
// and may be stored as XML by the native 3D format.
//
// This file also holds the operations that apply to a whole graph below a
// root: bounding spheres, statistics, deletion, duplication, material
// assignment and the solid flag. A null root makes each of them do nothing.

#include "KX3DObject.h"
#include "KX3DReference.h"
#include "KXChangeLog.h"
#include "KXTDictionary.h"
#include "KXTHashtable.h"
#include "KXTList.h"

class KX3DMaterial;
class KX3Format;
class KXXmlDom;

class KX3DGroup : public KX3DObject {
  KX_DECLARE_TYPE()

 public:
  /// Counts of a graph, from GetStats.
  struct Stats {
    KXInteger groups = 0;               // distinct groups
    KXInteger geometries = 0;           // distinct geometries
    KXInteger occurrences = 0;          // paths to a geometry
    KXInteger vertices = 0;             // over the distinct geometries
    KXInteger triangles = 0;            // separate triangles of the distinct geometries
    KXInteger stripTriangles = 0;       // strip triangles of the distinct geometries
    KXInteger fanTriangles = 0;         // fan triangles of the distinct geometries
    KXInteger triangleOccurrences = 0;  // triangles counted once per path to their geometry
    KXInteger textures = 0;             // distinct textures of the materials met
    KXInteger textureBytes = 0;         // encoded bytes of those textures (each stream once)
    KXInteger textureKilopixels = 0;    // decoded pixels / 1024
  };

  KX3DGroup() = default;
  /// Releases the slots; deletes nothing.
  ~KX3DGroup() override;

  /// Makes the content available; a kind that loads may start loading and
  /// return at once. Drawing walks call it on every group they enter and
  /// draw nothing of a group that answers non-zero. The base answers 0.
  [[nodiscard]] virtual int Fill();
  /// Makes the content available before returning. The base calls Fill.
  [[nodiscard]] virtual int FillSynchro();
  /// Describes the group's own content as an XML element. The base writes
  /// nothing and answers 0.
  [[nodiscard]] virtual int Stream(KXXmlDom& element);
  /// Rebuilds the content from that element while the native 3D format is
  /// read. The base answers 0.
  [[nodiscard]] virtual int Unstream(KX3Format& format, KXXmlDom const& element);
  /// Non-zero when the native 3D format stores the group through Stream and
  /// Unstream instead of through its children. The base answers 0.
  virtual int XMLStreaming();

  /// Recomputes the sphere of this group and of every group below it, each
  /// once: the box's sphere when GetBox knows the box, otherwise the union
  /// of the slots' spheres (negative radii ignored). Geometries and other
  /// objects keep their spheres.
  void ComputeBS();
  /// The same, skipping the groups in visited and adding those it computes.
  void ComputeBS(KXTHashtable<R<KX3DObject>>& visited);

  /// Sets (non-zero) or clears the solid flag of the object and everything
  /// below it.
  static void SetSolid(int solid, R<KX3DObject> const& object);
  /// Gives the material to every geometry below the object (groups loading
  /// their content first); with onlyWhereNone, geometries that have a
  /// material keep it.
  static void ApplyMaterial(R<KX3DMaterial> const& material, R<KX3DObject> const& object, int onlyWhereNone);
  /// Gives every geometry below the object that has no material the material
  /// held by the first argument; when that is null at the first such
  /// geometry, a new material (diffusion 1, the first texture operator's
  /// scales 1) is made, stored there and used for the rest. The caller owns
  /// that material.
  static void ApplyDefaultMaterial(R<KX3DMaterial>& material, R<KX3DObject> const& object);
  /// Every object below that is not a group and whose material is from (the
  /// same object; two nulls count as the same) gets to.
  static void ReplaceMaterial(R<KX3DMaterial> const& from, R<KX3DMaterial> const& to, R<KX3DObject> const& object);
  /// Every object below that is not a group and whose material is a key of
  /// the dictionary gets the key's value, once.
  static void ReplaceMaterial(KXTDictionary<R<KX3DMaterial>, R<KX3DMaterial>> const& replacements,
                              R<KX3DObject> const& object);
  /// Deletes everything below the object and, with deleteObject, the object
  /// itself. A group loader's content is its own and is not walked. A
  /// geometry about to be deleted is announced (KX3DEvents::ModifiedGeometry).
  static void DeleteAll(R<KX3DObject> const& object, int deleteObject);
  /// A deep copy of a graph of groups and geometries: plain groups (kinds
  /// lose their kind and keep their current children), geometries with a
  /// byte copy of their record, one copy per slot; flags, spheres and
  /// materials (shared, not copied) as the source's. Any other object is
  /// not copied: the copy refers to the same object.
  static void Duplicate(R<KX3DObject> const& source, R<KX3DObject>& copy);
  /// The counts of the graph below the object.
  static Stats GetStats(R<KX3DObject> const& object);

  /// The child slots, in order; a slot's index is what occurrence paths record.
  KXTList<KX3DReference> children;
};

/// Adds, for every path from the object to a geometry, 1 to occurrences and
/// the geometry's triangles (separate, strip and fan) to triangles. Sums stop
/// at the largest 32-bit value.
void CountOccurences(R<KX3DObject> const& object, int& occurrences, int& triangles);
/// Adds to the set every distinct object below the object (itself included)
/// and the four texture slots of the material of each (an empty slot adds a
/// null entry), so that shared textures are collected once.
void ListObjects(R<KX3DObject> const& object, KXTHashtable<R<KXObject>>& objects);

/// The undo record of a group: one "Group" element with one "Reference"
/// child per slot, holding the change-log id of the slot's object ("Target",
/// -1 when it has none) and its transform ("pos00" to "pos33").
class KX3DGroup_CL : public KXChangeLogItem {
 public:
  explicit KX3DGroup_CL(KXString const& className) : KXChangeLogItem(className) {}

  /// Writes the group's slots: 0.
  [[nodiscard]] int SaveXML(R<KXObject> const& object, KXXmlDom& element) override;
  /// Rebuilds the group's slots from the record (objects found by their
  /// ids, null when gone; a missing attribute reads as 0) and announces the
  /// group (KX3DEvents::ModifiedAssembly): 0.
  [[nodiscard]] int RollbackXML(KXXmlDom const& element, R<KXObject> const& object) override;
  /// A new empty group: 0.
  [[nodiscard]] int Instanciate(KXObject*& object) override;
};
