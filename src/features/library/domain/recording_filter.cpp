/*
 * Filters the loaded recording list against the search toolbar's settings, and pages the rows that
 * pass. FilterQuery trims and lower-cases the search text once, then tests a row: first the text
 * against its tracking or order number, then its date, returned flag, compression status and
 * station. apply walks the rows in list order. When it is given a RecordingSearchIndex built from
 * the same list, the index answers the text test and FilterQuery only checks the rest. The paging
 * helpers are plain arithmetic over the count of passing rows.
 */
#include "features/library/domain/recording_filter.h"

#include <algorithm>

namespace corvanta {

namespace {

// ASCII letters fold by adding 32 ('A' 65 becomes 'a' 97) without calling into Qt. Every other
// UTF-16 unit goes through QChar::toLower, one unit in and one unit out.
char16_t lowerOf(QChar c) {
    const char16_t u = c.unicode();
    if (u < 128) return u >= u'A' && u <= u'Z' ? static_cast<char16_t>(u + 32) : u;
    return c.toLower().unicode();
}

// Whether `text` lower-cased contains `lowered`, folding one character at a time: no copy of the
// row and no search table per call, since this runs for every row on every keystroke.
bool containsLowered(QStringView text, QStringView lowered) {
    const qsizetype n = text.size();
    const qsizetype m = lowered.size();
    // An empty needle matches every row.
    if (m == 0) return true;
    const char16_t first = lowered[0].unicode();
    // The bound i + m <= n stops at the last start where the needle still fits. For "AB12" (n=4)
    // and "b1" (m=2), i runs over 0..2, and the match is found at i=1.
    for (qsizetype i = 0; i + m <= n; ++i) {
        if (lowerOf(text[i]) != first) continue;
        qsizetype j = 1;
        while (j < m && lowerOf(text[i + j]) == lowered[j].unicode()) ++j;
        if (j == m) return true;
    }
    return false;
}

void appendLowered(std::u16string& text, const QString& value) {
    for (const QChar c : value) text.push_back(lowerOf(c));
}

// Holds a reference to the filter, so it must not outlive it. Both callers build it on the stack
// inside a RecordingFilter method.
struct FilterQuery {
    // Trimming makes "  ab " search for "ab", and it makes an all-blank search count as no search
    // at all.
    explicit FilterQuery(const RecordingFilter& filter) : text(filter.searchText.trimmed().toLower()), filter(filter) {}

    [[nodiscard]] bool matches(const Recording& r) const {
        // A row passes the text test when its tracking number contains the text, or its order
        // number does (when it has one).
        if (!text.isEmpty() && !containsLowered(r.trackingNumber, text) &&
            !(r.orderNumber && containsLowered(*r.orderNumber, text)))
            return false;
        return matchesOtherThanText(r);
    }

    [[nodiscard]] bool matchesOtherThanText(const Recording& r) const {
        // Only the date part of startedAt is compared; the time of day is ignored.
        if (filter.selectedDate && r.startedAt.date() != *filter.selectedDate) return false;
        if (filter.returnedOnly && !r.isReturnedProduct) return false;
        if (filter.compressedOnly && r.compressionStatus != CompressionStatus::compressed) return false;
        if (!filter.station.isEmpty() && r.stationName != filter.station) return false;
        return true;
    }

