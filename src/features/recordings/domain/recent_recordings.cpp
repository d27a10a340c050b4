/*
 * Holds the recent recordings as an async state that loads once on construction and again on each
 * invalidate. Each reload takes a new generation number, and only the newest reload may publish. A
 * first load fetches a short head and shows it while the full list is still loading.
 */
#include "features/recordings/domain/recent_recordings.h"

#include "features/recordings/domain/recording_repository.h"

#include "core/async/fire_and_forget.h"

#include <QPointer>

namespace corvanta {

RecentRecordings::RecentRecordings(std::shared_ptr<RecordingRepository> repository)
    : StateController(AsyncValue<std::vector<Recording>>::loading()), m_repository(std::move(repository)) {
    (void)reload();
}

QCoro::Task<> RecentRecordings::reload() {
    // A reload started later raises the counter, so this one's results are dropped at each
    // generation check.
    const auto generation = ++m_generation;
    const bool firstLoad = !state().hasValue();
    if (!state().isLoading()) publish(state().toLoading());
    // The object may be destroyed while a query is awaited, so the QPointer is checked after each
    // await, and the repository is held by a local copy.
    QPointer<RecentRecordings> self(this);
    auto repository = m_repository;
    AsyncValue<std::vector<Recording>> next;
    try {
        if (firstLoad) {
            auto head = co_await repository->getRecent(headLimit);
            if (!self || generation != self->m_generation) co_return;
            // A head shorter than headLimit already holds every recent row, so the second, larger
            // query is skipped.
            if (head.size() < static_cast<std::size_t>(headLimit)) {
                self->publish(AsyncValue<std::vector<Recording>>::data(std::move(head)));
                co_return;
            }
            self->publish(AsyncValue<std::vector<Recording>>::loading(std::move(head)));
        }
        next = AsyncValue<std::vector<Recording>>::data(co_await repository->getRecent(limit));
    } catch (...) {
        if (!self) co_return;
        // The error keeps the previous list, if any, so the rows stay visible beside the failure.
        next = AsyncValue<std::vector<Recording>>::error(std::current_exception(), self->state().value());
    }
    if (!self || generation != self->m_generation) co_return;
    self->publish(std::move(next));
}

} // namespace corvanta

namespace corvanta {

void RecentRecordings::invalidate() { fireAndForget(reload()); }

} // namespace corvanta
