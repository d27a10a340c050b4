#pragma once

#include "core/model/enum_names.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace corvanta {

class AppLogger;
class SerialExecutor;

// What happened to the evidence, as the journal names it. Stored by these names: append only.
enum class JournalKind {
    journalDamaged, // the last line of the journal was found torn at start
    clipSaved,
    clipWaiting,    // the library could not take a clip; it waits in the capture folder
    clipSavedLater, // a clip that waited reached the library
    clipRecovered,  // a capture cut off by a crash reached the library
    clipDeleted,    // by a person, from the library
    clipExpired,    // by the retention rule
    clipAltered,    // found by the start-up evidence check
    clipMissing,    // found by the start-up evidence check
    signedIn,
    signInRefused,
    signedOut,
    settingsChanged,
};
template <>
struct EnumNames<JournalKind> {
    static constexpr std::array<std::string_view, 13> names{
        "journalDamaged", "clipSaved",   "clipWaiting", "clipSavedLater", "clipRecovered", "clipDeleted",   "clipExpired",
        "clipAltered",    "clipMissing", "signedIn",    "signInRefused",  "signedOut",     "settingsChanged"};
};

// An entry's details in the order they are written: texts, numbers, flags or lists of texts.
using JournalDetails = QList<std::pair<QString, QVariant>>;

// Where a journal's chain stops holding: the line and the entry's sequence number as found there.
struct JournalBreak {
    QString file;
    int line = 0;
    qint64 sequence = 0; // 0 when the line is no entry at all
    QString reason;
    bool operator==(const JournalBreak&) const = default;
};

struct JournalCheck {
    qint64 entries = 0;       // entries read before the break (all when intact)
    qint64 firstSequence = 0; // older files may have been rotated away
    // Torn lines the journal itself recorded (a journalDamaged entry chains to each): "file:line".
    QStringList damagedLines;
    std::optional<JournalBreak> breaksAt;
    [[nodiscard]] bool intact() const { return !breaksAt; }
};

// The station's own append-only record of what happened to the evidence, kept in every build:
// one JSON line an entry in `<folder>/journal.jsonl`, each carrying the SHA-256 of the line before
// it, so a changed, removed or reordered line shows. Bounded: past `maximumFileBytes` the file is
// set aside (journal.1.jsonl, the older ones renumbered, `keptFiles` of them) and a new one chains
// on. Entries are written in order by one background writer, each flushed to disk before the next;
// a failure is logged and never reaches the caller.
class StationJournal final {
public:
    struct Options {
        QString folder;
        qint64 maximumFileBytes = 4 * 1024 * 1024;
        int keptFiles = 4;
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
        std::shared_ptr<AppLogger> logger;
    };

    static constexpr auto fileName = "journal.jsonl";
    // The entry before the first of a fresh journal: the SHA-256 of nothing.
    static constexpr auto noPreviousEntry = "0000000000000000000000000000000000000000000000000000000000000000";

    explicit StationJournal(Options options);
    ~StationJournal();
    StationJournal(const StationJournal&) = delete;
    StationJournal& operator=(const StationJournal&) = delete;

    // Adds an entry (time taken now) to be written after every earlier one. Entries of what a
    // person does (saves, deletions, settings, sign-outs) name the account signed in.
    void record(JournalKind kind, JournalDetails details = {});
    // The account signed in now; empty when nobody is.
    void setAccount(QString account) { m_account = std::move(account); }
    [[nodiscard]] const QString& account() const { return m_account; }

    // Resumes once every entry recorded before the call was written (or failed).
    [[nodiscard]] QCoro::Task<> flushed();
    // Checks the chain after the entries recorded so far were written.
    [[nodiscard]] QCoro::Task<JournalCheck> check();

    [[nodiscard]] const QString& folder() const { return m_folder; }

    // The journal's files below `folder`, oldest first.
    [[nodiscard]] static QStringList files(const QString& folder);
    // Reads every file in order and checks the sequence numbers and the chain (blocking).
    [[nodiscard]] static JournalCheck verify(const QString& folder);

    struct Writer;

private:
    QString m_folder;
    QString m_account;
    std::function<QDateTime()> m_now;
    std::shared_ptr<Writer> m_writer;
    std::unique_ptr<SerialExecutor> m_executor;
};

} // namespace corvanta
