// Frames per second of the OpenGL shader painter at 800 x 600 on the
// benchmark scene (27 textured spheres in a 3 x 3 x 3 grid, 32 x 16 facets
// each, lit by the sun, no shadows, built here until the painter benchmark's
// own scene exists), each frame BeginScene, Draw3D, EndScene (4x
// multisampled target, resolve, read back into the image). The peer, in the
// same run on the same llvmpipe: plain OpenGL drawing the same 27 textured
// spheres from buffer objects with fixed-function lighting into an 800 x 600
// pbuffer, read back with glReadPixels each frame.

#include <benchmark/benchmark.h>

#include "KX3DPainterOGL.h"
#include "KXBenchSpheres.h"

namespace {

using kxbench::PlainGL;

void ShaderPainter(benchmark::State& state) { kxbench::PainterFrames<KX3DPainterOGL>(state, 0); }
BENCHMARK(ShaderPainter)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(PlainGL)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