    QString text;
    const RecordingFilter& filter;
};

} // namespace

// Builds a new FilterQuery, and so lowers the search text again, on each call. apply builds one
// query for the whole list.
bool RecordingFilter::matches(const Recording& recording) const { return FilterQuery(*this).matches(recording); }

std::vector<int> RecordingFilter::apply(const std::vector<Recording>& recordings,
                                        const RecordingSearchIndex* index) const {
    const FilterQuery query(*this);
    // True when no criterion other than the text is set, so the text alone decides.
    const bool onlyText = !selectedDate && !returnedOnly && !compressedOnly && station.isEmpty();
    std::vector<int> passing;
    passing.reserve(recordings.size());
    for (std::size_t i = 0; i < recordings.size(); ++i) {
        const int row = static_cast<int>(i);
        // The index holds pre-lowered text, so no character is folded per row here. `row` must be
        // within the index, which holds because the index is made from the same list.
        if (index && !query.text.isEmpty()) {
            if (!index->contains(row, query.text)) continue;
            if (onlyText || query.matchesOtherThanText(recordings[i])) passing.push_back(row);
        } else if ((query.text.isEmpty() && onlyText) || query.matches(recordings[i])) {
            passing.push_back(row);
        }
    }
    return passing;
}

// Layout example: rows ("AB1", order "X") and ("C2", no order) give m_text "ab1xc2" and m_starts
// {0,3,4,6,6}.
RecordingSearchIndex::RecordingSearchIndex(const std::vector<Recording>& recordings) {
    // Two starts per row, plus one closing offset.
    m_starts.reserve(recordings.size() * 2 + 1);
    // This is only a reservation; longer text just grows the buffer.
    m_text.reserve(recordings.size() * 24);
    for (const auto& r : recordings) {
        m_starts.push_back(static_cast<std::uint32_t>(m_text.size()));
        appendLowered(m_text, r.trackingNumber);
        m_starts.push_back(static_cast<std::uint32_t>(m_text.size()));
        if (r.orderNumber) appendLowered(m_text, *r.orderNumber);
    }
    // The closing offset gives the last row's order number an end.
    m_starts.push_back(static_cast<std::uint32_t>(m_text.size()));
}

bool RecordingSearchIndex::contains(int row, QStringView lowered) const {
    // Row r's tracking number spans m_starts[2r]..[2r+1], and its order number spans
    // [2r+1]..[2r+2]. In the example, row 1 has tracking 4..6 ("c2") and order 6..6 (empty).
    const auto at = static_cast<std::size_t>(row) * 2;
    // A view over the query's own UTF-16 units, with nothing copied.
    const std::u16string_view needle(reinterpret_cast<const char16_t*>(lowered.utf16()),
                                     static_cast<std::size_t>(lowered.size()));
    const std::u16string_view all(m_text);
    const auto tracking = all.substr(m_starts[at], m_starts[at + 1] - m_starts[at]);
    const auto order = all.substr(m_starts[at + 1], m_starts[at + 2] - m_starts[at + 1]);
    // Each field is searched on its own, so a match never runs across the end of one number into
    // the start of the next.
    return tracking.find(needle) != std::u16string_view::npos || order.find(needle) != std::u16string_view::npos;
}

int RecordingPaging::pageCount(int count, int pageSize) {
    // No rows still give one page, so page 1 can always be shown.
    if (count <= 0 || pageSize <= 0) return 1;
    // Ceiling division: 25 rows at 10 per page give (25+9)/10 = 3.
    return (count + pageSize - 1) / pageSize;
}

// max(1, pageCount) keeps the clamp range valid (low not above high) when pageCount is 0 or
// negative.
int RecordingPaging::shownPage(int currentPage, int pageCount) { return std::clamp(currentPage, 1, std::max(1, pageCount)); }

std::vector<int> RecordingPaging::visiblePageNumbers(int pageCount, int currentPage) {
    std::vector<int> pages;
    if (pageCount <= 7) {
        for (int page = 1; page <= pageCount; ++page) pages.push_back(page);
        return pages;
    }
    // Example with 20 pages and current page 1: the candidates are {1,20,0,1,2}. 0 is dropped,
    // sorting gives {1,1,2,20}, and unique leaves {1,2,20}.
    for (const int page : {1, pageCount, currentPage - 1, currentPage, currentPage + 1}) {
        if (page >= 1 && page <= pageCount) pages.push_back(page);
    }
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    return pages;
}

} // namespace corvanta
