#pragma once
// The development lookup of the painted sky and ground: in a development
// build run from its build tree (version text beginning with "Dev_", the
// resources not installed), a description named as a built-in resource
// ("#Environments/Sky.xml") is read from the build tree's resource folder
// as a plain file instead, and reloaded whenever that file changes.

#include "KXString.h"

class KXXmlDom;

namespace KX3DDevResource {
/// Replaces url by the file's path and returns 1 when the lookup applies and
/// the file exists; returns 0 and leaves url alone otherwise.
int Lookup(KXString& url);
/// The file's modification time in nanoseconds; -1 when it cannot be read.
int64_t ModificationTime(KXString const& path);
/// Opens the description (a file in file mode, else through the stream
/// access registry) and parses it into dom: 0 or 1 with the reason.
[[nodiscard]] int Read(KXString const& url, int fileMode, KXXmlDom& dom);
}
