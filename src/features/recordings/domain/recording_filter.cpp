/*
 * Filters the loaded recordings by search text, day, returned flag and compression, and computes
 * the numbers for the pager. Both filter entry points build a Query, which trims and lower-cases
 * the search text once and then tests each row against it.
 */
#include "features/recordings/domain/recording_filter.h"

#include <algorithm>

namespace corvanta {

namespace {

struct Query {
    explicit Query(const RecordingFilter& filter) : text(filter.searchText.trimmed().toLower()), filter(filter) {}

    // Case-insensitive containment instead of lower-casing each row: no allocation per row
    // while the operator types over a whole library.
    [[nodiscard]] bool matches(const Recording& r) const {
        // Empty text lets every row pass. Otherwise the row passes when the tracking number or the
        // order number, if there is one, contains the text.
        if (!text.isEmpty() && !r.trackingNumber.contains(text, Qt::CaseInsensitive) &&
            !(r.orderNumber && r.orderNumber->contains(text, Qt::CaseInsensitive)))
            return false;
        if (filter.selectedDate && r.startedAt.date() != *filter.selectedDate) return false;
        if (filter.returnedOnly && !r.isReturnedProduct) return false;
        if (filter.compressedOnly && r.compressionStatus != CompressionStatus::compressed) return false;
        return true;
    }

    QString text;
    // This is a reference, so a Query must not outlive the RecordingFilter it was built from.
    const RecordingFilter& filter;
};

} // namespace

bool RecordingFilter::matches(const Recording& recording) const { return Query(*this).matches(recording); }

std::vector<int> RecordingFilter::apply(const std::vector<Recording>& recordings) const {
    const Query query(*this);
    std::vector<int> passing;
    passing.reserve(recordings.size());
    for (std::size_t i = 0; i < recordings.size(); ++i) {
        if (query.matches(recordings[i])) passing.push_back(static_cast<int>(i));
    }
    return passing;
}

int RecordingPaging::pageCount(int count, int pageSize) {
    if (count <= 0 || pageSize <= 0) return 1;
    // Ceiling division: 45 rows at 20 per page give (45 + 19) / 20 = 3 pages.
    return (count + pageSize - 1) / pageSize;
}

// std::max keeps the upper bound at least 1, so clamp gets lo <= hi even when pageCount is 0.
int RecordingPaging::shownPage(int currentPage, int pageCount) { return std::clamp(currentPage, 1, std::max(1, pageCount)); }

std::vector<int> RecordingPaging::visiblePageNumbers(int pageCount, int currentPage) {
    std::vector<int> pages;
    if (pageCount <= 7) {
        for (int page = 1; page <= pageCount; ++page) pages.push_back(page);
        return pages;
    }
    // With 10 pages and current page 1, the candidates are 1, 10, 0, 1 and 2. Dropping 0, sorting
    // and removing the duplicate leave 1, 2, 10.
    for (const int page : {1, pageCount, currentPage - 1, currentPage, currentPage + 1}) {
        if (page >= 1 && page <= pageCount) pages.push_back(page);
    }
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    return pages;
}

} // namespace corvanta
