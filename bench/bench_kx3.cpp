// Writing and reading the native 3D format: a scene of 100 meshes (50 x 50
// grids of 5,000 triangles each, with positions, normals and one material),
// written to memory and read back, in bytes of the file per second. The peer
// is assimp loading the same meshes from its own binary form (.assbin),
// written by assimp's exporter in the same run.

#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>

#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "KX3DGeometry.h"
#include "KX3DGeometryModel.h"
#include "KX3DGroup.h"
#include "KX3DMaterial.h"
#include "KX3Format.h"
#include "KXStreamBufferConst.h"
#include "KXStreamBufferMemory.h"

namespace {

constexpr int kMeshes = 100;
constexpr int kSide = 50;

double Height(int mesh, int i, int j) { return 10 * std::sin(0.1 * (i + mesh)) * std::cos(0.13 * j); }

/// One grid as a model: positions, normals, two triangles per quad.
void Grid(int mesh, KX3DGeometryModel& model) {
  for (int i = 0; i <= kSide; ++i)
    for (int j = 0; j <= kSide; ++j) {
      KXInteger const v = model.AddVertex(i * 10.0, j * 10.0, Height(mesh, i, j));
      model.vertices[v].normal = KXDVector3(0, 0, 1);
    }
  for (int i = 0; i < kSide; ++i)
    for (int j = 0; j < kSide; ++j) {
      int const a = i * (kSide + 1) + j, b = a + kSide + 1;
      for (int v : {a, b, b + 1, a, b + 1, a + 1}) model.indices.Add(v);
      model.triangleCount += 2;
    }
}

/// The scene in both forms, made once.
struct Scenes {
  KX3DGroup root;
  KX3DMaterial material;
  std::vector<KX3DGeometry*> meshes;
  std::string kx3;
  std::string assbin;

  Scenes() {
    aiScene* scene = new aiScene;
    scene->mRootNode = new aiNode;
    scene->mNumMaterials = 1;
    scene->mMaterials = new aiMaterial*[1]{new aiMaterial};
    scene->mNumMeshes = kMeshes;
    scene->mMeshes = new aiMesh*[kMeshes];
    scene->mRootNode->mNumMeshes = kMeshes;
    scene->mRootNode->mMeshes = new unsigned[kMeshes];
    for (int m = 0; m < kMeshes; ++m) {
      KX3DGeometryModel model;
      Grid(m, model);
      auto* mesh = new KX3DGeometry;
      if (mesh->Set(model)) std::abort();
      mesh->material = &material;
      meshes.push_back(mesh);
      root.children.Add(KX3DReference(R<KX3DObject>(mesh)));

      auto* ai = new aiMesh;
      ai->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
      ai->mNumVertices = static_cast<unsigned>(model.vertices.GetCount());
      ai->mVertices = new aiVector3D[ai->mNumVertices];
      ai->mNormals = new aiVector3D[ai->mNumVertices];
      for (unsigned v = 0; v < ai->mNumVertices; ++v) {
        auto const& p = model.vertices[static_cast<KXInteger>(v)];
        ai->mVertices[v] = aiVector3D(static_cast<float>(p.position.x), static_cast<float>(p.position.y),
                                      static_cast<float>(p.position.z));
        ai->mNormals[v] = aiVector3D(0, 0, 1);
      }
      ai->mNumFaces = static_cast<unsigned>(model.triangleCount);
      ai->mFaces = new aiFace[ai->mNumFaces];
      for (unsigned f = 0; f < ai->mNumFaces; ++f) {
        ai->mFaces[f].mNumIndices = 3;
        ai->mFaces[f].mIndices = new unsigned[3];
        for (unsigned k = 0; k < 3; ++k)
          ai->mFaces[f].mIndices[k] = static_cast<unsigned>(model.indices[static_cast<KXInteger>(3 * f + k)]);
      }
      scene->mMeshes[m] = ai;
      scene->mRootNode->mMeshes[m] = static_cast<unsigned>(m);
    }
    root.ComputeBS();
    KXStreamBufferMemory out;
    KX3Format format;
    if (format.StreamAll(out, R<KXObject>(&root), nullptr, nullptr)) std::abort();
    kx3.assign(reinterpret_cast<char const*>(out.GetBuffer()), out.GetSize64());
    Assimp::Exporter exporter;
    aiExportDataBlob const* blob = exporter.ExportToBlob(scene, "assbin");
    if (!blob) std::abort();
    assbin.assign(static_cast<char const*>(blob->data), blob->size);
    delete scene;
  }
  ~Scenes() {
    for (KX3DGeometry* mesh : meshes) delete mesh;
  }
};

Scenes& TheScenes() {
  static Scenes scenes;
  return scenes;
}

void BM_KX3Write(benchmark::State& state) {
  Scenes& s = TheScenes();
  KXStreamBufferMemory out;
  for (auto _ : state) {
    out.Reset();
    KX3Format format;
    if (format.StreamAll(out, R<KXObject>(&s.root), nullptr, nullptr)) std::abort();
    benchmark::DoNotOptimize(out.GetBuffer());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.kx3.size()));
}
BENCHMARK(BM_KX3Write)->Unit(benchmark::kMillisecond);

void BM_KX3Read(benchmark::State& state) {
  Scenes& s = TheScenes();
  for (auto _ : state) {
    KXStreamBufferConst in(s.kx3.data(), static_cast<unsigned>(s.kx3.size()));
    KX3Format format;
    R<KXObject> root;
    KXTList<R<KXObject>> created;
    if (format.UnstreamAll(in, root, nullptr, nullptr, &created)) std::abort();
    for (R<KXObject> const& o : created) delete o.Get();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.kx3.size()));
}
BENCHMARK(BM_KX3Read)->Unit(benchmark::kMillisecond);

void BM_AssimpReadAssbin(benchmark::State& state) {
  Scenes& s = TheScenes();
  for (auto _ : state) {
    Assimp::Importer importer;
    aiScene const* scene = importer.ReadFileFromMemory(s.assbin.data(), s.assbin.size(), 0, "assbin");
    if (!scene || scene->mNumMeshes != kMeshes) std::abort();
    benchmark::DoNotOptimize(scene);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.assbin.size()));
}
BENCHMARK(BM_AssimpReadAssbin)->Unit(benchmark::kMillisecond);

}  // namespace
