// Verbs on keys, paths, folders and files.

#include <unistd.h>

#include "KXFilePath.h"
#include "KXKey.h"
#include "KXProbe.h"
#include "KXStreamFile.h"

using namespace KXProbe;

namespace {

// A new key's text.
KXProbeVerb keyNew("key-new", "", 0, [](std::vector<std::string> const&) {
  WriteStdout(Utf8(KXKey::Create().ToString()) + "\n");
  return 0;
});

// The text of the key whose 16 raw bytes are given as 32 hex digits.
KXProbeVerb keyText("key-text", "HEX32", 1, [](std::vector<std::string> const& a) {
  if (a[0].size() != 32) return Fail("key-text.BadLength", a[0]);
  KXKey key;
  for (int i = 0; i < 16; ++i) {
    KXUInteger byte;
    if (Arg(a[0].substr(static_cast<size_t>(2 * i), 2)).ParseHex(byte)) return 1;
    key.bytes[i] = static_cast<uint8_t>(byte);
  }
  WriteStdout(Utf8(key.ToString()) + "\n");
  return 0;
});

// The parts of a path, one per line.
KXProbeVerb pathSplit("path-split", "PATH", 1, [](std::vector<std::string> const& a) {
  KXFilePath p(Arg(a[0]));
  WriteStdout("dirname=" + Utf8(p.dirname()) + "\nbasename=" + Utf8(p.basename()) + "\nextension=" +
              Utf8(p.GetExtension()) + "\nstem=" + Utf8(p.BasenameWithoutExtension()) + "\ntop=" +
              Utf8(p.GetTopDirectory()) + "\nrest=" + Utf8(p.RemoveTopDirname()) + "\nencoded=" + Utf8(p.Encode()) +
              "\n");
  return 0;
});

// The standard folders, one per line.
KXProbeVerb folders("folders", "", 0, [](std::vector<std::string> const&) {
  WriteStdout("executable=" + Utf8(KXFilePath::GetExecutable()) + "\nhome=" + Utf8(GetHomeDir()) + "\ndata=" +
              Utf8(KXFilePath::GetLocalApplicationData(KXFilePath::kMakerName)) + "\nconfig=" +
              Utf8(KXFilePath::GetLocalConfiguration(KXFilePath::kMakerName)) + "\nstate=" +
              Utf8(KXFilePath::GetLocalState(KXFilePath::kMakerName)) + "\ndocuments=" +
              Utf8(KXFilePath::GetMyDocuments()) + "\ntemporary=" + Utf8(KXFilePath::GetTemporaryDirectory()) +
              "\napplications=" + Utf8(KXFilePath::GetProgramFiles()) + "\nwork=" + Utf8(KXFilePath::GetWorkDir()) +
              "\nresources=" + Utf8(KXFilePath::GetResourceRoot()) + "\n");
  return 0;
});

// Copies standard input into PATH through an atomic write (for the tests
// that kill a writer half-way); with "named" the temporary file has its name
// from the start, as on a file system without unnamed files.
KXProbeVerb writeAtomic("write-atomic", "PATH [named] < BYTES", -1, [](std::vector<std::string> const& a) {
  if (a.empty() || a.size() > 2 || (a.size() == 2 && a[1] != "named")) return Fail("Usage.Arguments");
  KXStreamFile::SetUnnamedTemporaries(a.size() == 1);
  KXStreamFile file;
  if (file.OpenWriteAtomic(KXFilePath(Arg(a[0])))) return 1;
  char buffer[65536];
  ssize_t n;
  while ((n = read(0, buffer, sizeof buffer)) > 0)
    if (file.Write(buffer, static_cast<unsigned>(n))) return 1;
  return file.Close();
});

}  // namespace
