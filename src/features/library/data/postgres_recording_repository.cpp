/*
 * Implements the shared recordings registry on a PostgreSQL server through libpqxx. Every
 * statement is a lambda passed to Shared::onServer, which runs it on the executor through
 * RegistryServer::guarded, so all statements share one connection and a lost link becomes
 * RegistryUnreachable. start() resolves the address, hands it to the worker, counts the outbox and
 * finishes the ready promise that every read and write awaits first. insert() writes directly only
 * while nothing waits in the outbox; otherwise, or when the link drops, the row is appended to the
 * outbox, and sendWaitingRows drains it in batches whenever the single-shot retry timer fires.
 */
#include "features/library/data/postgres_recording_repository.h"

#include "core/async/fire_and_forget.h"
#include "core/async/serial_executor.h"
#include "core/errors/app_error.h"
#include "core/logging/app_logger.h"
#include "features/library/data/postgres_registry_schema.h"
#include "features/library/data/recording_columns.h"
#include "features/library/data/recording_outbox.h"
#include "features/library/data/registry_listener.h"
#include "features/library/data/registry_rows.h"
#include "features/library/domain/recording_registry_events.h"

#include <pqxx/pqxx>

#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>

namespace corvanta {

using namespace registry;

// The tracking number index, walked backwards from the newest finish.
const char* const kRegistryLatestByTrackingCondition =
    "WHERE tracking_number = $1 AND deleted_at IS NULL ORDER BY finished_at DESC, id DESC LIMIT 1";

namespace {

// The server cannot be reached (or went away during the statement): a registration goes to the
// outbox instead.
class RegistryUnreachable final : public AppError {
public:
    using AppError::AppError;
};

// Rows read and sent per outbox round; e.g. 450 waiting rows go as 200, 200 and 50, each batch
// crossed off before the next is read.
constexpr int kOutboxBatch = 200;

// SQLSTATE classes of a lost link: connection exceptions, and the server shutting down.
bool isLinkFailure(const std::string& state) {
    // A prefix test: rfind at position 0 is true for any state beginning with "08", such as
    // "08006", while the three 57P codes are matched exactly.
    return state.rfind("08", 0) == 0 || state == "57P01" || state == "57P02" || state == "57P03";
}

} // namespace

// What statements use, on the worker thread only (the atomics are read elsewhere).
struct RegistryServer {
    // Set only by start() through the executor; while it is empty, require() refuses every
    // statement.
    std::string uri;
    QString startFailure;
    std::unique_ptr<pqxx::connection> connection;
    bool schemaReady = false;
    std::shared_ptr<AppLogger> logger;
    // Written by require() and lose() on the worker, and read by insert() and sendWaitingRows on
    // the caller's thread; it starts true, so the first insert tries the server directly.
    std::atomic<bool> online{true};
    // Shared with the listener as its ownBackend; each new connection stores its backend process
    // id here.
    std::shared_ptr<std::atomic<int>> backend = std::make_shared<std::atomic<int>>(0);

    pqxx::connection& require() {
        if (uri.empty())
            throw StateError(startFailure.isEmpty() ? QStringLiteral("The recordings registry has not been started.")
                                                    : startFailure);
        // A closed or lost connection is replaced before the statement runs, so the statement
        // after a lose() reconnects; a failed connect throws from here into guarded's handlers.
        if (!connection || !connection->is_open()) {
            connection.reset();
            connection = std::make_unique<pqxx::connection>(uri);
            backend->store(connection->backendpid());
        }
        // Tried again on the next statement when it failed (a server refusing the step).
        if (!schemaReady) {
            prepareRegistrySchema(*connection, *logger);
            // Set only after the schema step returns, so a step that throws leaves it false.
            schemaReady = true;
        }
        // Any statement that gets this far marks the link as up again; this is how a probe in
        // sendWaitingRows ends the offline state.
        online = true;
        return *connection;
    }

