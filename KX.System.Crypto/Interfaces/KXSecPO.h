#pragma once
// KXSecPO: a principal store, which knows the users of an installation, the
// groups they belong to, their e-mail addresses and password hashes. It
// answers the one question access-control lists ask (IsPartOf) and offers the
// account operations. Three principal names are reserved, exact and
// case-sensitive: "Everybody" (every logged-in user), "Anonymous" (the user
// of a request without login) and "Administrators" (the group whose members
// pass every access check).

#include "KXObject.h"
#include "KXString.h"
#include "KXTList.h"
#include "KXType.h"

class KXSecPO : public KXObject {
  KX_DECLARE_TYPE()

 public:
  static KXString const Everybody;
  static KXString const Anonymous;
  static KXString const Administrators;

  ~KXSecPO() override;

  /// Whether the name is one of the three reserved principal names.
  static bool IsReservedName(KXString const& name);

  /// Whether the user is the principal or a member of the group it names.
  virtual bool IsPartOf(KXString const& user, KXString const& principal) = 0;
  /// Appends every login: 0 or 1.
  [[nodiscard]] virtual int GetUsers(KXTList<KXString>& logins) = 0;
  /// Adds an account with a generated password, handed back in password: 0 or 1.
  [[nodiscard]] virtual int CreateUser(KXString const& login, KXString& password) = 0;
  /// Removes an account: 0 or 1.
  [[nodiscard]] virtual int DeleteUser(KXString const& login) = 0;
  /// The account's e-mail address; empty when unknown.
  virtual KXString GetEMail(KXString const& login) = 0;
  /// The login of the first account with that e-mail address; empty when none.
  virtual KXString GetLogin(KXString const& email) = 0;
  /// Sets the account's e-mail address: 0 or 1.
  [[nodiscard]] virtual int SetEMail(KXString const& login, KXString const& email) = 0;
  /// 0 when the password opens the account, 1 otherwise.
  [[nodiscard]] virtual int PasswordCheck(KXString& login, KXString const& password) = 0;
  /// Stores the hash of a new password: 0 or 1.
  [[nodiscard]] virtual int SetPassword(KXString const& login, KXString const& password) = 0;
  /// Generates a new password, handed back in password, and stores its hash: 0 or 1.
  [[nodiscard]] virtual int ResetPassword(KXString const& login, KXString& password) = 0;
};
