// The software painter at 1280 x 720 on a wavy mesh of about 10^5
// triangles: the fast frame (one pass, lit per vertex) and the quality-2
// frame with sun shadows (four samples, each a colour pass, a sun depth
// pass and the per-pixel lighting). The peer, in the same run: Mesa's
// llvmpipe drawing the same triangles with plain fixed-function GL (one
// light, depth test) into a pbuffer of a surfaceless EGL display, single
// threaded (LP_NUM_THREADS=1), read back with glReadPixels so that both ends
// hold the frame in memory.

#include <benchmark/benchmark.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "KX3DGeometry.h"
#include "KX3DGeometryModel.h"
#include "KX3DGroup.h"
#include "KX3DMaterial.h"
#include "KX3DPainterSoft.h"
#include "KX3DScene.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;
constexpr int kGrid = 224;  // 2 x 224 x 224 = 100,352 triangles

// llvmpipe reads its thread count when the driver loads.
int const kSingleThread = setenv("LP_NUM_THREADS", "1", 1);

// The triangles, three corners and one face normal each.
struct Mesh {
  std::vector<float> positions;  // x y z per corner
  std::vector<float> normals;    // per corner
};

Mesh const& Triangles() {
  static Mesh* mesh = [] {
    auto* m = new Mesh;
    auto height = [](int i, int j) { return 300.0f * std::sin(i * 0.11f) * std::cos(j * 0.07f); };
    float const step = 10000.0f / kGrid;
    auto corner = [&](int i, int j) { return std::array<float, 3>{i * step - 5000, j * step - 5000, height(i, j)}; };
    auto add = [&](std::array<float, 3> const& a, std::array<float, 3> const& b, std::array<float, 3> const& c) {
      float const ux = b[0] - a[0], uy = b[1] - a[1], uz = b[2] - a[2];
      float const vx = c[0] - a[0], vy = c[1] - a[1], vz = c[2] - a[2];
      float nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
      float const n = std::sqrt(nx * nx + ny * ny + nz * nz);
      for (auto const* p : {&a, &b, &c}) {
        m->positions.insert(m->positions.end(), p->begin(), p->end());
        m->normals.insert(m->normals.end(), {nx / n, ny / n, nz / n});
      }
    };
    for (int i = 0; i < kGrid; ++i)
      for (int j = 0; j < kGrid; ++j) {
        add(corner(i, j), corner(i + 1, j), corner(i + 1, j + 1));
        add(corner(i, j), corner(i + 1, j + 1), corner(i, j + 1));
      }
    return m;
  }();
  return *mesh;
}

KX3DViewpoint View() {
  KX3DViewpoint v;
  v.Set(KXPoint3(-7000, -7000, 5000), KXPoint3(0, 0, 0));
  v.up = KXVector3(0, 0, 1);
  return v;
}

// The mesh as a scene of one geometry under a root group.
struct Scene {
  KX3DScene scene;
  KX3DGroup root;
  KX3DGeometry geometry;
  KX3DMaterial material;
  Scene() {
    Mesh const& mesh = Triangles();
    KX3DGeometryModel model;
    size_t const corners = mesh.positions.size() / 3;
    for (size_t i = 0; i < corners; ++i) {
      KXInteger const v = model.AddVertex(mesh.positions[3 * i], mesh.positions[3 * i + 1], mesh.positions[3 * i + 2]);
      model.vertices[v].normal = KXDVector3(mesh.normals[3 * i], mesh.normals[3 * i + 1], mesh.normals[3 * i + 2]);
      model.indices.Add(v);
    }
    model.triangleCount = KXInteger(corners / 3);
    if (geometry.Set(model)) std::abort();
    material.diffusion = 0.6f;
    material.hue = 30;
    material.saturation = 0.5f;
    geometry.material = &material;
    geometry.flags &= ~KXUInteger(KX3DObject::Solid);
    root.children.Add(KX3DReference(R<KX3DObject>(&geometry)));
    root.sphere = KXSphere(7500, KXPoint3(0, 0, 0));
    scene.SetObject(R<KX3DObject>(&root));
    scene.viewpoint = View();
  }
  ~Scene() { scene.SetObject(R<KX3DObject>()); }
};

