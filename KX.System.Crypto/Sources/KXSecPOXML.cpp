#include "KXSecPOXML.h"

#include <sys/stat.h>

#include "KXError.h"
#include "KXEventLog.h"
#include "KXPassword.h"
#include "KXProcessConfig.h"
#include "KXSecFileLock.h"
#include "KXSettings.h"
#include "KXStreamBufferMemory.h"
#include "KXStreamFile.h"
#include "KXXmlDom.h"
#include "KXXmlParser.h"

KX_DEFINE_TYPE(KXSecPOXML, KXSecPO)

namespace {

char const kSource[] = "KX.System.Crypto/Sources/KXSecPOXML";

// The file's modification time to the 100 ns, or the null time when the file
// does not exist. Finer than whole seconds, so that a change made in the same
// second as the last load is still seen.
KXTime ModificationTime(KXFilePath const& path) {
  struct stat st;
  KXString::UTF8 native(path);
  if (stat(native, &st) != 0) return KXTime();
  uint64_t ticks = KXTime::kEpochOffset + static_cast<uint64_t>(st.st_mtim.tv_sec) * 10000000u +
                   static_cast<uint64_t>(st.st_mtim.tv_nsec) / 100u;
  return KXTime(static_cast<KXUInteger>(ticks), static_cast<KXUInteger>(ticks >> 32));
}

}  // namespace

KXSecPOXML::KXSecPOXML() : _folder(GetStoreFolder()) {}

KXSecPOXML::KXSecPOXML(KXFilePath const& folder) : _folder(folder) {}

KXSecPOXML::~KXSecPOXML() = default;

KXFilePath KXSecPOXML::GetStoreFolder() {
  KXFilePath directory;
  (void)KXProcessConfig::GetConfigurationDirectory(directory);
  return directory.IsEmpty() ? KXFilePath::GetLocalConfiguration(KXFilePath::kMakerName) : directory;
}

bool KXSecPOXML::AllowsEmptyPassword() {
  return KXSettings::GetSettings(u"Security", u"Users")->integers.Get(u"AllowEmptyPassword") != 0;
}

int KXSecPOXML::_ReadFile(KXFilePath const& path, KXXmlDom& dom) {
  dom = KXXmlDom();
  if (!path.IsFile()) return 0;
  KXStreamFile file;
  if (file.OpenRead(path)) return 1;
  if (KXXmlParser::Parse(file, dom)) {
    KXError::SetApplicativeError(kSource, __LINE__, "Load.Parse") << path;
    return 1;
  }
  return file.Close();
}

int KXSecPOXML::Load() { return _Load(false); }

int KXSecPOXML::_Load(bool force) {
  KXTime groupsNow = ModificationTime(GetGroupsPath());
  KXTime usersNow = ModificationTime(GetUsersPath());
  if (!force && groupsNow == groupsTime && usersNow == usersTime) return 0;
  KXXmlDom usersDom, groupsDom;
  if (_ReadFile(GetUsersPath(), usersDom) || _ReadFile(GetGroupsPath(), groupsDom)) return 1;

  users = KXTDictionary<KXString, User>();
  _groupNames = KXTHashtable<KXString>();
  groupsTime = groupsNow;
  usersTime = usersNow;
  for (KXXmlDom const& element : usersDom.children) {
    if (element.name != u"User") continue;
    User user;
    user.email = element.GetAttribute(u"EMail");
    user.password = element.GetAttribute(u"Password");
    for (KXXmlDom const& property : element.children)
      if (property.name == u"Property") user.properties.Set(property.GetAttribute(u"name"), property.text);
    users.Set(element.GetAttribute(u"Login"), user);
  }
  for (KXXmlDom const& group : groupsDom.children) {
    if (group.name != u"Group") continue;
    KXString name = group.GetAttribute(u"Name");
    _groupNames.Insert(name);
    for (KXXmlDom const& member : group.children) {
      if (member.name != u"User") continue;
      int found;
      User* user = users.Get(member.text, found);
      if (found) user->groups.Insert(name);
    }
  }
  return 0;
}

