#pragma once

#include "features/library/domain/recording.h"

#include <QDate>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvanta {

// The lower-cased tracking and order numbers of a loaded list, side by side in one buffer: the
// search reads them in a row instead of following two pointers per recording.
class RecordingSearchIndex {
public:
    explicit RecordingSearchIndex(const std::vector<Recording>& recordings);
    // Whether row `row`'s tracking number or order number contains `lowered` (already lower-case).
    [[nodiscard]] bool contains(int row, QStringView lowered) const;
    [[nodiscard]] std::size_t size() const { return m_starts.size() / 2; }

private:
    std::u16string m_text;
    // Per row: where its tracking number and its order number start; each ends where the next begins.
    std::vector<std::uint32_t> m_starts;
};

// What the library's search toolbar asks for. Filtering never touches the database: it runs on
// the loaded list, on every keystroke.
struct RecordingFilter {
    QString searchText;
    std::optional<QDate> selectedDate;
    bool returnedOnly = false;
    bool compressedOnly = false;
    // The station that recorded it (a registry several stations share); empty: every station.
    QString station;

    bool operator==(const RecordingFilter&) const = default;

    // Indexes into `recordings` of the ones that pass, in list order. `index`, when given, must
    // have been made from `recordings`.
    [[nodiscard]] std::vector<int> apply(const std::vector<Recording>& recordings,
                                         const RecordingSearchIndex* index = nullptr) const;
    [[nodiscard]] bool matches(const Recording& recording) const;
};

// Paging of `count` filtered rows.
struct RecordingPaging {
    // 1 for an empty list.
    [[nodiscard]] static int pageCount(int count, int pageSize);
    // The page shown for `currentPage`: clamped to 1..pageCount (the stored page stays as it is).
    [[nodiscard]] static int shownPage(int currentPage, int pageCount);
    // The page buttons: every page up to 7 pages; beyond, the first, the last and the current
    // one with its neighbours, ascending.
    [[nodiscard]] static std::vector<int> visiblePageNumbers(int pageCount, int currentPage);
};

} // namespace corvanta
