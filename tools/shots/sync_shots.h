#pragma once

#include <QString>

namespace corvanta::shots {

// The sync page against a local fake of Google: restoring, the sign-in card (waiting for the
// browser, refused), the upload queue (failed at 40 %, uploading, pending; a chosen day; a pass
// running), the uploaded list (selection, last page, the delete question), light and dark. Needs
// the Secret Service (run under tools/with_secret_service.sh). Returns the exit code.
int syncScreens(const QString& outDir);

} // namespace corvanta::shots
