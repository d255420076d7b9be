// The scene shared by the OpenGL painters' benchmarks and their peer: 27
// textured spheres in a 3 x 3 x 3 grid, 32 x 16 facets each, seen at
// 800 x 600, lit by the sun, no shadows. PainterFrames times a painter's
// frames of it (BeginScene, Draw3D, EndScene); PlainGL times plain OpenGL
// drawing the same spheres from buffer objects with fixed-function lighting
// into an 800 x 600 pbuffer, read back with glReadPixels each frame.

#pragma once

#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <memory>
#include <vector>

#include "KX3DGeometry.h"
#include "KX3DGeometryModel.h"
#include "KX3DGroup.h"
#include "KX3DMaterial.h"
#include "KX3DReference.h"
#include "KX3DScene.h"
#include "KX3DTexture.h"
#include "KXContextAGL.h"
#include "KXOGLProcs.h"
#include "KXUIImage.h"

namespace kxbench {

inline constexpr int kWidth = 800, kHeight = 600;
inline constexpr int kSlices = 32, kStacks = 16;
inline constexpr float kRadius = 100, kSpacing = 300;

// One unit sphere: positions (also the normals) and texture coordinates.
struct Sphere {
  std::vector<float> positions, uv;
  std::vector<uint16_t> indices;
  Sphere() {
    for (int j = 0; j <= kStacks; ++j) {
      float const phi = float(M_PI) * float(j) / kStacks;
      for (int i = 0; i <= kSlices; ++i) {
        float const theta = 2 * float(M_PI) * float(i) / kSlices;
        positions.insert(positions.end(),
                         {std::sin(phi) * std::cos(theta), std::sin(phi) * std::sin(theta), std::cos(phi)});
        uv.insert(uv.end(), {float(i) / kSlices, float(j) / kStacks});
      }
    }
    for (int j = 0; j < kStacks; ++j)
      for (int i = 0; i < kSlices; ++i) {
        uint16_t const a = uint16_t(j * (kSlices + 1) + i), b = uint16_t(a + 1), c = uint16_t(a + kSlices + 1),
                       d = uint16_t(c + 1);
        indices.insert(indices.end(), {a, c, b, b, c, d});
      }
  }
};

inline Sphere const& UnitSphere() {
  static Sphere* sphere = new Sphere;
  return *sphere;
}

inline KXPoint3 Centre(int k) {
  return KXPoint3(KXFloat(k % 3 - 1) * kSpacing, KXFloat(k / 3 % 3 - 1) * kSpacing, KXFloat(k / 9 - 1) * kSpacing);
}

// A 64 x 64 checker.
inline void Checker(KXUIImageData& pixels) {
  (void)pixels.Create(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) pixels.At(x, y) = KXUIColor(((x / 8 + y / 8) % 2) ? 0xFFC08040u : 0xFF406080u);
}

inline void Camera(KX3DViewpoint& v) {
  v.Set(KXPoint3(900, -1300, 800), KXPoint3(0, 0, 0));
  v.up = KXVector3(0, 0, 1);
}

// Times the painter's frames of the scene at the given quality.
template <class Painter>
inline void PainterFrames(benchmark::State& state, int quality) {
  KXUIImageData checker;
  Checker(checker);
  KXUIImage image;
  (void)image.SetImageData(checker);
  KX3DMaterial material;
  material.diffusion = 0.6f;
  material.texture = new KX3DTexture(image);
  Sphere const& unit = UnitSphere();
  KX3DScene scene;
  KX3DGroup root;
  std::vector<std::unique_ptr<KX3DGeometry>> spheres;
  for (int k = 0; k < 27; ++k) {
    KX3DGeometryModel model;
    KXPoint3 const c = Centre(k);
    for (size_t i = 0; i < unit.positions.size(); i += 3) {
      KXInteger const v = model.AddVertex(c.x + kRadius * unit.positions[i], c.y + kRadius * unit.positions[i + 1],
                                          c.z + kRadius * unit.positions[i + 2]);
      model.vertices[v].normal = KXDVector3(unit.positions[i], unit.positions[i + 1], unit.positions[i + 2]);
    }
    for (uint16_t index : unit.indices) model.indices.Add(index);
    model.triangleCount = KXInteger(unit.indices.size() / 3);
    spheres.push_back(std::make_unique<KX3DGeometry>());
    if (spheres.back()->Set(model)) state.SkipWithError("sphere");
    spheres.back()->material = &material;
    root.children.Add(KX3DReference(R<KX3DObject>(spheres.back().get())));
  }
  root.sphere = KXSphere(kSpacing * 1.8f + kRadius, KXPoint3(0, 0, 0));
  scene.SetObject(R<KX3DObject>(&root));
  Camera(scene.viewpoint);

  KXUIImageData frame;
  (void)frame.Create(kWidth, kHeight);
  Painter painter;
  if (painter.Init(R<KXUIImageData>(&frame))) state.SkipWithError("init");
  (void)painter.SetViewport(KX3DViewport::Whole(kWidth, kHeight));
  painter.SetShadow(KX3DPainter::ShadowOff);
  painter.SetSunLight(KXVector3(0.3f, 0.2f, -1));
  painter.SetBackground(KXUIColor(0xFFFFFFFFu));
  for (auto _ : state) {
    if (painter.BeginScene() || painter.Draw3D(quality, R<KX3DScene>(&scene), {}, 0, R<KXObject>()) ||
        painter.EndScene(KX3DPainter::EffectNone, {}, scene.viewpoint)) {
      state.SkipWithError("frame");
      break;
    }
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  painter.FlushCache();
  scene.SetObject(R<KX3DObject>());
  delete material.texture.Get();
}

// The peer.
inline void PlainGL(benchmark::State& state) {
  KXUIImageData frame;
  (void)frame.Create(kWidth, kHeight);
  KXContextAGL context(0);
  if (context.Init(R<KXUIImageData>(&frame))) state.SkipWithError("context");
  KXOGLProcs const& gl = KXOGL();
  Sphere const& unit = UnitSphere();
  // One interleaved buffer per sphere (position, normal, uv) and one index buffer.
  std::vector<GLuint> buffers(27);
  gl.glGenBuffersARB(27, buffers.data());
  for (int k = 0; k < 27; ++k) {
    KXPoint3 const c = Centre(k);
    std::vector<float> records;
    for (size_t i = 0, t = 0; i < unit.positions.size(); i += 3, t += 2) {
      records.insert(records.end(), {c.x + kRadius * unit.positions[i], c.y + kRadius * unit.positions[i + 1],
                                     c.z + kRadius * unit.positions[i + 2], unit.positions[i], unit.positions[i + 1],
                                     unit.positions[i + 2], unit.uv[t], unit.uv[t + 1]});
    }
    gl.glBindBufferARB(GL_ARRAY_BUFFER_ARB, buffers[size_t(k)]);
    gl.glBufferDataARB(GL_ARRAY_BUFFER_ARB, GLsizeiptrARB(records.size() * 4), records.data(), GL_STATIC_DRAW_ARB);
  }
  GLuint elements = 0;
  gl.glGenBuffersARB(1, &elements);
  gl.glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, elements);
  gl.glBufferDataARB(GL_ELEMENT_ARRAY_BUFFER_ARB, GLsizeiptrARB(unit.indices.size() * 2), unit.indices.data(),
                     GL_STATIC_DRAW_ARB);
  KXUIImageData checker;
  Checker(checker);
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 64, 64, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, checker.GetPixels());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);

  KX3DViewpoint v;
  Camera(v);
  KXTransform3 view, projection;
  (void)v.GetTransfo(view, 0);
  (void)v.GetProjection(KX3DViewport::Whole(kWidth, kHeight), 1000, 3000, projection);
  glViewport(0, 0, kWidth, kHeight);
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixf(projection.m);
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(view.m);
  float const light[4] = {-0.3f, -0.2f, 1, 0};
  glLightfv(GL_LIGHT0, GL_POSITION, light);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_CULL_FACE);
  glClearColor(1, 1, 1, 1);
  std::vector<uint32_t> pixels(size_t(kWidth) * kHeight);
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    for (GLuint buffer : buffers) {
      gl.glBindBufferARB(GL_ARRAY_BUFFER_ARB, buffer);
      glVertexPointer(3, GL_FLOAT, 32, nullptr);
      glNormalPointer(GL_FLOAT, 32, reinterpret_cast<void const*>(uintptr_t(12)));
      glTexCoordPointer(2, GL_FLOAT, 32, reinterpret_cast<void const*>(uintptr_t(24)));
      glDrawElements(GL_TRIANGLES, GLsizei(unit.indices.size()), GL_UNSIGNED_SHORT, nullptr);
    }
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glReadPixels(0, 0, kWidth, kHeight, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  gl.glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
  gl.glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
  gl.glDeleteBuffersARB(27, buffers.data());
  gl.glDeleteBuffersARB(1, &elements);
  glDeleteTextures(1, &texture);
}

}  // namespace kxbench
