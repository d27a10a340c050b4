/*
 * Tests StationJournal, an append-only JSON Lines log in which each entry holds a sequence number,
 * a local time with offset, a kind, details and the SHA-256 digest of the previous line, so an
 * edit, removal or reordering breaks the chain. The Fixture opens a journal in a temporary folder
 * with a capturing logger; tests record entries, wait for flushed(), then read the files back line
 * by line and check them both by hand and through check() or verify(). Covered are order and key
 * layout, where verify reports a break, rotation over a bounded set of files, reopening, a torn
 * last line, and recovery after a failed write.
 */
#include "core/journal/station_journal.h"
#include "core/logging/app_logger.h"
#include "core/platform/file_digest.h"
#include "support/run_task.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <nlohmann/json.hpp>

using namespace corvanta;
using Json = nlohmann::ordered_json;

namespace {

// Drops the empty piece after the final newline, so a file ending in '\n' gives exactly its
// entries, while a torn last line with no newline is kept; a missing file gives an empty list.
QList<QByteArray> linesOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QList<QByteArray> lines = file.readAll().split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// Each line is written back with its '\n', so only the test's deliberate change differs from what
// was read.
void writeLines(const QString& path, const QList<QByteArray>& lines) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    for (const auto& line : lines) file.write(line + '\n');
}

// Parsed as ordered_json, so items() yields keys in the order they appear in the line.
Json entryOf(const QByteArray& line) { return Json::parse(line.toStdString()); }

// The chain link: an entry's prev must equal this digest of the previous line's exact bytes,
// newline excluded.
QByteArray digest(const QByteArray& line) { return sha256OfBytes(line).toLatin1(); }

// A journal in its own folder, written through and then read back as the files hold it.
struct Fixture {
    QTemporaryDir dir;
    // Captured entries let tests count the errors the journal logged.
    std::shared_ptr<AppLogger> logger = std::make_shared<AppLogger>(AppLogger::Options{.toStandardError = false});
    std::unique_ptr<StationJournal> journal;

    // Defaults of 4 MiB per file and 4 kept files are far above anything a test writes unless it
    // passes its own limits.
    explicit Fixture(qint64 maximumFileBytes = 4 * 1024 * 1024, int keptFiles = 4) {
        logger->captureEntries();
        open(maximumFileBytes, keptFiles);
    }
    // Assigning a new journal on the same folder destroys the old one and is how tests reopen the
    // journal, as after a restart.
    void open(qint64 maximumFileBytes = 4 * 1024 * 1024, int keptFiles = 4) {
        journal = std::make_unique<StationJournal>(StationJournal::Options{.folder = folder(),
                                                                           .maximumFileBytes = maximumFileBytes,
                                                                           .keptFiles = keptFiles,
                                                                           .logger = logger});
    }
    [[nodiscard]] QString folder() const { return dir.filePath(QStringLiteral("journal")); }
    [[nodiscard]] QString file() const { return QDir(folder()).filePath(QStringLiteral("journal.jsonl")); }
    // Records count clipSaved entries numbered from 1; saves(2) gives TH1 with TH1.mp4 and TH2
    // with TH2.mp4.
    void saves(int count) {
        for (int i = 1; i <= count; ++i)
            journal->record(JournalKind::clipSaved, {{QStringLiteral("trackingNumber"), QStringLiteral("TH%1").arg(i)},
                                                     {QStringLiteral("file"), QStringLiteral("TH%1.mp4").arg(i)}});
    }
    // Waits until queued writes are on disk before the files are read.
    void flush() { test::runTask(journal->flushed()); }
};

// Strings give their raw text and other values their compact JSON, so the fields list reads
// ["cameraFps","recordAudio"].
QString textOf(const Json& value) { return QString::fromStdString(value.is_string() ? value.get<std::string>() : value.dump()); }

} // namespace

