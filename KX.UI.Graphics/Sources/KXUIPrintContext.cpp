#include "KXUIPrintContext.h"

#include "KXError.h"
#include "KXPlatError.h"
#include "KXPlatPrint.h"

KX_DEFINE_TYPE(KXUIPrintContext, KXObject)

namespace {
char const kSource[] = "KX.UI.Graphics/Sources/KXUIPrintContext";

KXString PlatformReason() {
  KXString text;
  std::string const& reason = KXPlatError::Last().text;
  if (KXString::FromUTF8(reason.data(), static_cast<KXInteger>(reason.size()), text)) text = KXString();
  return text;
}
}  // namespace

KXVector2 const KXUIPrintContext::_A4(210, 297);

KXUIPrintContext::KXUIPrintContext(KXPlatPrintJob* job) : _job(job) {}

KXUIPrintContext::~KXUIPrintContext() {
  KXErrorKeepScope keep;
  (void)EndDocument();
  delete _job;
}

int KXUIPrintContext::StartPage() {
  _page = _job ? _job->BeginPage() : nullptr;
  if (_page) return 0;
  KXError::SetNonSystemError(kSource, __LINE__, "StartPage.Failed") << PlatformReason();
  return 1;
}

int KXUIPrintContext::EndPage() {
  _page = nullptr;
  if (!_job || _job->EndPage() == 0) return 0;
  KXError::SetNonSystemError(kSource, __LINE__, "EndPage.Failed") << PlatformReason();
  return 1;
}

int KXUIPrintContext::EndDocument() {
  if (_ended) return 0;
  _ended = true;
  _page = nullptr;
  if (!_job || _job->Finish() == 0) return 0;
  KXError::SetNonSystemError(kSource, __LINE__, "EndDocument.Failed") << PlatformReason();
  return 1;
}

KXVector2 KXUIPrintContext::GetResolution() const {
  auto dpi = static_cast<KXFloat>(_job ? _job->ResolutionDpi() : _DPI);
  return KXVector2(dpi, dpi);
}

KXVector2 KXUIPrintContext::GetPageSize() const {
  if (!_job) return KXVector2();
  auto paper = _job->PaperSizeMm();
  return KXVector2(static_cast<KXFloat>(paper.first), static_cast<KXFloat>(paper.second));
}
