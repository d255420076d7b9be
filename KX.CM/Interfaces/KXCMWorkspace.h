#pragma once
// KXCMWorkspace: the record of one repository workspace: its name, its root
// directory document, whether anybody may import into it (shared) or only
// its owner, the owner's name and key, and a description.

#include "KXCMDocument.h"
#include "KXKey.h"
#include "KXString.h"

class KXCMWorkspace {
 public:
  KXString name;
  /// Kind file as constructed; the local cache gives its root the kind directory.
  KXCMDocument root;
  /// 1: anybody may import into the workspace; 0: only its owner.
  KXInteger shared = 0;
  KXString ownerUser;
  KXKey ownerKey;
  KXString description;
  KXInteger last = 0;
};
