// Frames per second of the fixed-pipeline OpenGL painter at 800 x 600: its
// own measurement (GetBenchFPS: 27 textured spheres, frames for one
// second), its quality-0 frame of the scene of the shader painter's
// benchmark, and the quality-1 frame of its software level on that scene.
// The peer, in the same run on the same llvmpipe: plain OpenGL drawing the
// same 27 textured spheres from buffer objects with fixed-function lighting
// into an 800 x 600 pbuffer, read back with glReadPixels each frame.

#include <benchmark/benchmark.h>

#include "KX3DPainterOGL_NS.h"
#include "KXBenchSpheres.h"
#include "KXXmlDom.h"

namespace {

using kxbench::PlainGL;

void FixedPainterQuality0(benchmark::State& state) { kxbench::PainterFrames<KX3DPainterOGL_NS>(state, 0); }
BENCHMARK(FixedPainterQuality0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The software level alone (Draw3D at quality 1, no GL call).
void FixedPainterSoftLevel(benchmark::State& state) { kxbench::PainterFrames<KX3DPainterOGL_NS>(state, 1); }
BENCHMARK(FixedPainterSoftLevel)->Unit(benchmark::kMillisecond)->UseRealTime();

// The painter's own measurement; each iteration lasts about a second.
void FixedPainterBenchFPS(benchmark::State& state) {
  float fps = 0;
  for (auto _ : state) {
    KX3DPainterOGL_NS painter;
    KXXmlDom element;
    if (painter.GetBenchFPS(fps, element)) {
      state.SkipWithError("frame");
      break;
    }
  }
  state.counters["fps"] = fps;
}
BENCHMARK(FixedPainterBenchFPS)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

BENCHMARK(PlainGL)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
