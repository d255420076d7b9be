#pragma once
// KX3DTree: a procedural tree. Branches are tapered tubes along curves; each
// carries side branches and a continuation, level by level, and the branches
// of the last level carry leaves (textured quads). Every random choice comes
// from the process generator reseeded per branch from randomSeed, so equal
// parameters give equal trees. Child 0 holds the branches, children 1 to 11
// the leaves (eleven leaf materials of slightly different colours). Trees are
// stored in the native 3D format as a "Tree" element.

#include "KX3DGeometryModel.h"
#include "KX3DGroup.h"
#include "KX3DMaterial.h"
#include "KXDPoint3.h"
#include "KXDVector3.h"

class KX3DCurve;

class KX3DTree : public KX3DGroup {
  KX_DECLARE_TYPE()

 public:
  /// Caps on the parameters: levels, side branches per branch, and branches
  /// of the whole tree.
  static constexpr KXInteger kMaxLevels = 8;
  static constexpr KXInteger kMaxChildren = 16;
  static constexpr int64_t kMaxBranches = 100000;
  static constexpr int kLeafGeometries = 11;

  struct Spec {
    KXInteger randomSeed = 0;
    KXDouble length = 2500;
    KXInteger childCount = 6;
    KXInteger levelcount = 4;
    KXDouble childAngle = 0.9424778819084167;  // 54 degrees
    KXDouble random = 0.30000001192092896;
    KXDouble leafSize = 200;
    KXDouble leafDensity = 1;
    KXDouble branchWidth = 0.025;
    KXDouble childReduction = 0.5;
    KXDouble mainChildReduction = 0.75;
    KXDouble childUpwardBias = 0.25;
    KXDouble endUpwardBias = 0.5;
    KXDouble growth = 1;

    /// The number of branches the levels and side branches make (each
    /// branch but the last level's has childCount + 1 children); saturates.
    int64_t GetBranchCount() const;
    /// Whether these parameters stay within the caps.
    bool IsWithinCaps() const;
  };

  KX3DTree() = default;
  /// Deletes the twelve geometries and their materials.
  ~KX3DTree() override;

  /// Makes a new tree in object when it is null (its seed taken from the
  /// tick count), gives it the parameters and rebuilds it when it is filled: 0, or
  /// Build's failure.
  [[nodiscard]] static int CreateGeometry(Spec const& spec, R<KX3DObject>& object);
  Spec const& GetSpecs() const { return specs; }

  /// Makes the children and their materials, then builds: 0, or Build's
  /// failure. A tree with children answers 0 at once.
  [[nodiscard]] int Fill() override;
  /// Regenerates the twelve geometries from the parameters: 0, or 1 with
  /// "Build.TooLarge" for parameters beyond the caps.
  [[nodiscard]] int Build();
  /// (-length, -length, 0)-(length, length, 2 length): 0.
  int GetBox(KXBox& box) override;
  /// "Tree" with the eleven stored parameters: 0.
  [[nodiscard]] int Stream(KXXmlDom& element) override;
  /// Reads the eleven parameters (a missing one is 0): 0, or 1 with
  /// "Unstream.TooLarge" for parameters beyond the caps (the tree keeps its
  /// own).
  [[nodiscard]] int Unstream(KX3Format& format, KXXmlDom const& element) override;
  int XMLStreaming() override;

  Spec specs;

 private:
  /// The materials Fill made, owned here so that they go with the tree even
  /// when a graph deletion took the geometries first.
  KXTList<R<KX3DMaterial>> _materials;

  void _CreateBranches(KX3DGeometryModel& branches, KX3DGeometryModel* leaves, Spec const& spec,
                       KXDPoint3 const& start, KXDVector3 const& direction, KXInteger level, int64_t index);
  static void _CreateBranch(KX3DGeometryModel& model, KX3DCurve const& curve, KXDouble r0, KXDouble r1);
};
