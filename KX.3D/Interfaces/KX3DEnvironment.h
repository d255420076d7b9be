#pragma once
// KX3DEnvironment: the process-wide keeper of the environment cube maps with
// which painters draw reflections: inside and outside maps ordered by
// roughness, a glass map, a diffuse lighting map and the outside sky. The
// maps are built once from built-in resources (with the highlights of fixed
// light sets) into files of the per-user folder "3DMaps_V2", and reused by
// later runs until the executable is newer than the folder's "stamp" file.
//
// Several processes may build at once: the build holds an exclusive lock on
// the folder's "lock" file, writes every file under a temporary name that is
// synced and renamed into place, and writes the stamp last, so that a reader
// never sees half a file and an interrupted build is redone by the next run.

#include "KX3DGeometry.h"
#include "KX3DMaterial.h"
#include "KXString.h"
#include "KXTList.h"
#include "KXTransform3.h"

class KX3DCubeMap;

class KX3DEnvironment {
 public:
  /// The answer of GetReflectionMap.
  struct MapSpec {
    /// The name to give LoadCubeMap; empty when there is no map.
    KXString name;
    /// The rotation the painter applies to lookups in the map.
    KXTransform3 orientation;
    /// 1: linear mip-mapped sampling; 0: nearest.
    KXInteger filtered = 1;
  };

  /// The one instance, made on first use (it reads the map counts of the
  /// built-in ".kxe" resources).
  static KX3DEnvironment& Instance();

  /// The map a material needs: glass for a see-through smooth extrusion-like
  /// geometry, else the inside or outside map of its roughness.
  MapSpec GetReflectionMap(R<KX3DGeometry> const& geometry, R<KX3DMaterial> const& material, int outside) const;
  /// Fills the map from the map file of that name, building the files first
  /// when needed: 0, or 1 with the failing step's error.
  [[nodiscard]] int LoadCubeMap(KXString const& name, KX3DCubeMap& map);
  /// Builds the map files when they are missing or older than the
  /// executable; only the first call of a process does anything: 0, or 1
  /// with the failing step's error.
  [[nodiscard]] int _BuildCubeMaps();
  /// The path of a map file in the per-user map folder.
  static KXString _GetMapPath(KXString const& name);

  /// Lets the next _BuildCubeMaps run again, as in a new process (tests).
  static void _ResetBuildOnce();

  KXString diffuseName = u"Diffuse";
  KXString glassName = u"Glass";
  /// "Inside0", "Inside1", ... and "Outside0", ...: one per map of the
  /// built-in lists, by increasing roughness.
  KXTList<KXString> insideNames;
  KXTList<KXString> outsideNames;

 private:
  KX3DEnvironment();
  [[nodiscard]] int _Build();
};