    [[noreturn]] void lose(const char* what) {
        // Dropping the connection makes the next require() open a fresh one; online false keeps
        // insert() off the direct path until a statement succeeds.
        connection.reset();
        online = false;
        throw RegistryUnreachable(QStringLiteral("The recordings registry cannot be reached: ") +
                                  QString::fromUtf8(what).trimmed());
    }

    // Runs `fn` on the open connection; a lost link becomes RegistryUnreachable, a refused
    // statement an AppError with the server's words.
    template <class F>
    auto guarded(F& fn) -> decltype(fn(std::declval<pqxx::connection&>())) {
        // The handlers run from most specific to least: unique_violation must come before
        // sql_error, and broken_connection and in_doubt_error before failure, or the broader
        // handler would catch them. lose() never returns, so no handler needs a value.
        try {
            return fn(require());
        } catch (const pqxx::broken_connection& e) {
            lose(e.what());
        } catch (const pqxx::in_doubt_error& e) {
            lose(e.what());
        } catch (const pqxx::unique_violation& e) {
            throw AppError(QStringLiteral("The recordings registry refused the row: ") + QString::fromUtf8(e.what()).trimmed());
        } catch (const pqxx::sql_error& e) {
            // A refused statement on a connection that has closed under it counts as a lost link,
            // not as a refusal.
            if (isLinkFailure(e.sqlstate()) || !connection || !connection->is_open()) lose(e.what());
            throw AppError(QStringLiteral("The recordings registry failed: ") + QString::fromUtf8(e.what()).trimmed());
        } catch (const pqxx::failure& e) {
            if (!connection || !connection->is_open()) lose(e.what());
            throw AppError(QStringLiteral("The recordings registry failed: ") + QString::fromUtf8(e.what()).trimmed());
        }
    }
};

// The state shared by every operation and by the retry timer; coroutines hold it through
// shared_ptr, so it stays alive while they run.
struct PostgresRecordingRepository::Shared {
    Options options;
    std::shared_ptr<SerialExecutor> executor = std::make_shared<SerialExecutor>("registry");
    std::shared_ptr<RegistryServer> server = std::make_shared<RegistryServer>();
    std::shared_ptr<RegistryListener> listener = std::make_shared<RegistryListener>();
    std::unique_ptr<RecordingOutbox> outbox;
    // Single-shot; scheduleRetry starts it, and on timeout it starts sendWaitingRows through a
    // weak pointer.
    QTimer retry;
    // True while sendWaitingRows runs; it keeps a second drain out and keeps insert() off the
    // direct path meanwhile.
    bool sending = false;
    bool started = false;
    std::optional<int> backlog; // unknown until counted: rows queue until then, never overtake
    // Started in the constructor and finished by start() on success or failure; reads and writes
    // await it before their first statement.
    std::shared_ptr<QPromise<void>> ready = std::make_shared<QPromise<void>>();

    template <class F, class R = std::invoke_result_t<F&, pqxx::connection&>>
    QCoro::Task<R> onServer(F fn) {
        // The server pointer is captured by value, so the RegistryServer lives as long as the
        // queued statement.
        return executor->run([server = server, fn = std::move(fn)]() mutable -> R { return server->guarded(fn); });
    }

    QString nowText() const { return toIsoLocalText(options.now()); }

