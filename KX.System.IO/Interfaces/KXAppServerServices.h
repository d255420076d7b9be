#pragma once
// What the program relies on of the maker's web services. The servers and
// their addresses are outside the program: addresses come from the process
// configuration, never from the code; these are the paths and names of the
// exchanges, each specified with the code that makes it.

namespace KXAppServerServices {

/// GET on the application server: the body is the 16 raw bytes of the key held
/// for the name that follows the path.
inline constexpr char16_t kGetCreateUID[] = u"/GetCreateUID/";
/// The compressed XML exchange carrying the "Commands" document; answer ignored.
inline constexpr char16_t kUploadCommandLog[] = u"/UploadCommandLog";
/// On the error-report server: the compressed XML exchange carrying one report;
/// a request that succeeds counts as delivered.
inline constexpr char16_t kErrorReport[] = u"/ErrorReport";
/// The compressed XML exchange carrying the "HardwareInfo" document.
inline constexpr char16_t kHardwareInfo[] = u"/HardwareInfo";
/// The compressed XML exchange with the request "check-ACL"; an answer whose
/// root text is "true" grants the right.
inline constexpr char16_t kSecurity[] = u"/Security";
inline constexpr char16_t kCheckACL[] = u"check-ACL";
/// The binary requests of the message service.
inline constexpr char16_t kMessage[] = u"/Message";
/// The description document of a build is at the build address + ".xml"; its
/// root attribute "Version" names the newest build.
inline constexpr char16_t kUpdateDescriptionSuffix[] = u".xml";
inline constexpr char16_t kUpdateVersionAttribute[] = u"Version";
/// A failed request answers one of these statuses with an error XML document.
inline constexpr int kErrorStatuses[] = {500, 502};

}  // namespace KXAppServerServices
