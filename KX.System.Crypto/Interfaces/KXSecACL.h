#pragma once
// KXSecACL: an access-control list, the pairs of an access (a privilege name,
// or "FullControl" for every privilege) and an identity (a user or group of a
// principal store, or "Everybody" for every logged-in user) that say who may
// exercise which privilege on one resource. Members of "Administrators" pass
// every check; an anonymous request is checked as "Anonymous" and is never
// admitted by "Everybody". Names are exact and case-sensitive.
//
// XML form: an "ACL" element with one "Pair" child per pair (attributes "A",
// the access, and "I", the identity). Binary form (read only): a 32-bit
// little-endian count, then per pair the identity and the access as
// length-prefixed strings (KXStream::FastReadString).

#include "KXObject.h"
#include "KXSecPO.h"
#include "KXString.h"
#include "KXTList.h"

class KXStream;
class KXXmlDom;

class KXSecACL {
 public:
  struct AccessIdentityPair {
    KXString access;
    KXString identity;
  };

  /// The access that stands for every privilege.
  static KXString const FullControl;

  /// The pairs, in the order read.
  KXTList<AccessIdentityPair> pairs;

  /// 0 when the user holds the privilege; 1 otherwise, with "CheckAccess"
  /// (arguments: privilege and user) or "CheckAccess.NoPO" (no store). An
  /// empty user is the anonymous user.
  [[nodiscard]] int CheckAccess(KXString const& privilege, KXString const& user, R<KXSecPO> const& store) const;
  /// Replaces the pairs by those of an "ACL" element: 0, or 1 with
  /// "Unstream.UnknownTag" (argument: the element's name; the list is empty).
  [[nodiscard]] int Unstream(KXXmlDom const& element);
  /// Replaces the pairs by those of the binary form: 0, or 1 with the stream's
  /// read error (the pairs read so far stay, the last possibly half filled).
  [[nodiscard]] int Unstream(KXStream& stream);
};
