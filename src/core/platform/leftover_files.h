#pragma once

#include <QCoroTask>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace corvanta {

// Files a producer writes while it works and that a killed worker can leave half-written: where
// they are and how to tell a leftover from a finished file. Each producer of derived files (the
// evidence band, compression, ...) describes its own.
struct LeftoverRule {
    QString folder;           // looked at without descending into sub-folders
    QStringList nameFilters;  // wildcard names, e.g. "*.overlay.mp4"
    // Whether a matching file is a leftover; none means every match is. Runs off the UI thread.
    std::function<bool(const QFileInfo&)> isLeftover;
};

// Deletes, once at start-up and before any worker runs, what killed workers left behind. Only
// derived files the rules name are touched; what the operator made never matches a rule.
class LeftoverFiles final {
public:
    LeftoverFiles& add(LeftoverRule rule);
    // The paths deleted. A file that cannot be deleted is skipped (the next start tries again).
    [[nodiscard]] QCoro::Task<QStringList> sweep() const;

private:
    std::vector<LeftoverRule> m_rules;
};

} // namespace corvanta
