/*
 * Pure functions that turn the recent recordings into what the sync screen lists: the upload
 * queue, the uploaded list, a day filter, one searched page and a recording's link. None keeps
 * state and each returns copies, so callers may rebuild them on every render.
 */
#include "features/sync/presentation/sync_lists.h"

#include <algorithm>

namespace corvanta {

std::vector<Recording> uploadQueueOf(const std::vector<Recording>& recent) {
    std::vector<Recording> queue;
    for (const auto& recording : recent) {
        const auto status = recording.syncStatus;
        if (status == SyncStatus::pending || status == SyncStatus::uploading || status == SyncStatus::failed)
            queue.push_back(recording);
    }
    return queue;
}

std::vector<Recording> uploadedListOf(const std::vector<Recording>& recent, const std::optional<QString>& accountEmail) {
    std::vector<Recording> uploaded;
    for (const auto& recording : recent)
        if (recording.syncStatus == SyncStatus::uploaded && recording.googleAccountEmail == accountEmail)
            uploaded.push_back(recording);
    return uploaded;
}

std::vector<Recording> finishedOn(const std::vector<Recording>& recordings, std::optional<QDate> day) {
    if (!day) return recordings;
    std::vector<Recording> kept;
    for (const auto& recording : recordings)
        if (recording.finishedAt.toLocalTime().date() == *day) kept.push_back(recording);
    return kept;
}

QString UploadedPage::footerText() const {
    return QStringLiteral("ทั้งหมด %1 รายการ  •  หน้า %2/%3").arg(matchCount).arg(page).arg(pageCount);
}

UploadedPage uploadedPageOf(const std::vector<Recording>& uploaded, const QString& search, int page) {
    const QString query = search.trimmed().toLower();
    std::vector<const Recording*> matching;
    for (const auto& recording : uploaded) {
        if (query.isEmpty() || recording.trackingNumber.toLower().contains(query) ||
            (recording.orderNumber && recording.orderNumber->toLower().contains(query)))
            matching.push_back(&recording);
    }
    UploadedPage result;
    result.matchCount = static_cast<int>(matching.size());
    // Ceiling division: 120 matches give (120 + 49) / 50 = 3 pages. 0 matches give 0, which is
    // raised to 1 so the footer reads page 1/1.
    result.pageCount = std::max(1, (result.matchCount + UploadedPage::size - 1) / UploadedPage::size);
    result.page = std::clamp(page, 1, result.pageCount);
    // If page 5 is asked for and there are 3 pages, the page clamps to 3 and copying starts at
    // index 100, giving the last 20 matches.
    const auto first = static_cast<std::size_t>((result.page - 1) * UploadedPage::size);
    for (std::size_t i = first; i < matching.size() && i < first + UploadedPage::size; ++i)
        result.entries.push_back(*matching[i]);
    return result;
}

std::optional<QString> linkOf(const Recording& recording) {
    // An empty share URL counts as none and falls through to the Drive URL. With both absent or
    // empty there is no link.
    if (recording.shareUrl && !recording.shareUrl->isEmpty()) return recording.shareUrl;
    if (recording.driveUrl && !recording.driveUrl->isEmpty()) return recording.driveUrl;
    return std::nullopt;
}

} // namespace corvanta
