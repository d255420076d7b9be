#include "KX3DDevResource.h"

#include <sys/stat.h>

#include <string>

#include "KXError.h"
#include "KXFilePath.h"
#include "KXPlatPaths.h"
#include "KXProcess.h"
#include "KXStreamAccess.h"
#include "KXStreamFile.h"
#include "KXXmlDom.h"
#include "KXXmlParser.h"

namespace KX3DDevResource {

int Lookup(KXString& url) {
  if (!url.BeginWith(KXString(u"#"))) return 0;
  KXString version;
  if (KXProcess::GetVersion(version, KXFilePath::GetExecutable())) {
    KXError::GetLastError().Clear();
    return 0;
  }
  if (!version.BeginWith(KXString(u"Dev_"))) return 0;
  // Never in an installed build: only the build tree's resources count.
  std::string const root = KXPlatPaths::ResourceRoot();
  std::string const installed = "/share/homedesigner/Resources";
  if (root.empty() ||
      (root.size() >= installed.size() && root.compare(root.size() - installed.size(), installed.size(), installed) == 0))
    return 0;
  KXString rootText;
  if (KXString::FromUTF8(root.data(), static_cast<KXInteger>(root.size()), rootText)) {
    KXError::GetLastError().Clear();
    return 0;
  }
  KXFilePath const file(rootText + u"/" + url.SubKXString(1));
  if (!file.IsFile()) return 0;
  url = file;
  return 1;
}

int64_t ModificationTime(KXString const& path) {
  struct stat st;
  if (stat(KXString::UTF8(path), &st) != 0) return -1;
  return int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
}

int Read(KXString const& url, int fileMode, KXXmlDom& dom) {
  if (fileMode) {
    KXStreamFile file;
    if (file.OpenRead(KXFilePath(url))) return 1;
    return KXXmlParser::Parse(file, dom);
  }
  R<KXStream> stream;
  if (KXStreamAccess::GetStream(url, stream, nullptr)) return 1;
  int const result = KXXmlParser::Parse(*stream, dom);
  delete stream.Get();
  return result;
}

}  // namespace KX3DDevResource