    void setBacklog(int count) {
        backlog = count;
        // Every change of the count is also passed on to the events object, when there is one.
        if (options.events) options.events->setBacklog(count);
    }
};

namespace {

using Shared = PostgresRecordingRepository::Shared;

QCoro::Task<> whenReady(std::shared_ptr<Shared> s) {
    QFuture<void> ready = s->ready->future();
    co_await ready;
}

QCoro::Task<> sendWaitingRows(std::shared_ptr<Shared> s);

void scheduleRetry(const std::shared_ptr<Shared>& s) {
    // A running timer is left alone, so a stream of queued rows does not keep pushing the retry
    // back.
    if (!s->retry.isActive()) s->retry.start();
}

QCoro::Task<> sendWaitingRows(std::shared_ptr<Shared> s) {
    // Only one drain runs at a time, and none runs before a successful start().
    if (s->sending || !s->started) co_return;
    // Nothing waits and the server answered last time: nothing to do.
    if (s->backlog == 0 && s->server->online) co_return;
    s->sending = true;
    bool lost = false;
    try {
        // A backlog that is still unknown (nullopt) is counted first; nullopt is not 0, so the
        // early return above never skips this case.
        if (!s->backlog) s->setBacklog(co_await s->outbox->count());
        for (;;) {
            const auto batch = co_await s->outbox->oldest(kOutboxBatch);
            if (batch.empty()) {
                // Nothing to send: still find out whether the server is back.
                if (!s->server->online) {
                    // A plain SELECT through guarded: success sets online in require(), and
                    // failure throws RegistryUnreachable, which schedules a retry.
                    auto probe = s->onServer([](pqxx::connection& c) { pqxx::nontransaction(c).exec("SELECT 1"); });
                    co_await std::move(probe);
                }
                break;
            }
            // The whole batch is one transaction, so a refused row rolls all of it back, and the
            // batch is crossed off only after the commit.
            auto send = s->onServer([batch](pqxx::connection& c) {
                pqxx::work transaction(c, "outbox");
                QStringList known;
                for (const auto& entry : batch) {
                    // Sent before and only not yet crossed off here: the uuid keeps it single.
                    const auto result = execute(transaction, std::string(kInsertColumns) + " ON CONFLICT (uuid) DO NOTHING",
                                                entry.values);
                    // These uuids are only logged; they are still removed from the outbox with the
                    // rest of the batch.
                    if (result.affected_rows() == 0) known << entry.uuid;
                }
                transaction.commit();
                return known;
            });
            const QStringList known = co_await std::move(send);
            if (!known.isEmpty() && s->options.logger)
                s->options.logger->warning(QStringLiteral("Queued recordings already in the registry: ") +
                                           known.join(QStringLiteral(", ")));
            // Crosses off the outbox entries up to the last sequence of this batch and returns how
            // many remain.
            const int left = co_await s->outbox->removeThrough(batch.back().sequence);
            if (left == 0) s->sending = false; // new rows may go straight to the server from now on
            s->setBacklog(left);
            if (left == 0) break;
        }
    } catch (const RegistryUnreachable&) {
        // A lost link ends the drain without logging; the timer tries again after retryInterval.
        lost = true;
    } catch (const std::exception& e) {
        // A row the server refuses stays first in line; it is tried again later and logged.
        if (s->options.logger)
            s->options.logger->error(QStringLiteral("Queued recordings not sent: ") + QString::fromUtf8(e.what()));
        lost = true;
    }
    // Cleared on every exit path, so the next timer firing or sendOutbox() can start a new drain.
    s->sending = false;
    if (lost) scheduleRetry(s);
}

QCoro::Task<> queue(std::shared_ptr<Shared> s, QString uuid, RegistryRowValues values) {
    // The row is stamped with the time it was queued; the recount afterwards keeps backlog above
    // zero, so later inserts queue behind this row and do not overtake it.
    co_await s->outbox->append(uuid, std::move(values), s->nowText());
    s->setBacklog(co_await s->outbox->count());
    // Sending starts when the timer fires, not here.
    scheduleRetry(s);
}

} // namespace

// Fills in defaults for the clock and the station name, gives the listener the server's backend id
// and the events pointer, and sets up the retry timer; nothing touches the network until start().
PostgresRecordingRepository::PostgresRecordingRepository(Options options) : m_shared(std::make_shared<Shared>()) {
    auto& s = *m_shared;
    s.options = std::move(options);
    if (!s.options.now) s.options.now = [] { return QDateTime::currentDateTime(); };
    if (!s.options.stationName) s.options.stationName = [] { return QString(); };
    s.outbox = std::make_unique<RecordingOutbox>(s.options.localDatabase);
    s.server->logger = s.options.logger;
    s.listener->ownBackend = s.server->backend;
    s.listener->events = s.options.events.get();
    s.ready->start();
    s.retry.setSingleShot(true);
    s.retry.setInterval(s.options.retryInterval);
    std::weak_ptr<Shared> weak = m_shared;
    // The callback holds only a weak pointer: Shared owns the timer, so a strong one would keep
    // Shared alive through its own timer.
    QObject::connect(&s.retry, &QTimer::timeout, [weak] {
        if (auto shared = weak.lock()) fireAndForget(sendWaitingRows(shared), shared->options.logger.get());
    });
}

// The listener thread keeps only its own RegistryListener, not Shared, so its raw events pointer
// is cleared under the mutex before Shared's hold on the events object can end.
PostgresRecordingRepository::~PostgresRecordingRepository() {
    auto& listener = *m_shared->listener;
    {
        std::lock_guard lock(listener.mutex);
        listener.events = nullptr;
        listener.stopping = true;
    }
    listener.wake.notify_all();
    // Never waits here: the thread holds its own state and ends within a moment.
    if (listener.thread.joinable()) listener.thread.detach();
}

QCoro::Task<> PostgresRecordingRepository::start() {
    auto s = m_shared;
    // After a successful start a second call does nothing; after a failed one, started is still
    // false, so the call tries again.
    if (s->started) co_return;
    std::string uri;
    std::exception_ptr failure;
    QString failureMessage;
    try {
        // Only an AppError is caught; the failure is kept so the promise can be finished before
        // the error is rethrown.
        uri = co_await registryConnectionUri(s->options.connection, s->options.secrets, s->options.logger);
    } catch (const AppError& e) {
        failure = std::current_exception();
        failureMessage = e.message();
    }
    // Statements waiting for the start learn either the address or why there is none.
    auto handOver = s->executor->run([server = s->server, uri, failureMessage] {
        server->uri = uri;
        server->startFailure = failureMessage;
    });
    co_await std::move(handOver);
    // Rows left from an earlier session are counted before any new one can be registered: a new
    // row goes straight to the server only when none waits before it.
    if (!failure) s->setBacklog(co_await s->outbox->count());
    if (failure) {
        // Waiting statements are released even on failure; they then reach require(), which throws
        // StateError with the failure message, or with the not-started text when that message is
        // empty.
        s->ready->finish();
        std::rethrow_exception(failure);
    }
    // started is set before ready finishes, so an insert resumed by the promise already sees the
    // counted backlog and the started flag.
    s->started = true;
    s->ready->finish();
    s->listener->uri = uri;
    // The listener thread gets its own shared_ptr to RegistryListener and the address, so it does
    // not rely on this object's lifetime.
    s->listener->thread = std::thread([listener = s->listener] { RegistryListener::run(listener); });
    if (s->options.logger)
        s->options.logger->log(QStringLiteral("Recordings registry at ") + registryDisplayName(s->options.connection.databaseUrl));
    // Rows left from an earlier session are sent right away instead of waiting for the retry
    // timer.
    co_await sendWaitingRows(s);
}

QCoro::Task<> PostgresRecordingRepository::stop() {
    auto listener = m_shared->listener;
    {
        std::lock_guard lock(listener->mutex);
        listener->stopping = true;
    }
    listener->wake.notify_all();
    // There is no thread to join when start() never succeeded.
    if (!listener->thread.joinable()) co_return;
    // The join runs on another thread, so the awaiting thread keeps working until the listener
    // ends.
    auto join = runInBackground([listener] { listener->thread.join(); });
    co_await std::move(join);
}

QCoro::Task<> PostgresRecordingRepository::sendOutbox() { return sendWaitingRows(m_shared); }

bool PostgresRecordingRepository::isOnline() const { return m_shared->server->online; }

bool PostgresRecordingRepository::isListening() const { return m_shared->listener->listening; }

// A row the server refuses, for example one with a duplicate uuid, is raised to the caller and not
// queued; only RegistryUnreachable falls through to the outbox. After a failed start, started is
// false, so every row goes to the outbox.
QCoro::Task<> PostgresRecordingRepository::insert(Recording r) {
    auto s = m_shared;
    co_await whenReady(s);
    const auto now = s->nowText();
    const QString station = r.stationName.isEmpty() ? s->options.stationName() : r.stationName;
    Values columns;
    writeRecordingColumns(columns, r, now);
    auto values = columns.text(station).take();
    // Straight to the server only when nothing waits before this row and the link is believed up.
    if (s->started && s->server->online && s->backlog == 0 && !s->sending) {
        auto direct = s->onServer([values](pqxx::connection& c) {
            pqxx::work transaction(c, "insert");
            execute(transaction, kInsertColumns, values);
            transaction.commit();
        });
        bool lost = false;
        try {
            co_await std::move(direct);
        } catch (const RegistryUnreachable& e) {
            lost = true;
            if (s->options.logger) s->options.logger->warning(e.message() + QStringLiteral("; the recording is queued"));
        }
        // After a lost link the same values go to the outbox below.
        if (!lost) co_return;
    }
    co_await queue(s, r.uuid, std::move(values));
}

namespace {

// The rows matching `condition` (an SQL tail with its parameters as texts).
QCoro::Task<std::vector<Recording>> list(std::shared_ptr<Shared> s, std::string condition, RegistryRowValues values) {
    // Reads wait for start(); after a failed start, require() throws the start failure.
    co_await whenReady(s);
    auto query = s->onServer([condition = std::move(condition), values = std::move(values)](pqxx::connection& c) {
        pqxx::read_transaction transaction(c);
        return readAll(execute(transaction, std::string(kSelectColumns) + condition, values));
    });
    const auto rows = co_await std::move(query);
    co_return std::move(*rows);
}

} // namespace

// The limit travels as the $1 parameter; rows come newest first, with id breaking ties between
// equal finish times.
QCoro::Task<std::vector<Recording>> PostgresRecordingRepository::getRecent(int limit) {
    return list(m_shared, "WHERE deleted_at IS NULL ORDER BY finished_at DESC, id DESC LIMIT $1",
                Values().integer(limit).take());
}

QCoro::Task<std::vector<Recording>> PostgresRecordingRepository::getByUuids(QStringList uuids) {
    Values values;
    std::string placeholders;
    for (qsizetype i = 0; i < uuids.size(); ++i) {
        // Builds "$1,$2,..." with one text parameter per uuid; e.g. two uuids give "IN ($1,$2)".
        placeholders += (i == 0 ? "$" : ",$") + std::to_string(i + 1);
        values.text(uuids[i]);
    }
    // An empty list becomes "IN (NULL)", which matches no row, so the answer is empty without a
    // separate path.
    if (uuids.isEmpty()) placeholders = "NULL";
    return list(m_shared, "WHERE deleted_at IS NULL AND uuid IN (" + placeholders + ") ORDER BY finished_at DESC, id DESC",
                values.take());
}

// The two housekeeping listings (the daily clean-up, a compression cut off by a closed program)
// act on files: each desk looks after its own rows only, so one desk never moves or deletes the
// clips another desk is still working on.
QCoro::Task<std::vector<Recording>> PostgresRecordingRepository::getExpiredBefore(QDateTime cutoff) {
    // Oldest first; a finished_at equal to the cutoff counts as expired (<=).
    return list(m_shared,
                "WHERE deleted_at IS NULL AND finished_at <= $1 AND station_name = $2 ORDER BY finished_at ASC, id ASC",
                Values().time(cutoff).text(m_shared->options.stationName()).take());
}

QCoro::Task<std::vector<Recording>> PostgresRecordingRepository::getUnderPath(QString path) {
    // Compared as text, not with LIKE, so '%' and '_' in folder names match only themselves.
    QString folder = path;
    while (folder.size() > 1 && (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))) folder.chop(1);
    // Matches the folder itself, or any path that begins with the folder plus either separator;
    // e.g. "/clips" matches "/clips/a.mp4" and "/clips\b.mp4" but not "/clips2/c.mp4".
    return list(m_shared,
                "WHERE deleted_at IS NULL AND station_name = $4 AND (local_path = $1 OR "
                "left(local_path, length($2)) = $2 OR left(local_path, length($3)) = $3) ORDER BY finished_at ASC, id ASC",
                Values()
                    .text(folder)
                    .text(folder + QLatin1Char('/'))
                    .text(folder + QLatin1Char('\\'))
                    .text(m_shared->options.stationName())
                    .take());
}

