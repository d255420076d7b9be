// OpenGL textures, render buffers and render targets on Mesa: uploads read
// back word for word, a multisampled target resolved into the window, the
// target stack, completeness failures and the size limits; the GPU
// statistics even once everything is gone.


#include <GL/gl.h>
#include <GL/glext.h>

#include "KXOGLProcs.h"
#include <gtest/gtest.h>

#include <vector>

#include "KX3DCubeMap.h"
#include "KXContextAGL.h"
#include "KXGPUStat.h"
#include "KXRenderBufferOGL.h"
#include "KXRenderTargetOGL.h"
#include "KXTestErrors.h"
#include "KXTextureOGL.h"
#include "KXUIImageData.h"

namespace {

// An off-screen context of 16 x 16 pixels, current for the test.
class KXOGLResource : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(_window.Create(16, 16), 0);
    ASSERT_EQ(_context.Init(R<KXUIImageData>(&_window)), 0)
        << KXTest::ErrorKeys() << " (needs the Debian packages libegl-mesa0 and libgl1-mesa-dri)";
    glViewport(0, 0, 16, 16);
  }
  void TearDown() override { KXRenderTargetOGL::_currentRT = nullptr; }

  static GLint Binding(GLenum which) {
    GLint value = -1;
    glGetIntegerv(which, &value);
    return value;
  }
  // The window's pixel at GL (x, y) as 0xAARRGGBB.
  static uint32_t WindowPixel(int x, int y) {
    uint32_t word = 0;
    KXOGL().glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glReadPixels(x, y, 1, 1, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &word);
    return word;
  }

  KXUIImageData _window;
  KXContextAGL _context{0};
};

}  // namespace

TEST_F(KXOGLResource, TexturesUploadTheImageWords) {
  KXUIImageData image;
  ASSERT_EQ(image.Create(4, 2), 0);
  uint32_t const words[8] = {0xFF102030, 0x80405060, 0x00000000, 0xFFFFFFFF,
                             0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0x7F010203};
  for (int i = 0; i < 8; ++i) image.GetPixels()[i].value = words[i];

  KXTexture2DOGL texture;
  ASSERT_EQ(texture.Create(4, 2, KXTexture2DOGL::RGBA, KXTextureOGL::Static, false), 0) << KXTest::ErrorKeys();
  ASSERT_EQ(texture.BindBegin(0), 0);
  ASSERT_EQ(texture.Fill(image), 0);
  uint32_t back[8] = {};
  glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, back);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(back[i], words[i]) << "pixel " << i;
  EXPECT_EQ(texture.BindEnd(0), 0);

  KXTexture2DOGL mipmapped;
  ASSERT_EQ(mipmapped.Create(4, 2, KXTexture2DOGL::RGBA, KXTextureOGL::Static, true), 0);
  EXPECT_EQ(mipmapped.GetByteSize(), 4u * 2 * 4);  // the chain stops before the 1-pixel side
  ASSERT_EQ(mipmapped.BindBegin(1), 0);
  ASSERT_EQ(mipmapped.Fill(image), 0);
  GLint levelWidth = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &levelWidth);
  EXPECT_EQ(levelWidth, 2) << "the mip-map chain was built";
  EXPECT_EQ(mipmapped.BindEnd(1), 0);

  KXTexture2DOGL rgb;
  ASSERT_EQ(rgb.Create(4, 2, KXTexture2DOGL::RGB, KXTextureOGL::Static, false), 0);
  EXPECT_FAILS_WITH(rgb.Fill(image), "KXTexture2DOGL.Fill.Format.NotSupported");
  EXPECT_FAILS_WITH(rgb.Create(4, 2, KXTexture2DOGL::RGB, KXTextureOGL::Static, false),
                    "KXTexture2DOGL.Create.AlreadyCreated");
  KXTexture2DOGL none;
  EXPECT_FAILS_WITH(none.Fill(image), "KXTexture2DOGL.Fill.NotCreated");
  EXPECT_FAILS_WITH(none.BindBegin(0), "KXTexture2DOGL.BindBegin.NotCreated");
  GLint max = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max);
  EXPECT_FAILS_WITH(none.Create(unsigned(max) + 1, 4, KXTexture2DOGL::RGBA, KXTextureOGL::Static, false),
                    "KXTexture2DOGL.Create.TooLarge");

  // Swap exchanges the textures and keeps the statistics even.
  uint64_t const bytes = KXGPUStat::Instance().TextureTotalSize();
  unsigned int const name = texture.GetName();
  EXPECT_EQ(texture.Swap(none), 0);
  EXPECT_FALSE(texture.IsCreated());
  EXPECT_EQ(none.GetName(), name);
  EXPECT_EQ(none.GetWidth(), 4u);
  EXPECT_EQ(KXGPUStat::Instance().TextureTotalSize(), bytes);
  EXPECT_TRUE(glIsTexture(name));
  EXPECT_EQ(none.DestroyIFN(), 0);
  EXPECT_FALSE(glIsTexture(name));

  KX3DCubeMap cube;
  for (KXUIImageData& face : cube.faces) {
    ASSERT_EQ(face.Create(64, 64), 0);
    (void)face.Fill(KXUIColor(0xFF336699));
  }
  KXTextureCubeOGL cubeTexture;
  ASSERT_EQ(cubeTexture.Create(64, true), 0);
  EXPECT_EQ(cubeTexture.GetByteSize(), 6u * (4096 + 1024 + 256 + 64 + 16 + 4) * 4);
  ASSERT_EQ(cubeTexture.BindBegin(0), 0);
  ASSERT_EQ(cubeTexture.Fill(cube), 0);
  uint32_t texel = 0;
  std::vector<uint32_t> face(64 * 64);
  glGetTexImage(GL_TEXTURE_CUBE_MAP_NEGATIVE_Z_ARB, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, face.data());
  texel = face[64 * 64 - 1];
  EXPECT_EQ(texel, 0xFF336699u);
  EXPECT_EQ(cubeTexture.BindEnd(0), 0);
}

