#include "KXSessionStreams.h"

#include "KXError.h"
#include "KXFilePath.h"

namespace {

char const kSource[] = "KX.System.IO/Sources/KXSessionStreams";

KXString Upper(KXString s) {
  s.ToUpper();
  return s;
}

}  // namespace

KXSessionStreams::KXSessionStreams() : _root(new Directory) {}

KXSessionStreams& KXSessionStreams::GetInstance() {
  static KXSessionStreams store;
  return store;
}

void KXSessionStreams::_Split(KXString const& name, KXString& folder, KXString& last) {
  KXFilePath path(name);
  path.Replace(u'\\', u'/');
  folder = path.dirname();
  last = path.basename();
}

int KXSessionStreams::GetDirectory(KXString const& folder, R<Directory>& out, int create) {
  KXString part(folder);
  part.Replace(u'\\', u'/');
  KXTList<KXString> components;
  part.Split(components, u'/');
  Directory* current = _root.Get();
  for (KXString const& component : components) {
    if (component.IsEmpty()) continue;  // "/a", "a//b": no empty folder names
    KXString key = Upper(component);
    int found;
    KXObjectCounterHandler<Directory>* sub = current->folders.Get(key, found);
    if (!found) {
      if (!create || current->names.Contains(key)) {  // missing, or a stream
        KXError::SetNonSystemError(kSource, __LINE__, "GetDirectory.NotFound") << folder;
        return 1;
      }
      current->names.Set(key, component);
      current->folders.Set(key, KXObjectCounterHandler<Directory>(new Directory));
      sub = current->folders.Get(key, found);
    }
    current = sub->Get();
  }
  out = current;
  return 0;
}

int KXSessionStreams::GetStream(KXString const& name, R<KXStreamBufferMemory>& out, int create) {
  KXString folder, last;
  _Split(name, folder, last);
  R<Directory> directory;
  if (GetDirectory(folder, directory, create)) return 1;
  KXString key = Upper(last);
  if (directory->folders.Contains(key)) {
    KXError::SetNonSystemError(kSource, __LINE__, "GetStream.IsADirectory") << name;
    return 1;
  }
  int found;
  KXObjectCounterHandler<KXStreamBufferMemory>* stream = directory->streams.Get(key, found);
  if (!found) {
    if (!create || key.IsEmpty()) {
      KXError::SetNonSystemError(kSource, __LINE__, "GetStream.NotFound") << name;
      return 1;
    }
    directory->names.Set(key, last);
    directory->streams.Set(key, KXObjectCounterHandler<KXStreamBufferMemory>(new KXStreamBufferMemory));
    stream = directory->streams.Get(key, found);
  }
  out = stream->Get();
  return out->SetPos64(0);
}

int KXSessionStreams::Write(KXString const& name, KXStream& source) {
  R<KXStreamBufferMemory> stream;
  if (GetStream(name, stream, 1)) return 1;
  stream->Reset();
  return source.CopyTo(*stream);
}

int KXSessionStreams::OpenRead(KXString const& name, R<KXStream>& out) {
  R<KXStreamBufferMemory> stream;
  if (GetStream(name, stream, 0)) return 1;
  auto* copy = new KXStreamBufferMemory;
  if (stream->CopyTo(*copy) || copy->SetPos64(0)) {
    delete copy;
    return 1;
  }
  out = copy;
  return 0;
}

int KXSessionStreams::Delete(KXString const& name) {
  KXString folder, last;
  _Split(name, folder, last);
  R<Directory> directory;
  KXString key = Upper(last);
  if (GetDirectory(folder, directory, 0) || !directory->streams.Contains(key)) {
    KXError::SetNonSystemError(kSource, __LINE__, "Delete.NotFound") << name;
    return 1;
  }
  directory->streams.Remove(key);
  directory->names.Remove(key);
  return 0;
}
