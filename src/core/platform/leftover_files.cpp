/*
 * Collects leftover rules and, on a background thread, deletes every file they match, returning
 * the paths that were removed.
 */
#include "core/platform/leftover_files.h"

#include "core/async/run_on.h"

#include <QDir>
#include <QFile>

namespace corvanta {

LeftoverFiles& LeftoverFiles::add(LeftoverRule rule) {
    m_rules.push_back(std::move(rule));
    return *this;
}

QCoro::Task<QStringList> LeftoverFiles::sweep() const {
    // The rules are copied into the job, so the background work does not read this object's
    // vector.
    auto sweeping = runInBackground([rules = m_rules] {
        QStringList removed;
        for (const auto& rule : rules) {
            if (rule.folder.isEmpty()) continue;
            const QDir folder(rule.folder);
            const auto entries = folder.entryInfoList(rule.nameFilters, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
            for (const auto& entry : entries) {
                // A rule without a predicate removes every file whose name matches; symbolic links
                // are never listed.
                if (rule.isLeftover && !rule.isLeftover(entry)) continue;
                if (QFile::remove(entry.absoluteFilePath())) removed << entry.absoluteFilePath();
            }
        }
        return removed;
    });
    co_return co_await std::move(sweeping);
}

} // namespace corvanta