TEST_F(KXOGLResource, MultisampledTargetResolvesIntoTheWindow) {
  GLint maxSamples = 0;
  glGetIntegerv(GL_MAX_SAMPLES_EXT, &maxSamples);
  ASSERT_GE(maxSamples, 4);
  KXRenderBufferOGL color, depth;
  ASSERT_EQ(color.Create(16, 16, KXRenderBufferOGL::RGBA, 4), 0) << KXTest::ErrorKeys();
  ASSERT_EQ(depth.Create(16, 16, KXRenderBufferOGL::Depth24Stencil8, 4), 0) << KXTest::ErrorKeys();
  EXPECT_EQ(color.GetByteSize(), 16u * 16 * 4 * 4);
  KXRenderTargetOGL target;
  ASSERT_EQ(target.Create(16, 16, &color, &depth), 0) << KXTest::ErrorKeys();
  EXPECT_EQ(Binding(GL_FRAMEBUFFER_BINDING_EXT), 0) << "the window stays current after a create";

  KXOGL().glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, target.GetFramebuffer());
  GLint stencil = 0;
  KXOGL().glGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT,
                                           GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT, &stencil);
  EXPECT_EQ(GLuint(stencil), depth.GetName()) << "a depth and stencil buffer is attached as both";
  KXOGL().glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);

  ASSERT_EQ(target.DrawBegin(), 0);
  glClearColor(1.0f, 0.5f, 0.25f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  ASSERT_EQ(target.DrawEnd(), 0);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  ASSERT_EQ(target.BlitToCurrent(KXRenderTargetOGL::Colour, KXRenderTargetOGL::Nearest), 0);
  EXPECT_EQ(WindowPixel(0, 0), 0xFFFF8040u);
  EXPECT_EQ(WindowPixel(15, 15), 0xFFFF8040u);

  // Any other blit type copies nothing but still unbinds both framebuffers.
  glClear(GL_COLOR_BUFFER_BIT);
  KXOGL().glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, target.GetFramebuffer());
  ASSERT_EQ(target.BlitToCurrent(static_cast<KXRenderTargetOGL::BlitType>(2), KXRenderTargetOGL::Linear), 0);
  EXPECT_EQ(Binding(GL_DRAW_FRAMEBUFFER_BINDING_EXT), 0);
  EXPECT_EQ(Binding(GL_READ_FRAMEBUFFER_BINDING_EXT), 0);
  EXPECT_EQ(WindowPixel(3, 3), 0u);
}

