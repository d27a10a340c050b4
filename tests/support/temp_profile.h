#pragma once

#include "core/platform/app_folders.h"

#include <QTemporaryDir>

namespace corvanta::test {

// A throw-away user profile: every platform folder below one temporary directory.
class TempProfile {
public:
    TempProfile() : m_folders(AppFolders::under(m_dir.path())) {}
    [[nodiscard]] const AppFolders& folders() const { return m_folders; }
    [[nodiscard]] QString path() const { return m_dir.path(); }
    [[nodiscard]] QString file(const QString& relative) const { return m_dir.filePath(relative); }

private:
    QTemporaryDir m_dir;
    AppFolders m_folders;
};

} // namespace corvanta::test
