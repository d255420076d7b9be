// Off-screen OpenGL on EGL: a compatibility-profile context on a pbuffer,
// cleared and read back; made current on another thread once released; a
// pbuffer size outside the display's limits refused.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "KXPlatError.h"
#include "KXPlatBitmap.h"
#include "KXPlatGL.h"
#include "KXPlatView.h"

namespace {

// RGBA bytes of every pixel after a clear to the given colour.
std::vector<uint8_t> ClearAndRead(int w, int h, float r, float g, float b, float a) {
  glViewport(0, 0, w, h);
  glClearColor(r, g, b, a);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glFinish();
  std::vector<uint8_t> pixels(size_t(w) * h * 4, 0xCD);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

bool AllPixels(std::vector<uint8_t> const& pixels, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  for (size_t i = 0; i < pixels.size(); i += 4) {
    if (pixels[i] != r || pixels[i + 1] != g || pixels[i + 2] != b || pixels[i + 3] != a) return false;
  }
  return true;
}

}  // namespace

TEST(KXPlatGL, OffscreenClearReadsBackOnAnyThread) {
  KXPlatGLContext* context = nullptr;
  ASSERT_EQ(KXPlatGL::CreateOffscreen(128, 128, context), 0)
      << KXPlatError::Last().text << " (needs the Debian packages libegl-mesa0 and libgl1-mesa-dri)";
  EXPECT_EQ(KXPlatGL::Width(context), 128);
  EXPECT_EQ(KXPlatGL::Height(context), 128);
  ASSERT_EQ(KXPlatGL::MakeCurrent(context), 0) << KXPlatError::Last().text;

  std::string version = reinterpret_cast<char const*>(glGetString(GL_VERSION));
  EXPECT_NE(version.find("Compatibility Profile"), std::string::npos) << version;
  EXPECT_NE(KXPlatGL::GetProc("glProgramStringARB"), nullptr);

  EXPECT_TRUE(AllPixels(ClearAndRead(128, 128, 0, 0.5f, 1, 1), 0, 128, 255, 255));
  KXPlatGL::Swap(context);

  // Held by this thread: another thread cannot take it.
  int otherWhileHeld = -1;
  std::thread([&] { otherWhileHeld = KXPlatGL::MakeCurrent(context); }).join();
  EXPECT_EQ(otherWhileHeld, 1);

  // Released here, it is taken and drawn on another thread.
  KXPlatGL::ClearCurrent();
  bool otherDrew = false;
  std::thread([&] {
    if (KXPlatGL::MakeCurrent(context) != 0) return;
    otherDrew = AllPixels(ClearAndRead(128, 128, 1, 0, 0, 1), 255, 0, 0, 255);
    KXPlatGL::ClearCurrent();
  }).join();
  EXPECT_TRUE(otherDrew);
  KXPlatGL::Destroy(context);
}

TEST(KXPlatGL, RefusesSizesOutsideThePbufferLimits) {
  struct Case {
    int w, h;
  } const cases[] = {{0, 16}, {16, -1}, {1 << 20, 16}, {16, 1 << 20}};
  for (Case const& c : cases) {
    KXPlatGLContext* context = reinterpret_cast<KXPlatGLContext*>(const_cast<Case*>(&c));
    EXPECT_EQ(KXPlatGL::CreateOffscreen(c.w, c.h, context), 1) << c.w << "x" << c.h;
    EXPECT_EQ(context, nullptr);
    EXPECT_NE(KXPlatError::Last().text.find("eglCreatePbufferSurface"), std::string::npos)
        << KXPlatError::Last().text;
  }
  EXPECT_EQ(KXPlatGL::MakeCurrent(nullptr), 1);
}

// A headless 3D view: each swapped frame becomes the view's picture, top row
// first; a resize gives the next frames the view's new size.
TEST(KXPlatGL, ViewFramesBecomeTheViewsPicture) {
  KXPlatView* view = nullptr;
  ASSERT_EQ(KXPlatView::Create(nullptr, KXPlatView::Kind::Native3D, nullptr, view), 0);
  std::unique_ptr<KXPlatView> owner(view);
  view->SetFrame(0, 0, 8, 6);
  KXPlatGLContext* context = nullptr;
  ASSERT_EQ(KXPlatGL::CreateForView(view, 0, context), 0) << KXPlatError::Last().text;
  ASSERT_EQ(KXPlatGL::MakeCurrent(context), 0) << KXPlatError::Last().text;
  glViewport(0, 0, 8, 6);
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, 8, 2);  // GL rows 0 and 1: the bottom of the picture
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  KXPlatGL::Swap(context);
  KXPlatBitmap* picture = view->GetLastBitmap();
  ASSERT_NE(picture, nullptr);
  ASSERT_EQ(picture->Width(), 8);
  ASSERT_EQ(picture->Height(), 6);
  for (int y = 0; y < 6; ++y) {
    uint32_t const* row = reinterpret_cast<uint32_t const*>(reinterpret_cast<unsigned char*>(picture->Data()) +
                                                            size_t(y) * picture->Stride());
    EXPECT_EQ(row[0], y < 4 ? 0xFF0000FFu : 0xFFFF0000u) << "row " << y;
    EXPECT_EQ(row[7], row[0]);
  }

  view->SetFrame(0, 0, 3, 2);
  ASSERT_EQ(KXPlatGL::Resized(context), 0) << KXPlatError::Last().text;
  EXPECT_EQ(KXPlatGL::Width(context), 3);
  glViewport(0, 0, 3, 2);
  glClearColor(0, 1, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  KXPlatGL::Swap(context);
  ASSERT_EQ(view->GetLastBitmap()->Width(), 3);
  EXPECT_EQ(view->GetLastBitmap()->Data()[2], 0xFF00FF00u);
  EXPECT_EQ(view->GetRenderCount(), 2);
  KXPlatGL::Destroy(context);

  KXPlatGLContext* none = nullptr;
  EXPECT_EQ(KXPlatGL::CreateForView(nullptr, 0, none), 1);
}
