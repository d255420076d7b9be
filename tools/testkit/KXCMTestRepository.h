#pragma once
// KXCMTestRepository: a repository kept in a folder, for the tests of the
// repository base: each object is the file FOLDER/NAME, read as it is and
// written atomically when its stream is closed. Only the stream operations
// work; it counts the objects it stores.

#include <map>
#include <string>

#include "KXCMRepository.h"
#include "KXError.h"
#include "KXStreamBufferMemory.h"
#include "KXStreamFile.h"

class KXCMTestRepository : public KXCMRepository {
 public:
  explicit KXCMTestRepository(KXFilePath const& folder) : _folder(folder) {}
  ~KXCMTestRepository() override {
    for (KXInteger i = 0; i < _written.GetCount(); ++i) delete _written.KeyAt(i).Get();
  }

  int OpenStreamRead(KXString const& folder, KXString const& name, R<KXStream>& stream,
                     R<KXStreamCallback> const& callback) override {
    auto* file = new KXStreamFile;
    if (file->OpenRead(_folder + folder + name)) {
      delete file;
      return 1;
    }
    file->SetProgressCallback(callback);
    stream = file;
    return 0;
  }
  int OpenStreamWrite(KXString const& folder, KXString const& name, R<KXStream>& stream) override {
    stream = new KXStreamBufferMemory;
    _written.Set(stream, folder + u"/" + name);
    return 0;
  }
  int CloseStream(R<KXStream> const& stream) override {
    R<KXStream> held = stream;
    int found;
    KXString const* name = _written.Get(held, found);
    if (found) {
      KXFilePath path = _folder + *name;
      KXStreamFile file;
      auto* memory = static_cast<KXStreamBufferMemory*>(held.Get());
      if (path.dirname().CreateDir() || file.OpenWriteAtomic(path) || memory->SetPos64(0) || memory->CopyTo(file) ||
          file.Close())
        return 1;
      ++stored[std::string(KXString::UTF8(*name).Get())];
      _written.Remove(held);
    }
    delete held.Get();
    return 0;
  }

  KXString const& GetUser() override { return user; }
  KXKey GetUID() override { return KXKey(); }

  int Commit(KXCMTransaction const&) override { return Refuse(); }
  int GetWorkspaces(KXTList<KXString>&) override { return Refuse(); }
  int GetWorkspaceDelta(KXString const&, KXString const&, KXTHashtable<KXCMDocument>&) override { return Refuse(); }
  int GetWorkspaceMetadata(KXString const&, KXCMWorkspace&) override { return Refuse(); }
  int SetWorkspaceMetadata(KXString const&, KXCMWorkspace const&) override { return Refuse(); }
  int GetDocument(KXString const&, KXCMDocument const&, KXCMIteration&) override { return Refuse(); }
  int GetWorkspaceSnapshots(KXString const&, KXTime, KXTime, KXTList<KXString>&) override { return Refuse(); }
  int GetLastWorkspaceSnapshot(KXString const&, KXTime, KXString&) override { return Refuse(); }
  int GetFileSets(KXTList<KXString>&) override { return Refuse(); }
  int GetLocker(KXString const&, KXKey&) override { return Refuse(); }
  int SetLocker(KXString const&, KXKey const&) override { return Refuse(); }
  int IsLockedBy(KXString const&, KXKey const&) override { return 0; }
  int GetVisible(KXString const&, int&) override { return Refuse(); }
  int SetVisible(KXString const&, int) override { return Refuse(); }
  int GetThumbnail(KXString const&, KXString const&, KXCryptoSHA256 const&, KXStreamBuffer&) override {
    return Refuse();
  }
  int IsThumbnailAvailable(KXString const&, KXString const&, KXCryptoSHA256 const&) override { return 0; }

  /// The user written into records.
  KXString user = u"tester";
  /// How many times each folder/name was stored.
  std::map<std::string, int> stored;

 private:
  static int Refuse() {
    KXError::SetNonSystemError("tools/testkit/KXCMTestRepository", __LINE__, "Test.NotImplemented");
    return 1;
  }
  KXFilePath _folder;
  KXTDictionary<R<KXStream>, KXString> _written;
};