QCoro::Task<std::vector<Recording>> PostgresRecordingRepository::getByCompressionStatus(CompressionStatus status) {
    return list(m_shared,
                "WHERE deleted_at IS NULL AND compression_status = $1 AND station_name = $2 "
                "ORDER BY finished_at ASC, id ASC",
                Values().text(nameText(status)).text(m_shared->options.stationName()).take());
}

// Every desk's rows: a parcel packed again at another desk of the shop is a re-pack too.
QCoro::Task<std::optional<Recording>> PostgresRecordingRepository::getLatestByTrackingNumber(QString trackingNumber) {
    // The condition sorts the newest finish first with LIMIT 1, so at most one row comes back and
    // front() is the latest.
    auto rows = co_await list(m_shared, kRegistryLatestByTrackingCondition, Values().text(trackingNumber).take());
    if (rows.empty()) co_return std::nullopt;
    co_return std::move(rows.front());
}

namespace {

// One statement that changes rows, with its parameters as texts.
QCoro::Task<> change(std::shared_ptr<Shared> s, std::string sql, RegistryRowValues values) {
    // Each write is one transaction on the worker; a refused statement rolls back and reaches the
    // awaiting caller as an AppError.
    co_await whenReady(s);
    auto statement = s->onServer([sql = std::move(sql), values = std::move(values)](pqxx::connection& c) {
        pqxx::work transaction(c, "change");
        execute(transaction, sql, values);
        transaction.commit();
    });
    co_await std::move(statement);
}

} // namespace