TEST_F(KXOGLResource, TargetsNestLikeAStack) {
  KXTexture2DOGL colorA, colorB;
  ASSERT_EQ(colorA.Create(8, 4, KXTexture2DOGL::RGBA, KXTextureOGL::RenderTarget, false), 0);
  ASSERT_EQ(colorB.Create(2, 2, KXTexture2DOGL::RGBA, KXTextureOGL::RenderTarget, false), 0);
  KXRenderTargetOGL a, b;
  ASSERT_EQ(a.Create(8, 4, &colorA, static_cast<KXTexture*>(nullptr)), 0) << KXTest::ErrorKeys();
  ASSERT_EQ(b.Create(2, 2, &colorB, static_cast<KXTexture*>(nullptr)), 0) << KXTest::ErrorKeys();
  ASSERT_EQ(a.DrawBegin(), 0);
  ASSERT_EQ(b.DrawBegin(), 0);
  EXPECT_EQ(KXRenderTargetOGL::_currentRT, &b);
  ASSERT_EQ(b.DrawEnd(), 0);
  EXPECT_EQ(KXRenderTargetOGL::_currentRT, &a);
  EXPECT_EQ(GLuint(Binding(GL_FRAMEBUFFER_BINDING_EXT)), a.GetFramebuffer());
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 8);
  EXPECT_EQ(viewport[3], 4);
  ASSERT_EQ(a.DrawEnd(), 0);
  EXPECT_EQ(KXRenderTargetOGL::_currentRT, nullptr);
  EXPECT_EQ(Binding(GL_FRAMEBUFFER_BINDING_EXT), 0);

  EXPECT_FAILS_WITH(a.Create(8, 4, &colorA, static_cast<KXTexture*>(nullptr)),
                    "KXRenderTargetOGL.Create.AlreadyCreated");
  unsigned int const old = a.GetFramebuffer();
  EXPECT_EQ(a.DestroyIFN(), 0);
  EXPECT_FALSE(KXOGL().glIsFramebufferEXT(old));
  EXPECT_EQ(a.Create(8, 4, &colorA, static_cast<KXTexture*>(nullptr)), 0) << KXTest::ErrorKeys();

  KXRenderTargetOGL unmade;
  EXPECT_FAILS_WITH(unmade.DrawBegin(), "KXRenderTargetOGL.DrawBegin.NotCreated");
  EXPECT_FAILS_WITH(unmade.BlitToCurrent(KXRenderTargetOGL::Colour, KXRenderTargetOGL::Nearest),
                    "KXRenderTargetOGL.BlitToCurrent.NotCreated");
}

TEST_F(KXOGLResource, IncompleteTargetsAndLimits) {
  int64_t const targets = KXGPUStat::Instance().RenderTargetCount();
  KXTexture2DOGL empty;  // a name without storage: an incomplete attachment
  ASSERT_EQ(empty.Create(8, 8, KXTexture2DOGL::RGBA, KXTextureOGL::Static, false), 0);
  struct Case {
    KXTexture* color;
  } const cases[] = {{nullptr}, {&empty}};
  for (Case const& c : cases) {
    KXRenderTargetOGL target;
    EXPECT_FAILS_WITH(target.Create(8, 8, c.color, static_cast<KXTexture*>(nullptr)),
                      "KXRenderTargetOGL.Create.Failed");
    EXPECT_FALSE(target.IsCreated());
    EXPECT_EQ(Binding(GL_FRAMEBUFFER_BINDING_EXT), 0);
  }
  EXPECT_EQ(KXGPUStat::Instance().RenderTargetCount(), targets);

  GLint dims[2] = {};
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
  KXRenderTargetOGL huge;
  EXPECT_FAILS_WITH(huge.Create(unsigned(dims[0]) + 1, 8, &empty, static_cast<KXTexture*>(nullptr)),
                    "KXRenderTargetOGL.Create.TooLarge");
  KXRenderBufferOGL buffer;
  EXPECT_FAILS_WITH(buffer.Create(8, 8, static_cast<KXRenderBufferOGL::PixelFormat>(5), 0),
                    "KXRenderBufferOGL.Create.InvalidFormat");
  EXPECT_FAILS_WITH(buffer.Create(8, 8, KXRenderBufferOGL::RGBA, 1000), "KXRenderBufferOGL.Create.TooLarge");
}

TEST_F(KXOGLResource, StatisticsEvenAfterDeletion) {
  int64_t const textures = KXGPUStat::Instance().TextureCount();
  uint64_t const bytes = KXGPUStat::Instance().TextureTotalSize();
  int64_t const targets = KXGPUStat::Instance().RenderTargetCount();
  {
    KXTexture2DOGL color;
    KXRenderBufferOGL depth;
    KXRenderTargetOGL target;
    ASSERT_EQ(color.Create(8, 8, KXTexture2DOGL::RGBA, KXTextureOGL::RenderTarget, false), 0);
    ASSERT_EQ(depth.Create(8, 8, KXRenderBufferOGL::Depth24, 0), 0);
    ASSERT_EQ(target.Create(8, 8, &color, &depth), 0) << KXTest::ErrorKeys();
    EXPECT_EQ(KXGPUStat::Instance().TextureCount(), textures + 2);
    EXPECT_EQ(KXGPUStat::Instance().RenderTargetCount(), targets + 1);
  }
  EXPECT_EQ(KXGPUStat::Instance().TextureCount(), textures);
  EXPECT_EQ(KXGPUStat::Instance().TextureTotalSize(), bytes);
  EXPECT_EQ(KXGPUStat::Instance().RenderTargetCount(), targets);
}
