// kxprobe VERB ARGS...: runs one verb; exit status 0 or 1, with the error
// key of a failure on standard error.

#include <filesystem>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>

#include "KXError.h"
#include "KXPlatSys.h"
#include "KXProbe.h"
#include "KXStream.h"
#include "KXStreamBufferMemory.h"
#include "KXStreamFile.h"

namespace {

std::vector<KXProbeVerb const*>& Verbs() {
  static std::vector<KXProbeVerb const*> verbs;
  return verbs;
}

char const kSource[] = "tools/kxprobe/KXProbeMain";

// One of the process's standard descriptors as a stream, in one direction.
class DescriptorStream : public KXStream {
 public:
  using KXStream::Read;
  explicit DescriptorStream(int fd) : _fd(fd) {}
  int Write(void const* data, unsigned size) override {
    if (KXPlatSys::WriteAll(_fd, data, size)) return 0;
    KXError::SetSystemError(kSource, __LINE__, "Write");
    return 1;
  }
  int Read(void* data, unsigned size, unsigned& done) override {
    done = 0;
    while (done < size) {
      ssize_t n = read(_fd, static_cast<char*>(data) + done, size - done);
      if (n == 0) break;
      if (n < 0) {
        if (errno == EINTR) continue;
        KXError::SetSystemError(kSource, __LINE__, "Read");
        return 1;
      }
      done += static_cast<unsigned>(n);
    }
    return 0;
  }

 private:
  int _fd;
};

}  // namespace

KXProbeVerb::KXProbeVerb(char const* n, char const* u, int c, Run r) : name(n), usage(u), argCount(c), run(r) {
  Verbs().push_back(this);
}

namespace KXProbe {

std::string ReadStdin() {
  std::string data;
  char buffer[65536];
  ssize_t n;
  while ((n = read(0, buffer, sizeof buffer)) > 0) data.append(buffer, static_cast<size_t>(n));
  return data;
}

KXStream& StdinStream() {
  static DescriptorStream in(0);
  return in;
}

KXStream& StdoutStream() {
  static DescriptorStream out(1);
  return out;
}

void WriteStdout(char const* bytes, size_t size) {
  while (size) {
    ssize_t n = write(1, bytes, size);
    if (n <= 0) return;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
}

void WriteStdout(std::string const& bytes) { WriteStdout(bytes.data(), bytes.size()); }

void WriteStdout(KXStreamBufferMemory& bytes) {
  WriteStdout(reinterpret_cast<char const*>(bytes.GetBuffer()), static_cast<size_t>(bytes.GetSize64()));
}

int WriteFile(std::string const& path, std::function<int(KXStreamFile&)> const& save) {
  KXStreamFile out;
  if (out.OpenWriteAtomic(KXFilePath(Arg(path)))) return 1;
  if (save(out)) {
    out.Abandon();
    return 1;
  }
  return out.Close();
}

locale_t CLocale() {
  static locale_t const c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

KXString Arg(std::string const& utf8) {
  return KXString::FromBytes(utf8.data(), static_cast<KXInteger>(utf8.size()), KXCP_UTF8);
}

KXString FileArg(std::string const& path) {
  std::error_code error;
  std::filesystem::path const absolute = std::filesystem::absolute(path, error);
  return Arg(error ? path : absolute.string());
}

std::string Utf8(KXString const& s) {
  KXString::UTF8 bytes(s);
  return std::string(bytes.Get(), static_cast<size_t>(bytes.Length()));
}

std::string Escaped(KXString const& s, bool returns) {
  std::string out;
  for (char c : Utf8(s)) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\t')
      out += "\\t";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r' && returns)
      out += "\\r";
    else
      out += c;
  }
  return out;
}

int PrintFirstError() {
  KXError const& error = KXError::GetLastError();
  if (error.GetCount() == 0) return 1;
  std::string line = std::string("error ") + error[0].key;
  for (KXInteger i = 0; i < error[0].arguments.GetCount(); ++i) line += " " + Utf8(error[0].arguments[i]);
  std::fprintf(stderr, "%s\n", line.c_str());
  return 1;
}

int Fail(char const* key, std::string const& argument) {
  KXError::SetNonSystemError(kSource, __LINE__, key) << Arg(argument);
  return 1;
}

bool Number(std::string const& text, KXFloat& value) {
  auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

std::string Number9(KXFloat value) {
  char text[32];
  auto r = std::to_chars(text, text + sizeof text, static_cast<double>(value), std::chars_format::general, 9);
  return std::string(text, r.ptr);
}

std::string Shortest(double value) {
  char text[32];
  auto r = std::to_chars(text, text + sizeof text, value);
  return std::string(text, r.ptr);
}

}  // namespace KXProbe

int main(int argc, char** argv) {
  if (argc < 2 || !std::strcmp(argv[1], "help") || !std::strcmp(argv[1], "--help")) {
    std::fprintf(stderr, "usage: kxprobe VERB ARGS...\n");
    for (KXProbeVerb const* v : Verbs()) std::fprintf(stderr, "  %s %s\n", v->name, v->usage);
    return argc < 2 ? 1 : 0;
  }
  for (KXProbeVerb const* v : Verbs()) {
    if (std::strcmp(v->name, argv[1]) != 0) continue;
    std::vector<std::string> args(argv + 2, argv + argc);
    if (v->argCount >= 0 && static_cast<int>(args.size()) != v->argCount) {
      std::fprintf(stderr, "usage: kxprobe %s %s\n", v->name, v->usage);
      return 1;
    }
    int rc = v->run(args);
    if (rc) {
      char const* key = KXError::GetLastError().GetFirstKey();
      std::fprintf(stderr, "%s\n", key ? key : "Unknown");
    }
    return rc ? 1 : 0;
  }
  std::fprintf(stderr, "kxprobe: unknown verb %s\n", argv[1]);
  return 1;
}