QCoro::Task<> PostgresRecordingRepository::softDelete(QString uuid, QString newLocalPath) {
    const auto now = m_shared->nowText();
    // The same now fills deleted_at and updated_at, so both carry one timestamp.
    return change(m_shared, "UPDATE recordings SET local_path = $1, deleted_at = $2, updated_at = $3 WHERE uuid = $4",
                  Values().text(newLocalPath).text(now).text(now).text(uuid).take());
}

QCoro::Task<> PostgresRecordingRepository::markDeleted(QString uuid) {
    const auto now = m_shared->nowText();
    // Unlike softDelete, this also sets recording_status to deleted and leaves local_path as it
    // is.
    return change(m_shared,
                  "UPDATE recordings SET recording_status = $1, updated_at = $2, deleted_at = $3 WHERE uuid = $4",
                  Values().text(nameText(StoredRecordingStatus::deleted)).text(now).text(now).text(uuid).take());
}

QCoro::Task<> PostgresRecordingRepository::updateCompression(CompressionStatus status, QString uuid,
                                                             std::optional<QString> compressedPath,
                                                             std::optional<qint64> compressedSize) {
    const auto now = m_shared->nowText();
    Values values;
    values.text(nameText(status)).text(compressedPath).integer(compressedSize);
    // compressed_at ($4) is set only when the status is compressed and is cleared to NULL for
    // every other status; either way the parameters stay in the $1..$6 order.
    if (status == CompressionStatus::compressed) {
        values.text(now);
    } else {
        values.null();
    }
    values.text(now).text(uuid);
    return change(m_shared,
                  "UPDATE recordings SET compression_status = $1, compressed_path = $2, compressed_size = $3, "
                  "compressed_at = $4, updated_at = $5 WHERE uuid = $6",
                  values.take());
}

