#pragma once
// A small text format of 3D documents for the tests and kxprobe (never the
// program), read and written by the streamer "KX3DDocStreamerKXTEST" of the
// extension ".kxtest". UTF-8 lines; blank lines and lines starting with "#"
// are skipped:
//   box X0 Y0 Z0 X1 Y1 Z1   a geometry holding the mesh of that box
//   loader URL              a group loader of that URL
// both added to the scene's root group in file order. Any other line fails
// the load with "Load.BadLine" (the line number). Save writes the same
// lines back, the box numbers to four decimals (meshes store positions
// quantised).

#include <functional>

#include "KX3DDocStreamer.h"

namespace KXTest {

/// Registers the streamer (once; later calls do nothing).
void Register3DTestStreamer();

/// What the tests watch of the streamer.
struct TestStreamerHooks {
  /// Loads run so far.
  int loads = 0;
  /// Saves fail with "Save.Refused" while set.
  bool failSave = false;
  /// Called at the start of each load with the document's key.
  std::function<void(KXString const&)> onLoad;
};
TestStreamerHooks& GetTestStreamerHooks();

}  // namespace KXTest
