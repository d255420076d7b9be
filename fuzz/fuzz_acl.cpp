// Access-control lists from outside input: the first byte chooses the binary
// form of a list (as stored with documents) or the XML form of a set of
// lists (as read from a security file). Reading never crashes, and every
// list read answers access checks.

#include <cstdint>
#include <cstdlib>

#include "KXSecACL.h"
#include "KXSecACLSet.h"
#include "KXSecPO.h"
#include "KXStreamBufferConst.h"
#include "KXXmlDom.h"
#include "KXXmlParser.h"

namespace {

// A store where only "root" is an administrator and names are themselves.
class FixedStore : public KXSecPO {
 public:
  bool IsPartOf(KXString const& user, KXString const& principal) override {
    return user == principal || (user == u"root" && principal == Administrators);
  }
  int GetUsers(KXTList<KXString>&) override { return 0; }
  int CreateUser(KXString const&, KXString&) override { return 1; }
  int DeleteUser(KXString const&) override { return 1; }
  KXString GetEMail(KXString const&) override { return KXString(); }
  KXString GetLogin(KXString const&) override { return KXString(); }
  int SetEMail(KXString const&, KXString const&) override { return 1; }
  int PasswordCheck(KXString&, KXString const&) override { return 1; }
  int SetPassword(KXString const&, KXString const&) override { return 1; }
  int ResetPassword(KXString const&, KXString&) override { return 1; }
};

void Check(KXSecACL const& acl, KXSecPO& store) {
  if (acl.CheckAccess(u"read", u"root", &store) != 0) abort();
  (void)acl.CheckAccess(u"read", u"alice", &store);
  (void)acl.CheckAccess(u"write", KXString(), &store);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  FixedStore store;
  KXStreamBufferConst in(data + 1, static_cast<unsigned>(size - 1));
  if (data[0] & 1) {
    KXSecACL acl;
    (void)acl.Unstream(in);
    Check(acl, store);
    return 0;
  }
  KXXmlDom dom;
  if (KXXmlParser::Parse(in, dom)) return 0;
  KXSecACLSet set;
  (void)set.Unstream(dom);
  for (KXInteger i = 0; i < set.resources.GetCount(); ++i) Check(set.GetACL(set.resources.KeyAt(i)), store);
  Check(set.GetACL(u"unknown"), store);
  return 0;
}