QCoro::Task<> PostgresRecordingRepository::updateSyncStatus(QStringList uuids, SyncStatus status) {
    // No statement for an empty list, but the same answer as every other operation when the
    // registry was never started.
    if (uuids.isEmpty()) {
        auto s = m_shared;
        co_await whenReady(s);
        auto check = s->executor->run([server = s->server] {
            // Only a registry that was never started throws here (StateError from require()); a
            // started one opens no connection.
            if (server->uri.empty()) (void)server->require();
        });
        co_await std::move(check);
        co_return;
    }
    const auto now = m_shared->nowText();
    Values values;
    // $1 and $2 both carry the status: $1 is stored, and $2 is compared with 'pending', so a reset
    // to pending zeroes the progress; $3 is now, so the uuids start at $4.
    values.text(nameText(status)).text(nameText(status)).text(now);
    std::string sql = "UPDATE recordings SET sync_status = $1, sync_error = NULL, "
                      "sync_progress = CASE WHEN $2 = 'pending' THEN 0 ELSE sync_progress END, "
                      "updated_at = $3 WHERE uuid IN (";
    for (qsizetype i = 0; i < uuids.size(); ++i) {
        // E.g. three uuids give "IN ($4,$5,$6)".
        sql += (i == 0 ? "$" : ",$") + std::to_string(i + 4);
        values.text(uuids[i]);
    }
    sql += ")";
    co_await change(m_shared, std::move(sql), values.take());
}