class TestStationJournal : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // One refusal before sign-in, 40 saves after setAccount and one settings change make 42 lines.
    // The loop walks the chain from noPreviousEntry, requiring seq to be the line index plus one,
    // prev to be the previous line's digest and time to match the format.
    void entriesAreWrittenInOrderEachChainedToTheOneBefore() {
        Fixture f;
        f.journal->record(JournalKind::signInRefused, {{QStringLiteral("name"), QStringLiteral("somchai")}});
        f.journal->setAccount(QStringLiteral("packer"));
        f.saves(40);
        f.journal->record(JournalKind::settingsChanged,
                          {{QStringLiteral("page"), QStringLiteral("camera")},
                           {QStringLiteral("fields"), QStringList{QStringLiteral("cameraFps"), QStringLiteral("recordAudio")}}});
        f.flush();

        const auto lines = linesOf(f.file());
        QCOMPARE(lines.size(), qsizetype(42));
        QByteArray previous = StationJournal::noPreviousEntry;
        const QRegularExpression localTimeWithOffset(
            QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}[+-]\\d\\d:\\d\\d$"));
        for (int i = 0; i < lines.size(); ++i) {
            const Json entry = entryOf(lines[i]);
            QCOMPARE(entry["seq"].get<int>(), i + 1);
            QCOMPARE(QByteArray::fromStdString(entry["prev"].get<std::string>()), previous);
            const QString time = QString::fromStdString(entry["time"].get<std::string>());
            QVERIFY2(localTimeWithOffset.match(time).hasMatch(), qPrintable(time));
            previous = digest(lines[i]);
        }
        // Keys in a fixed order: the format is read by tools outside the program.
        std::vector<std::string> keys;
        // Any entry would do; the second one is a save.
        const Json second = entryOf(lines[1]);
        for (const auto& [key, value] : second.items()) keys.push_back(key);
        QCOMPARE(keys, (std::vector<std::string>{"seq", "time", "kind", "details", "prev"}));
        QCOMPARE(textOf(entryOf(lines[0])["kind"]), QStringLiteral("signInRefused"));
        // The refusal was recorded before setAccount, so it carries no account.
        QVERIFY2(!entryOf(lines[0])["details"].contains("account"), "a refusal happens to nobody signed in");
        // Index 40 is the fortieth save: the refusal takes index 0 and the saves take 1 to 40.
        QCOMPARE(textOf(entryOf(lines[40])["details"]["trackingNumber"]), QStringLiteral("TH40"));
        // After setAccount, the account is added to each entry's details.
        QCOMPARE(textOf(entryOf(lines[40])["details"]["account"]), QStringLiteral("packer"));
        QCOMPARE(textOf(entryOf(lines[41])["details"]["fields"]), QStringLiteral("[\"cameraFps\",\"recordAudio\"]"));

        // check() on the open journal must agree with the walk above.
        const auto check = test::runTask(f.journal->check());
        QVERIFY(check.intact());
        QCOMPARE(check.entries, qint64(42));
        QCOMPARE(check.firstSequence, qint64(1));
#ifndef Q_OS_WIN
        const auto others = QFileDevice::ReadGroup | QFileDevice::ReadOther;
        QVERIFY2(!(QFileInfo(f.folder()).permissions() & others), "the folder is the user's alone");
        QVERIFY2(!(QFileInfo(f.file()).permissions() & others), "and so is the file");
#endif
    }

    void theCheckNamesWhereTheChainBreaks_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("sequence");
        // Entry 3 edited (still valid JSON): entry 4 no longer chains to it.
        QTest::newRow("edited") << "edit" << 4 << 4;
        QTest::newRow("removed") << "remove" << 3 << 4;
        QTest::newRow("reordered") << "swap" << 3 << 4;
        // A line that is no entry and that the journal never said was damaged.
        QTest::newRow("garbled") << "garble" << 3 << 0;
        QTest::newRow("first re-chained") << "rechainFirst" << 1 << 1;
    }
    void theCheckNamesWhereTheChainBreaks() {
        QFETCH(QString, change);
        QFETCH(int, line);
        QFETCH(int, sequence);
        Fixture f;
        f.saves(6);
        f.flush();
        // The untouched journal must verify before it is changed.
        QVERIFY(StationJournal::verify(f.folder()).intact());
        auto lines = linesOf(f.file());
        if (change == "edit") {
            // Index 2 holds entry 3, recorded with TH3.
            lines[2].replace("TH3", "TH9");
        } else if (change == "remove") {
            lines.removeAt(2);
        } else if (change == "swap") {
            lines.swapItemsAt(2, 3);
        } else if (change == "garble") {
            lines[2] = lines[2].left(30);
        } else {
            Json first = entryOf(lines[0]);
            // The first entry must link to noPreviousEntry; any other prev breaks the chain at its
            // very first line.
            first["prev"] = std::string(64, 'f');
            lines[0] = QByteArray::fromStdString(first.dump());
        }
        writeLines(f.file(), lines);

        const auto check = StationJournal::verify(f.folder());
        QVERIFY(!check.intact());
        // breaksAt is dereferenced only after intact() was found false.
        QCOMPARE(check.breaksAt->file, QStringLiteral("journal.jsonl"));
        QCOMPARE(check.breaksAt->line, line);
        QCOMPARE(check.breaksAt->sequence, qint64(sequence));
        QVERIFY(!check.breaksAt->reason.isEmpty());
    }

    // With a 2000-byte limit and 2 kept files, 120 saves fill several files; the current
    // journal.jsonl stays with two older files, journal.2.jsonl oldest, and journal.3.jsonl must
    // not exist. files() lists them oldest first.
    void rotationBoundsTheFilesAndTheChainRunsOnAcrossThem() {
        constexpr qint64 limit = 2000;
        Fixture f(limit, 2);
        f.saves(120);
        f.flush();

        const QStringList files = StationJournal::files(f.folder());
        QCOMPARE(files.size(), qsizetype(3));
        QCOMPARE(QFileInfo(files[0]).fileName(), QStringLiteral("journal.2.jsonl"));
        QCOMPARE(QFileInfo(files[2]).fileName(), QStringLiteral("journal.jsonl"));
        QVERIFY(!QFile::exists(QDir(f.folder()).filePath(QStringLiteral("journal.3.jsonl"))));
        // No file exceeds the limit.
        for (const auto& file : files) QVERIFY2(QFileInfo(file).size() <= limit, qPrintable(file));

        // The newest file starts where the one before it ended.
        const auto older = linesOf(files[1]);
        const auto newest = linesOf(files[2]);
        // Both seq and prev continue across the file boundary.
        QCOMPARE(entryOf(newest.first())["seq"].get<int>(), entryOf(older.last())["seq"].get<int>() + 1);
        QCOMPARE(QByteArray::fromStdString(entryOf(newest.first())["prev"].get<std::string>()), digest(older.last()));
        QCOMPARE(entryOf(newest.last())["seq"].get<int>(), 120);

        const auto check = StationJournal::verify(f.folder());
        QVERIFY(check.intact());
        // firstSequence above 1 means entries were dropped with rotated-out files; entries counts
        // from there to 120, so a first sequence of 50 gives 71.
        QVERIFY2(check.firstSequence > 1, "the oldest entries went with the oldest file");
        QCOMPARE(check.entries, 120 - check.firstSequence + 1);
    }

    // The reopened journal continues from disk: the new entry gets seq 4 and links to the third
    // line.
    void aJournalOpenedAgainContinuesTheChain() {
        Fixture f;
        f.saves(3);
        f.flush();
        f.open();
        f.journal->record(JournalKind::signedIn, {{QStringLiteral("account"), QStringLiteral("admin")}});
        f.flush();
        const auto lines = linesOf(f.file());
        QCOMPARE(lines.size(), qsizetype(4));
        QCOMPARE(entryOf(lines[3])["seq"].get<int>(), 4);
        QCOMPARE(QByteArray::fromStdString(entryOf(lines[3])["prev"].get<std::string>()), digest(lines[2]));
        QVERIFY(StationJournal::verify(f.folder()).intact());
    }

    void aTornLastLineIsKeptChainedToAndSaid() {
        Fixture f;
        f.saves(3);
        f.flush();
        // A power cut in the middle of the fourth entry.
        const QByteArray torn = "{\"seq\":4,\"time\":\"2026-01-02T10:";
        {
            QFile file(f.file());
            QVERIFY(file.open(QIODevice::Append));
            file.write(torn);
        }
        QVERIFY2(!StationJournal::verify(f.folder()).intact(), "a torn line nobody acknowledged is a break");

        f.open();
        f.saves(1);
        f.flush();
        const auto lines = linesOf(f.file());
        QCOMPARE(lines.size(), qsizetype(6));
        QCOMPARE(lines[3], torn);
        const Json said = entryOf(lines[4]);
        QCOMPARE(textOf(said["kind"]), QStringLiteral("journalDamaged"));
        QCOMPARE(said["seq"].get<int>(), 4);
        QCOMPARE(said["details"]["line"].get<int>(), 4);
        QCOMPARE(QByteArray::fromStdString(said["prev"].get<std::string>()), digest(torn));
        QCOMPARE(entryOf(lines[5])["seq"].get<int>(), 5);

        const auto check = StationJournal::verify(f.folder());
        QVERIFY2(check.intact(), check.breaksAt ? qPrintable(check.breaksAt->reason) : "");
        QCOMPARE(check.damagedLines, QStringList{QStringLiteral("journal.jsonl:4")});
        QCOMPARE(check.entries, qint64(5));
    }

    // A file standing at the folder's name makes both saves fail, yet only one error is logged.
    // Once it is removed, the next entry lands in a fresh file with seq 1, so the failed entries
    // left no gap and no trace.
    void aFailedWriteIsLoggedAndTheNextEntryStillLands() {
        Fixture f;
        // The folder cannot be made: a file stands at its name.
        {
            QFile blocker(f.folder());
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        f.saves(2);
        f.flush();
        QVERIFY(f.logger->hasCaptured(LogLevel::error, QStringLiteral("The station journal could not be written")));
        const auto logged = f.logger->capturedEntries();
        const auto errors =
            std::count_if(logged.begin(), logged.end(), [](const LogEntry& e) { return e.level == LogLevel::error; });
        // The error is logged once, not once per failed entry.
        QCOMPARE(int(errors), 1); // said once, not for every entry

        QVERIFY(QFile::remove(f.folder()));
        f.journal->record(JournalKind::signedOut);
        f.flush();
        const auto lines = linesOf(f.file());
        QCOMPARE(lines.size(), qsizetype(1));
        QCOMPARE(entryOf(lines[0])["seq"].get<int>(), 1);
        // The new file verifies on its own as an intact chain.
        QVERIFY(StationJournal::verify(f.folder()).intact());
    }
};

QTEST_GUILESS_MAIN(TestStationJournal)
#include "tst_station_journal.moc"
