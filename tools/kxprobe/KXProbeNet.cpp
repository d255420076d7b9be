// Verbs on the network and on named streams: an HTTP GET, and reading and
// writing streams through the stream access registry.

#include <cstdio>
#include <string>

#include "KXProbe.h"
#include "KXStreamAccess.h"
#include "KXStreamBufferConst.h"
#include "KXStreamBufferMemory.h"
#include "KXStreamCallback.h"
#include "KXStreamHttp.h"

using namespace KXProbe;

namespace {

// GETs URL: the body on standard output; the status, the announced length
// and the "Last-Modified" text on standard error.
KXProbeVerb httpGet("http-get", "URL", 1, [](std::vector<std::string> const& a) {
  KXStreamHttp http;
  if (http.OpenURL(Arg(a[0]))) return 1;
  std::string head = "HTTP 200\nContent-Length: " + std::to_string(http.GetSize64()) + "\n";
  if (!http.GetLastModified().IsEmpty()) head += "Last-Modified: " + Utf8(http.GetLastModified()) + "\n";
  std::fputs(head.c_str(), stderr);
  KXStreamBufferMemory body;
  if (http.CopyTo(body)) return 1;
  WriteStdout(body);
  return 0;
});

// Reads a named stream through the registry to standard output.
KXProbeVerb streamRead("stream-read", "NAME", 1, [](std::vector<std::string> const& a) {
  R<KXStream> stream;
  if (KXStreamAccess::GetStream(Arg(a[0]), stream, R<KXStreamCallback>())) return 1;
  KXObjectDeleteHandler<KXStream> owner(stream);
  KXStreamBufferMemory body;
  if (stream->CopyTo(body)) return 1;
  WriteStdout(body);
  return 0;
});

// Writes standard input to a named stream through the registry.
KXProbeVerb streamWrite("stream-write", "NAME < BYTES", 1, [](std::vector<std::string> const& a) {
  std::string data = ReadStdin();
  KXStreamBufferConst in(data.data(), static_cast<unsigned>(data.size()));
  return KXStreamAccess::Write(Arg(a[0]), in);
});

}  // namespace
