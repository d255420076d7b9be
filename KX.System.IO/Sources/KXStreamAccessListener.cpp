#include "KXStreamAccessListener.h"

KX_DEFINE_TYPE(KXStreamAccessListener, KXObject)

KXStreamAccessListener::~KXStreamAccessListener() = default;

int KXStreamAccessListener::OnGetStream(KXString const&, R<KXStream> const&) { return 0; }
int KXStreamAccessListener::OnWrite(KXString const&, KXStream const&) { return 0; }
int KXStreamAccessListener::OnDelete(KXString const&) { return 0; }
int KXStreamAccessListener::OnRename(KXString const&, KXString const&) { return 0; }
int KXStreamAccessListener::OnGetStreams(KXString const&, KXTList<KXString> const&) { return 0; }
int KXStreamAccessListener::OnGetFolders(KXString const&, KXTList<KXString> const&) { return 0; }
int KXStreamAccessListener::OnSearch(KXString const&, KXString const&, KXTList<KXString> const&) { return 0; }
int KXStreamAccessListener::OnError(KXError const&) { return 0; }