void SoftFrame(benchmark::State& state, int quality) {
  Scene s;
  KX3DPainterSoft painter;
  if (painter.SetSurface(KXVector2(kWidth, kHeight))) std::abort();
  (void)painter.SetViewport(KX3DViewport::Whole(kWidth, kHeight));
  painter.SetBackground(KXUIColor(0xFFFFFFFFu));
  painter.SetShadow(KX3DPainter::ShadowOn);
  painter.SetSunLight(KXVector3(0.4f, 0.3f, -1));
  for (auto _ : state) {
    if (painter.Draw3D(quality, R<KX3DScene>(&s.scene), {}, 0, R<KXObject>())) std::abort();
    benchmark::DoNotOptimize(painter.GetFrameBuffer().GetPixels()[kWidth * kHeight / 2]);
  }
  state.counters["triangles"] = double(Triangles().positions.size() / 9);
}

void BM_SoftFastFrame(benchmark::State& state) { SoftFrame(state, 0); }
void BM_SoftQuality2Shadows(benchmark::State& state) { SoftFrame(state, 2); }

// ---- The peer.

struct GLContext {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
  EGLSurface surface = EGL_NO_SURFACE;
  bool Make() {
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) return false;
    display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) return false;
    EGLint const attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                 EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                 EGL_DEPTH_SIZE, 24, EGL_NONE};
    EGLConfig config;
    EGLint count = 0;
    if (!eglChooseConfig(display, attributes, &config, 1, &count) || count < 1) return false;
    EGLint const size[] = {EGL_WIDTH, kWidth, EGL_HEIGHT, kHeight, EGL_NONE};
    surface = eglCreatePbufferSurface(display, config, size);
    if (!eglBindAPI(EGL_OPENGL_API)) return false;
    context = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
    return surface != EGL_NO_SURFACE && context != EGL_NO_CONTEXT &&
           eglMakeCurrent(display, surface, surface, context);
  }
  ~GLContext() {
    if (display == EGL_NO_DISPLAY) return;
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context != EGL_NO_CONTEXT) eglDestroyContext(display, context);
    if (surface != EGL_NO_SURFACE) eglDestroySurface(display, surface);
    eglTerminate(display);
  }
};

void BM_LlvmpipeFixedFunction(benchmark::State& state) {
  (void)kSingleThread;
  GLContext gl;
  if (!gl.Make()) {
    state.SkipWithError("no surfaceless EGL display with OpenGL (packages libegl-mesa0, libgl1-mesa-dri)");
    return;
  }
  Mesh const& mesh = Triangles();
  KX3DViewpoint const v = View();
  KXTransform3 view;
  if (v.GetTransfo(view, 0)) std::abort();
  float const zNear = 100, zFar = 30000;
  float const t = zNear * std::tan(v.fov / 2), r = t * kWidth / kHeight;
  std::vector<uint32_t> pixels(size_t(kWidth) * kHeight);
  glViewport(0, 0, kWidth, kHeight);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(-r, r, -t, t, zNear, zFar);
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(view.m);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  GLfloat const sun[4] = {-0.4f, -0.3f, 1, 0};
  glLightfv(GL_LIGHT0, GL_POSITION, sun);
  glEnable(GL_COLOR_MATERIAL);
  glColor3f(0.8f, 0.6f, 0.4f);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, mesh.positions.data());
  glNormalPointer(GL_FLOAT, 0, mesh.normals.data());
  GLsizei const corners = GLsizei(mesh.positions.size() / 3);
  for (auto _ : state) {
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDrawArrays(GL_TRIANGLES, 0, corners);
    glReadPixels(0, 0, kWidth, kHeight, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    benchmark::DoNotOptimize(pixels[pixels.size() / 2]);
  }
  state.counters["triangles"] = double(corners / 3);
}

}  // namespace

BENCHMARK(BM_SoftFastFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoftQuality2Shadows)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_LlvmpipeFixedFunction)->Unit(benchmark::kMillisecond);
