#pragma once
// KXSecPOXML: the principal store kept in two XML files of the store folder
// (the configuration directory, else the per-user configuration folder):
// "Users.xml" (root "Users"; one "User" per account with the attributes
// "Login", "EMail" and "Password" and "Property" children named by "name"),
// which the store reads and rewrites, and "Groups.xml" (one "Group" per group,
// named by "Name", with a "User" child per member login), which it only reads.
// The table is reloaded whenever either file's modification time changes; a
// missing file reads as empty. Every change reloads, changes and saves under
// an exclusive lock, and "Users.xml" is replaced atomically with mode 0600.
// Only password hashes are stored; a generated password exists only in the
// caller's variable.

#include "KXFilePath.h"
#include "KXSecPO.h"
#include "KXTDictionary.h"
#include "KXTHashtable.h"
#include "KXTime.h"

class KXSecFileLock;
class KXXmlDom;

class KXSecPOXML : public KXSecPO {
  KX_DECLARE_TYPE()

 public:
  struct User {
    /// The stored password: normally the text of KXPassword::GetPasswordHash.
    KXString password;
    KXString email;
    /// Named properties, in file order.
    KXTDictionary<KXString, KXString> properties;
    /// Names of the groups the user belongs to.
    KXTHashtable<KXString> groups;
  };

  /// A store in the store folder (GetStoreFolder); nothing is read yet.
  KXSecPOXML();
  /// A store in another folder.
  explicit KXSecPOXML(KXFilePath const& folder);
  ~KXSecPOXML() override;

  /// The folder of the installation's store files: the configuration
  /// directory when one is set, else the maker's per-user configuration folder.
  static KXFilePath GetStoreFolder();
  /// Whether an account stored without a password opens with an empty
  /// password: the integer "AllowEmptyPassword" of the settings set
  /// "Security_Users", 0 (no) unless set.
  static bool AllowsEmptyPassword();

  KXFilePath GetUsersPath() const { return _folder + KXString(u"Users.xml"); }
  KXFilePath GetGroupsPath() const { return _folder + KXString(u"Groups.xml"); }

  /// Brings the table up to date with both files (read only when a
  /// modification time changed): 0, or 1 with the file's or parser's error
  /// (the table stays as it was).
  [[nodiscard]] int Load();
  /// Writes "Users.xml" from the table, atomically, mode 0600: 0, or 1 with
  /// the stream's error.
  [[nodiscard]] int Save();

  /// True when user equals principal (unless principal is "Administrators" or
  /// the name of a group, which only membership gives) or when user belongs to
  /// the group principal.
  bool IsPartOf(KXString const& user, KXString const& principal) override;
  /// Appends the logins of "Users.xml", read afresh, in file order: 0, or 1
  /// when the file exists but cannot be read or parsed.
  [[nodiscard]] int GetUsers(KXTList<KXString>& logins) override;
  /// 1 with "CreateUser.UserAlreadyExists" or "CreateUser.ReservedName" (a
  /// reserved principal name or the name of a group), or the load or save
  /// error.
  [[nodiscard]] int CreateUser(KXString const& login, KXString& password) override;
  /// 1 with "SetPassword.UserDoeNotExists", or the load or save error.
  [[nodiscard]] int DeleteUser(KXString const& login) override;
  KXString GetEMail(KXString const& login) override;
  KXString GetLogin(KXString const& email) override;
  /// 1 with "SetPassword.UserDoeNotExists", or the load or save error.
  [[nodiscard]] int SetEMail(KXString const& login, KXString const& email) override;
  /// 0 when the password (or one of its hashes) matches the stored one. A
  /// refusal records "PasswordCheck.BadPassword" with the login whether the
  /// login is unknown or the password wrong; the event log keeps which.
  [[nodiscard]] int PasswordCheck(KXString& login, KXString const& password) override;
  /// 1 with "SetPassword.UserDoeNotExists", or the load or save error.
  [[nodiscard]] int SetPassword(KXString const& login, KXString const& password) override;
  /// 1 with "SetPassword.UserDoeNotExists", or the load or save error.
  [[nodiscard]] int ResetPassword(KXString const& login, KXString& password) override;

  /// Appends the user's property names in table order (none for an unknown
  /// login): 0, or 1 when loading fails.
  [[nodiscard]] int GetUserProperties(KXString const& login, KXTList<KXString>& names);
  /// The property's value, empty when the user or the property is absent: 0,
  /// or 1 when loading fails.
  [[nodiscard]] int GetUserProperty(KXString const& login, KXString const& name, KXString& value);
  /// 1 with "SetUserProperty.UserNotFound", or the load or save error.
  [[nodiscard]] int SetUserProperty(KXString const& login, KXString const& name, KXString const& value);
  /// Appends the logins of the users whose properties (empty when absent)
  /// equal every criterion; empty criteria select every user. 0, or 1 when
  /// loading fails.
  [[nodiscard]] int SearchUser(KXTDictionary<KXString, KXString> const& criteria, KXTList<KXString>& logins);

  /// Users by login, in file order.
  KXTDictionary<KXString, User> users;
  /// Modification times of the files when last loaded (null: missing).
  KXTime groupsTime;
  KXTime usersTime;

 private:
  /// Reads both files when force is set or a modification time changed.
  [[nodiscard]] int _Load(bool force);
  /// Takes the store's lock and reloads both files, before a change: 0 or 1.
  [[nodiscard]] int _BeginChange(KXSecFileLock& lock);
  /// Reads a file into dom; a missing file gives an empty element.
  [[nodiscard]] static int _ReadFile(KXFilePath const& path, KXXmlDom& dom);
  /// Records an absent login with the key and returns 1.
  [[nodiscard]] static int _NoUser(int line, char const* key, KXString const& login);

  KXFilePath _folder;
  /// Every group named by "Groups.xml", members or not.
  KXTHashtable<KXString> _groupNames;
};