int KXSecPOXML::_BeginChange(KXSecFileLock& lock) {
  if (lock.Lock(GetUsersPath())) return 1;
  return _Load(true);
}

int KXSecPOXML::Save() {
  KXXmlDom dom;
  dom.name = u"Users";
  for (KXInteger i = 0; i < users.GetCount(); ++i) {
    User const& user = users.ValueAt(i);
    KXXmlDom* element = dom.children.Add();
    element->name = u"User";
    element->attributes.Set(u"Login", users.KeyAt(i));
    element->attributes.Set(u"EMail", user.email);
    element->attributes.Set(u"Password", user.password);
    for (KXInteger k = 0; k < user.properties.GetCount(); ++k) {
      KXXmlDom* property = element->children.Add();
      property->name = u"Property";
      property->attributes.Set(u"name", user.properties.KeyAt(k));
      property->text = user.properties.ValueAt(k);
    }
  }
  KXStreamBufferMemory bytes;
  if (KXXmlParser::Stream(dom, bytes, 1, 1)) return 1;
  return KXSecSaveFile(_folder, GetUsersPath(), bytes);
}

int KXSecPOXML::_NoUser(int line, char const* key, KXString const& login) {
  KXError::SetNonSystemError(kSource, line, key) << login;
  return 1;
}

bool KXSecPOXML::IsPartOf(KXString const& user, KXString const& principal) {
  (void)Load();
  if (user == principal && principal != Administrators && !_groupNames.Contains(principal)) return true;
  int found;
  User const* entry = users.Get(user, found);
  return found && entry->groups.Contains(principal);
}

int KXSecPOXML::GetUsers(KXTList<KXString>& logins) {
  KXXmlDom dom;
  if (_ReadFile(GetUsersPath(), dom)) return 1;
  for (KXXmlDom const& element : dom.children)
    if (element.name == u"User") logins.Add(element.GetAttribute(u"Login"));
  return 0;
}

int KXSecPOXML::CreateUser(KXString const& login, KXString& password) {
  KXSecFileLock lock;
  if (_BeginChange(lock)) return 1;
  if (login.IsEmpty()) {
    KXError::SetNonSystemError(kSource, __LINE__, "CreateUser.EmptyLogin");
    return 1;
  }
  if (users.Contains(login)) return _NoUser(__LINE__, "CreateUser.UserAlreadyExists", login);
  // An account named like a reserved principal or a group would be granted
  // what the ACLs give that principal or group.
  if (IsReservedName(login) || _groupNames.Contains(login)) return _NoUser(__LINE__, "CreateUser.ReservedName", login);
  password = KXPassword::GeneratePassword();
  User user;
  user.password = KXPassword::GetPasswordHash(password);
  users.Set(login, user);
  return Save();
}

int KXSecPOXML::DeleteUser(KXString const& login) {
  KXSecFileLock lock;
  if (_BeginChange(lock)) return 1;
  if (!users.Contains(login)) return _NoUser(__LINE__, "SetPassword.UserDoeNotExists", login);
  // Rebuilt rather than removed in place, so that the file keeps its order.
  KXTDictionary<KXString, User> kept;
  for (KXInteger i = 0; i < users.GetCount(); ++i)
    if (users.KeyAt(i) != login) kept.Set(users.KeyAt(i), users.ValueAt(i));
  users = kept;
  return Save();
}

KXString KXSecPOXML::GetEMail(KXString const& login) {
  (void)Load();
  return users.Get(login).email;
}

KXString KXSecPOXML::GetLogin(KXString const& email) {
  (void)Load();
  for (KXInteger i = 0; i < users.GetCount(); ++i)
    if (users.ValueAt(i).email == email) return users.KeyAt(i);
  return KXString();
}