QCoro::Task<> PostgresRecordingRepository::updateUploadProgress(QString uuid, double progress) {
    // NaN would be stored as NaN; it means no progress yet.
    const double limited = std::isnan(progress) ? 0.0 : std::clamp(progress, 0.0, 1.0);
    const auto now = m_shared->nowText();
    return change(m_shared,
                  "UPDATE recordings SET sync_status = $1, sync_progress = $2, sync_error = NULL, updated_at = $3 "
                  "WHERE uuid = $4",
                  Values().text(nameText(SyncStatus::uploading)).real(limited).text(now).text(uuid).take());
}

QCoro::Task<> PostgresRecordingRepository::markUploaded(QString uuid, QString driveFileId, QString driveUrl,
                                                        QString shareUrl, QString googleAccountEmail) {
    const auto now = m_shared->nowText();
    // Progress is forced to 1.0 and the error cleared; uploaded_at and updated_at share one now.
    return change(m_shared,
                  "UPDATE recordings SET sync_status = $1, sync_progress = 1.0, sync_error = NULL, drive_file_id = $2, "
                  "drive_url = $3, share_url = $4, google_account_email = $5, uploaded_at = $6, updated_at = $7 "
                  "WHERE uuid = $8",
                  Values()
                      .text(nameText(SyncStatus::uploaded))
                      .text(driveFileId)
                      .text(driveUrl)
                      .text(shareUrl)
                      .text(googleAccountEmail)
                      .text(now)
                      .text(now)
                      .text(uuid)
                      .take());
}

QCoro::Task<> PostgresRecordingRepository::markUploadFailed(QString uuid, QString error) {
    const auto now = m_shared->nowText();
    // Only the status and the error change; progress and the remote fields stay as they were.
    return change(m_shared, "UPDATE recordings SET sync_status = $1, sync_error = $2, updated_at = $3 WHERE uuid = $4",
                  Values().text(nameText(SyncStatus::failed)).text(error).text(now).text(uuid).take());
}

QCoro::Task<> PostgresRecordingRepository::markRemoteDeleted(QString uuid) {
    const auto now = m_shared->nowText();
    // Returns the row to localOnly, setting progress, error and every remote field to NULL, so
    // nothing points at the deleted remote file.
    return change(m_shared,
                  "UPDATE recordings SET sync_status = $1, sync_progress = NULL, sync_error = NULL, drive_file_id = NULL, "
                  "drive_url = NULL, share_url = NULL, uploaded_at = NULL, google_account_email = NULL, updated_at = $2 "
                  "WHERE uuid = $3",
                  Values().text(nameText(SyncStatus::localOnly)).text(now).text(uuid).take());
}

} // namespace corvanta
