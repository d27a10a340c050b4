#include "features/library/domain/recent_recordings.h"

#include "features/library/domain/recording_repository.h"

#include "core/async/fire_and_forget.h"

#include <QPointer>
#include <QSet>

#include <algorithm>

namespace corvanta {

RecentRecordings::RecentRecordings(std::shared_ptr<RecordingRepository> repository)
    : StateController(AsyncValue<std::vector<Recording>>::loading()), m_repository(std::move(repository)) {
    (void)reload();
}

QCoro::Task<> RecentRecordings::reload() {
    const auto generation = ++m_generation;
    const bool firstLoad = !state().hasValue();
    if (!state().isLoading()) publish(state().toLoading());
    QPointer<RecentRecordings> self(this);
    auto repository = m_repository;
    AsyncValue<std::vector<Recording>> next;
    try {
        if (firstLoad) {
            auto head = co_await repository->getRecent(headLimit);
            if (!self || generation != self->m_generation) co_return;
            if (head.size() < static_cast<std::size_t>(headLimit)) {
                self->publish(AsyncValue<std::vector<Recording>>::data(std::move(head)));
                co_return;
            }
            self->publish(AsyncValue<std::vector<Recording>>::loading(std::move(head)));
        }
        next = AsyncValue<std::vector<Recording>>::data(co_await repository->getRecent(limit));
    } catch (...) {
        if (!self) co_return;
        next = AsyncValue<std::vector<Recording>>::error(std::current_exception(), self->state().value());
    }
    if (!self || generation != self->m_generation) co_return;
    self->publish(std::move(next));
}

} // namespace corvanta

namespace corvanta {

void RecentRecordings::invalidate() { fireAndForget(reload()); }

QCoro::Task<> RecentRecordings::refreshRows(QStringList uuids) {
    // A list still loading may have been read before the change: only a newer load can be trusted.
    if (uuids.isEmpty() || !state().hasValue() || state().isLoading() || state().hasError()) {
        co_await reload();
        co_return;
    }
    const auto generation = m_generation;
    QPointer<RecentRecordings> self(this);
    auto repository = m_repository;
    std::vector<Recording> rows;
    try {
        rows = co_await repository->getByUuids(uuids);
    } catch (...) {
        // The list on screen stays; the next change or reload brings the rows.
        co_return;
    }
    // A reload started meanwhile reads these rows itself.
    if (!self || generation != self->m_generation || !self->state().hasValue()) co_return;
    std::vector<Recording> next = *self->state().value();
    const QSet<QString> named(uuids.cbegin(), uuids.cend());
    std::erase_if(next, [&named](const Recording& r) { return named.contains(r.uuid); });
    // Newest finish first; a row joins ahead of those that finished at the same moment, as the
    // newest written one reads first.
    for (auto& row : rows) {
        const auto place = std::partition_point(next.begin(), next.end(), [&row](const Recording& r) {
            return r.finishedAt > row.finishedAt;
        });
        next.insert(place, std::move(row));
    }
    if (next.size() > static_cast<std::size_t>(limit)) next.resize(static_cast<std::size_t>(limit));
    self->publish(AsyncValue<std::vector<Recording>>::data(std::move(next)));
}

} // namespace corvanta
