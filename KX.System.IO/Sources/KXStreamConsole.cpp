#include "KXStreamConsole.h"

#include "KXError.h"
#include "KXStreamConsoleImpl_unix.h"
#include "KXStreamWriter.h"

KX_DEFINE_TYPE(KXStreamConsole, KXStream)

R<KXStream> KXStreamConsole::_delegate;

KXStreamConsole::KXStreamConsole() : _impl(new KXStreamConsoleImpl_Unix) {}

KXStreamConsole::~KXStreamConsole() { delete _impl; }

int KXStreamConsole::Write(void const* data, unsigned size) {
  if (KXStream* redirect = _delegate.Get()) return redirect->Write(data, size);
  return _impl->Write(data, size);
}

int KXStreamConsole::Read(void*, unsigned, unsigned& done) {
  done = 0;
  KXError::SetNonSystemError("KX.System.IO/Sources/KXStreamConsole", __LINE__, "Read.WriteOnlyStream");
  return 1;
}

KXStreamConsole& KXStreamConsole::OutStream() {
  static KXStreamConsole console;
  return console;
}

KXStreamWriter& KXStreamConsole::OutWriter() {
  static KXStreamWriter writer(OutStream(), KXCP_UTF8);
  return writer;
}