int KXSecPOXML::SetEMail(KXString const& login, KXString const& email) {
  KXSecFileLock lock;
  if (_BeginChange(lock)) return 1;
  int found;
  User* user = users.Get(login, found);
  if (!found) return _NoUser(__LINE__, "SetPassword.UserDoeNotExists", login);
  user->email = email;
  return Save();
}

int KXSecPOXML::PasswordCheck(KXString& login, KXString const& password) {
  if (Load()) return 1;
  int found;
  User const* user = users.Get(login, found);
  // Both hashes are computed whatever the login, so that an unknown login
  // takes as long as a wrong password.
  KXString hash = KXPassword::GetPasswordHash(password);
  KXString compat = KXPassword::GetPasswordHashCompat(password);
  if (found) {
    KXString const& stored = user->password;
    bool emptyAllowed = (password.IsEmpty() || stored.IsEmpty()) ? AllowsEmptyPassword() : true;
    if (emptyAllowed) {
      if (stored.IsEmpty() && password.IsEmpty()) return 0;
      if (password == stored || hash == stored || compat == stored) return 0;
      if (password == KXPassword::GetPasswordHash(stored) || password == KXPassword::GetPasswordHashCompat(stored))
        return 0;
    }
  }
  // The caller learns only that the login failed; the log keeps why.
  KXError::SetNonSystemError(kSource, __LINE__, found ? "PasswordCheck.BadPassword" : "SetPassword.BadPassword")
      << login;
  { KXEventLog entry(KXError::GetLastError()); }
  KXError::SetNonSystemError(kSource, __LINE__, "PasswordCheck.BadPassword") << login;
  return 1;
}

int KXSecPOXML::SetPassword(KXString const& login, KXString const& password) {
  KXSecFileLock lock;
  if (_BeginChange(lock)) return 1;
  int found;
  User* user = users.Get(login, found);
  if (!found) return _NoUser(__LINE__, "SetPassword.UserDoeNotExists", login);
  user->password = KXPassword::GetPasswordHash(password);
  return Save();
}

int KXSecPOXML::ResetPassword(KXString const& login, KXString& password) {
  KXSecFileLock lock;
  if (_BeginChange(lock)) return 1;
  int found;
  User* user = users.Get(login, found);
  if (!found) return _NoUser(__LINE__, "SetPassword.UserDoeNotExists", login);
  password = KXPassword::GeneratePassword();
  user->password = KXPassword::GetPasswordHash(password);
  return Save();
}

int KXSecPOXML::GetUserProperties(KXString const& login, KXTList<KXString>& names) {
  if (Load()) return 1;
  User const& user = users.Get(login);
  for (KXInteger i = 0; i < user.properties.GetCount(); ++i) names.Add(user.properties.KeyAt(i));
  return 0;
}

int KXSecPOXML::GetUserProperty(KXString const& login, KXString const& name, KXString& value) {
  if (Load()) return 1;
  value = users.Get(login).properties.Get(name);
  return 0;
}

int KXSecPOXML::SetUserProperty(KXString const& login, KXString const& name, KXString const& value) {
  // Reloaded under the lock like every change: saving the table as last
  // loaded would drop accounts that another program added since.
  KXSecFileLock lock;
  if (_BeginChange(lock)) return 1;
  int found;
  User* user = users.Get(login, found);
  if (!found) return _NoUser(__LINE__, "SetUserProperty.UserNotFound", login);
  user->properties.Set(name, value);
  return Save();
}

int KXSecPOXML::SearchUser(KXTDictionary<KXString, KXString> const& criteria, KXTList<KXString>& logins) {
  if (Load()) return 1;
  for (KXInteger i = 0; i < users.GetCount(); ++i) {
    User const& user = users.ValueAt(i);
    bool match = true;
    for (KXInteger k = 0; match && k < criteria.GetCount(); ++k)
      match = user.properties.Get(criteria.KeyAt(k)) == criteria.ValueAt(k);
    if (match) logins.Add(users.KeyAt(i));
  }
  return 0;
}
