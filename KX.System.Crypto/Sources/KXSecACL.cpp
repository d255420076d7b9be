#include "KXSecACL.h"

#include "KXError.h"
#include "KXStream.h"
#include "KXXmlDom.h"

namespace {
char const kSource[] = "KX.System.Crypto/Sources/KXSecACL";
}

KXString const KXSecACL::FullControl(u"FullControl");

int KXSecACL::CheckAccess(KXString const& privilege, KXString const& user, R<KXSecPO> const& store) const {
  if (!store) {
    KXError::SetNonSystemError(kSource, __LINE__, "CheckAccess.NoPO");
    return 1;
  }
  KXString const& who = user.IsEmpty() ? KXSecPO::Anonymous : user;
  bool anonymous = who == KXSecPO::Anonymous;
  if (store->IsPartOf(who, KXSecPO::Administrators)) return 0;
  for (AccessIdentityPair const& pair : pairs) {
    if (pair.access != FullControl && pair.access != privilege) continue;
    // "Everybody" means every logged-in user and is settled here: no store
    // membership can make it admit the anonymous user.
    if (pair.identity == KXSecPO::Everybody) {
      if (!anonymous) return 0;
      continue;
    }
    if (store->IsPartOf(who, pair.identity)) return 0;
  }
  KXError::SetNonSystemError(kSource, __LINE__, "CheckAccess") << privilege << who;
  return 1;
}

int KXSecACL::Unstream(KXXmlDom const& element) {
  pairs.RemoveAll();
  if (element.name != u"ACL") {
    KXError::SetNonSystemError(kSource, __LINE__, "Unstream.UnknownTag") << element.name;
    return 1;
  }
  for (KXXmlDom const& child : element.children) {
    if (child.name != u"Pair") continue;
    AccessIdentityPair* pair = pairs.Add();
    pair->access = child.GetAttribute(u"A");
    pair->identity = child.GetAttribute(u"I");
  }
  return 0;
}

int KXSecACL::Unstream(KXStream& stream) {
  pairs.RemoveAll();
  int count;
  if (stream.ReadInt(count)) return 1;
  for (int i = 0; i < count; ++i) {
    pairs.Add();
    if (stream.FastReadString(pairs[i].identity) || stream.FastReadString(pairs[i].access)) return 1;
  }
  return 0;
}
