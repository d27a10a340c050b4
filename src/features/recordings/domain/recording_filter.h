#pragma once

#include "features/recordings/domain/recording.h"

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

namespace corvanta {

// What the library's search toolbar asks for. Filtering never touches the database: it runs on
// the loaded list, on every keystroke.
struct RecordingFilter {
    QString searchText;
    std::optional<QDate> selectedDate;
    bool returnedOnly = false;
    bool compressedOnly = false;

    bool operator==(const RecordingFilter&) const = default;

    // Indexes into `recordings` of the ones that pass, in list order.
    [[nodiscard]] std::vector<int> apply(const std::vector<Recording>& recordings) const;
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
