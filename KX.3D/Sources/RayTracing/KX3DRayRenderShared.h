#pragma once
// What the ray tracer's source files share: the pools behind its scene
// tables and octree, and the run of a queue of tasks on the tracer's
// workers. Each file records its errors under the tracer's source, so that
// they all read their texts from the tracer's dictionary.

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

#include "KX3DRayRender.h"
#include "KXCriticalSection.h"
#include "KXThread.h"
#include "KXUIImageMipmap.h"

class KXThreadQueue;

namespace KX3DRayRenderShared {

/// Entries of a block of the node and leaf pools.
inline constexpr int kPoolBlock = 512;

/// The workers of a tracer whose worker count is `workers`: that count, or
/// one per processor for 0.
inline int WorkerCount(int workers) { return workers > 0 ? workers : std::max(1, KXThread::GetProcessorCount()); }

/// Starts `count` workers on the queue whose tasks are all added, waits for
/// them and stops the queue: 0, or 1 with the queue's error when the workers
/// could not all start (the tasks left are then dropped; those the started
/// workers hold finish first).
[[nodiscard]] int RunWorkers(KXThreadQueue& queue, int count, KXThread::Priority priority);

}  // namespace KX3DRayRenderShared

// Node and leaf-block pools: blocks of kPoolBlock entries, the last one
// partly used; the ids of materials and textures and the textures' mip-maps.
struct KX3DRayRender::Pool {
  std::vector<OctreeNode*> nodeBlocks;
  int nodesUsed = KX3DRayRenderShared::kPoolBlock;
  std::vector<OctreeLeaf*> leafBlocks;
  int leavesUsed = KX3DRayRenderShared::kPoolBlock;
  KXCriticalSection nodeLock;
  KXCriticalSection leafLock;
  std::unordered_map<KX3DMaterial const*, int> materialIds;
  std::unordered_map<KX3DTexture const*, int> textureIds;
  std::vector<std::unique_ptr<KXUIImageMipmap>> mipmaps;

  void FreeLeaves() {
    for (OctreeLeaf* b : leafBlocks) delete[] b;
    leafBlocks.clear();
    leavesUsed = KX3DRayRenderShared::kPoolBlock;
  }
  void FreeAll() {
    for (OctreeNode* b : nodeBlocks) delete[] b;
    nodeBlocks.clear();
    nodesUsed = KX3DRayRenderShared::kPoolBlock;
    FreeLeaves();
  }
};
