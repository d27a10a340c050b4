#pragma once

#include "features/library/domain/recording.h"

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

namespace corvanta {

// The two lists of the sync screen, derived from the recent recordings (newest first) on every
// rebuild.

// Recordings "pending", "uploading" or "failed", in the order given.
[[nodiscard]] std::vector<Recording> uploadQueueOf(const std::vector<Recording>& recent);
// Recordings "uploaded" from the signed-in account; other accounts' uploads are not shown.
[[nodiscard]] std::vector<Recording> uploadedListOf(const std::vector<Recording>& recent,
                                                    const std::optional<QString>& accountEmail);
// Those that finished on `day` (local calendar day); all of them without a day.
[[nodiscard]] std::vector<Recording> finishedOn(const std::vector<Recording>& recordings, std::optional<QDate> day);

// One page of the uploaded list after the search.
struct UploadedPage {
    static constexpr int size = 50;
    int matchCount = 0;
    // Clamped to 1 … pageCount.
    int page = 1;
    // 1 when nothing matches.
    int pageCount = 1;
    std::vector<Recording> entries;

    // "ทั้งหมด 120 รายการ  •  หน้า 1/3"
    [[nodiscard]] QString footerText() const;
};

// Search: trimmed and lower-cased; matches the tracking or the order number, lower-cased.
[[nodiscard]] UploadedPage uploadedPageOf(const std::vector<Recording>& uploaded, const QString& search, int page);

// The link of an uploaded recording: its share URL, else its Drive URL.
[[nodiscard]] std::optional<QString> linkOf(const Recording& recording);

} // namespace corvanta
