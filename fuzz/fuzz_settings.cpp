// The settings loader on any file: the user's copy of a set is the input.
// Loading never crashes; a set streams to a file that loads back into the
// same bytes.

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "KXError.h"
#include "KXSettings.h"
#include "KXStreamBufferMemory.h"
#include "KXXmlParser.h"

namespace {

// Points the user's configuration at a fresh private folder, once.
void UsePrivateFolder() {
  static bool const done = [] {
    char pattern[] = "/tmp/kxfuzzsettingsXXXXXX";
    char* made = mkdtemp(pattern);
    if (!made) abort();
    std::string config = std::string(made) + "/config";
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    KXSettings::_defaultsFolder = KXFilePath(KXString(u"/nonexistent"));
    return true;
  }();
  (void)done;
}

std::string Bytes(KXSettings const& set) {
  KXXmlDom dom;
  (void)set.Stream(dom);
  KXStreamBufferMemory out;
  if (KXXmlParser::Stream(dom, out, 0, 1)) abort();
  return std::string(reinterpret_cast<char const*>(out.GetBuffer()), static_cast<size_t>(out.GetSize64()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size > (1u << 20)) return 0;
  UsePrivateFolder();
  KXString::UTF8 path(KXSettings::GetPath(u"Fuzz_Set"));  // makes the folder
  FILE* file = fopen(path, "wb");
  if (!file) abort();
  fwrite(data, 1, size, file);
  fclose(file);

  KXSettings::_UnloadAll();
  KXSettings* set = KXSettings::GetSettings(u"Fuzz", u"Set");
  std::string first = Bytes(*set);

  // What the set streams to loads back as the same set.
  KXXmlDom dom;
  (void)set->Stream(dom);
  KXSettings copy;
  if (copy.Unstream(dom)) abort();
  if (Bytes(copy) != first) abort();
  KXSettings::_UnloadAll();
  KXError::GetLastError().Clear();
  return 0;
}
