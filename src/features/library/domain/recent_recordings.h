#pragma once

#include "core/async/async_value.h"
#include "core/model/state_controller.h"
#include "features/library/domain/recording.h"

#include <QCoroTask>

#include <memory>
#include <vector>

namespace corvanta {

class RecordingRepository;

// The library's list of recent recordings (loading, data or error). Anything that changes rows
// calls `reload`; the screens that show the list observe `changed()`.
class RecentRecordings final : public StateController<AsyncValue<std::vector<Recording>>> {
    Q_OBJECT
public:
    static constexpr int limit = 100000;
    // The first load reads this many rows first and publishes them as loading with a value, so
    // a library of 100000 clips shows its first page (at most 200 rows) before the whole list.
    static constexpr int headLimit = 200;

    // Starts the first load at once.
    explicit RecentRecordings(std::shared_ptr<RecordingRepository> repository);

    // Reads the list again; while it loads the last list stays visible (on the first load, the
    // newest `headLimit` rows). When reloads overlap, the
    // list of the newest one wins. Never fails: a failure becomes the error state.
    [[nodiscard]] QCoro::Task<> reload();
    // What a writer calls after changing rows: starts a reload without waiting for it. (The entry
    // itself is never dropped from the container: screens hold it and observe `changed()`.)
    void invalidate();
    // Rows another station changed: reads just those and puts them in place (a row no longer
    // there leaves the list) without loading again. Before the first list, or for an empty list
    // of uuids (changes may have been missed), a whole reload instead.
    [[nodiscard]] QCoro::Task<> refreshRows(QStringList uuids);

private:
    std::shared_ptr<RecordingRepository> m_repository;
    quint64 m_generation = 0;
};

} // namespace corvanta
