#pragma once
// KXCMTransaction: the changes that the repository operators gather before
// a commit: per workspace, the iteration each changed document now has; the
// whole iteration graph of each document whose history changed; and, in a
// dry run, the bytes of listings made by merges (which are hashed but not
// stored), by content hash. The repository's Commit applies it.

#include "KXCMDocument.h"
#include "KXCMIteration.h"
#include "KXCMIterationGraph.h"
#include "KXCryptoSHA256.h"
#include "KXObject.h"
#include "KXStreamBufferMemory.h"
#include "KXString.h"
#include "KXTDictionary.h"

class KXCMTransaction {
 public:
  enum Mode : KXInteger {
    /// Contents are stored as iterations are made; the repository commits.
    Normal = 0,
    /// Listings are hashed, not stored; the repository's commit does nothing.
    DryRun = 1
  };

  explicit KXCMTransaction(Mode transactionMode = Normal) : mode(transactionMode) {}

  /// Workspace name to (document to its iteration in that workspace).
  KXTDictionary<KXString, KXTDictionary<KXCMDocument, KXCMIteration>> iterations;
  /// Document to its whole changed graph.
  KXTDictionary<KXCMDocument, KXCMIterationGraph> graphs;
  /// Dry run: the bytes of merged listings by content hash.
  KXTDictionary<KXCryptoSHA256, KXObjectCounterHandler<KXStreamBufferMemory>> contents;
  Mode mode;
};
