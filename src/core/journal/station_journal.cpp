/*
 * Keeps an append-only journal of station events as JSON lines, each chained to the one before by
 * the digest of its bytes. record builds an entry on the caller's thread and posts it to a serial
 * executor whose Writer alone touches the files; flushed and check queue behind it, so they see
 * every earlier record. The writer rotates the current file into numbered older files before it
 * would grow past the limit, and verify walks them oldest first to find the first break in the
 * chain.
 */
#include "core/journal/station_journal.h"

#include "core/async/serial_executor.h"
#include "core/errors/app_error.h"
#include "core/logging/app_logger.h"
#include "core/platform/durable_files.h"
#include "core/platform/file_digest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>

namespace corvanta {

namespace {

using Json = nlohmann::ordered_json;

// Kinds that are a person's doing carry the account signed in at the time.
bool namesAccount(JournalKind kind) {
    switch (kind) {
    case JournalKind::clipSaved:
    case JournalKind::clipWaiting:
    case JournalKind::clipDeleted:
    case JournalKind::signedOut:
    case JournalKind::settingsChanged: return true;
    default: return false;
    }
}

// Local time with its offset, to the millisecond: "2026-01-02T10:15:00.250+07:00".
QString timeText(const QDateTime& time) {
    // offsetFromUtc is in seconds: 25200 gives 420 minutes, shown as +07:00; -12600 gives 210
    // minutes, shown as -03:30.
    const int offset = time.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return time.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")) + (offset < 0 ? u'-' : u'+') +
           QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

Json toJson(const QVariant& value) {
    // Every integer type becomes a 64-bit signed number, an invalid QVariant becomes null, a
    // string list becomes a JSON array, and any other type falls back to its string form.
    switch (value.typeId()) {
    case QMetaType::UnknownType: return nullptr;
    case QMetaType::Bool: return value.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return value.toLongLong();
    case QMetaType::Double: return value.toDouble();
    case QMetaType::QStringList: {
        Json list = Json::array();
        for (const auto& text : value.toStringList()) list.push_back(text.toStdString());
        return list;
    }
    default: return value.toString().toStdString();
    }
}

// The digest is taken of the line exactly as written, without its line break, in both the writer
// and verify.
QByteArray digestOf(const QByteArray& line) { return sha256OfBytes(line).toLatin1(); }

// The entry a line holds, or none when it is no entry (torn, edited into something else).
std::optional<Json> parseEntry(const QByteArray& line) {
    // The last argument asks for no exception: bad JSON yields a discarded value, which becomes
    // nullopt, as does an object lacking an integer seq, a string prev or a string kind.
    Json entry = Json::parse(line.constData(), line.constData() + line.size(), nullptr, false);
    if (entry.is_discarded() || !entry.is_object()) return std::nullopt;
    const auto seq = entry.find("seq");
    const auto prev = entry.find("prev");
    const auto kind = entry.find("kind");
    if (seq == entry.end() || !seq->is_number_integer() || prev == entry.end() || !prev->is_string() ||
        kind == entry.end() || !kind->is_string())
        return std::nullopt;
    return entry;
}

QString rotatedName(int index) { return QStringLiteral("journal.%1.jsonl").arg(index); }

} // namespace

struct StationJournal::Writer {
    struct Pending {
        QString time;
        std::string kind;
        Json details;
    };

    QString folder;
    qint64 maximumFileBytes = 0;
    int keptFiles = 0;
    std::shared_ptr<AppLogger> logger;

    // Cleared after any failed write, so the next write reads the file's end again before
    // appending.
    bool opened = false;
    qint64 lastSequence = 0;
    QByteArray lastDigest = noPreviousEntry;
    // Bytes in the current file, used to decide rotation; stays zero when the newest file found is
    // a set-aside one.
    qint64 size = 0;
    QString lastFailure; // said once, not at every entry

    [[nodiscard]] QString path() const { return QDir(folder).filePath(QString::fromLatin1(fileName)); }

    void write(const Pending& entry) {
        try {
            if (!opened) open(entry.time);
            append(entry.time, entry.kind, entry.details);
            // A success clears the remembered failure, so the same fault is logged again if it
            // returns later.
            lastFailure.clear();
        } catch (...) {
            // Read back from the disk next time: a half-written line is then found and said.
            opened = false;
            const QString reason = errorText(std::current_exception());
            if (reason != lastFailure && logger)
                logger->error(QStringLiteral("The station journal could not be written: ") + reason);
            lastFailure = reason;
        }
    }

    // Continues the chain from the newest file's last line. A line that is no entry (a write cut
    // off by a power cut) stays, the chain goes on from it, and an entry says so.
    void open(const QString& time) {
        preparePrivateFolder(folder);
        lastSequence = 0;
        lastDigest = noPreviousEntry;
        size = 0;
        const QStringList existing = files(folder);
        if (existing.isEmpty()) {
            opened = true;
            return;
        }
        const QString newest = existing.last();
        QFile file(newest);
        if (!file.open(QIODevice::ReadOnly))
            throw FileSystemError(QStringLiteral("Cannot read %1: %2").arg(newest, file.errorString()), newest);
        // Bounded by the rotation: a few megabytes at most, read once per run.
        const QByteArray content = file.readAll();
        file.close();
        QList<QByteArray> lines = content.split('\n');
        // split leaves an empty last piece after a final newline; dropping it keeps only real
        // lines, while a file without a final newline keeps its partial last line.
        const bool endsWithNewline = content.endsWith('\n');
        if (endsWithNewline) lines.removeLast();
        if (newest == path()) size = content.size();
        if (lines.isEmpty()) {
            opened = true;
            return;
        }
        const QByteArray last = lines.last();
        // A sound last line continues the chain directly; a missing final newline is added so the
        // next entry starts on a line of its own.
        if (const auto entry = parseEntry(last)) {
            lastSequence = entry->at("seq").get<qint64>();
            lastDigest = digestOf(last);
            opened = true;
            if (!endsWithNewline) appendRaw(newest, "\n");
            return;
        }
        // The sequence comes from the nearest sound line above, so the next seq follows it; with
        // none found, seq restarts at 1.
        for (qsizetype i = lines.size() - 2; i >= 0; --i) {
            if (const auto entry = parseEntry(lines[i])) {
                lastSequence = entry->at("seq").get<qint64>();
                break;
            }
        }
        // The chain still continues from the torn line's digest, and a journalDamaged entry naming
        // the file, the torn line's number and its byte count is appended at once; verify accepts
        // a torn line only when such an entry follows it.
        lastDigest = digestOf(last);
        if (!endsWithNewline) appendRaw(newest, "\n");
        opened = true;
        Json details = Json::object();
        details["file"] = QFileInfo(newest).fileName().toStdString();
        details["line"] = lines.size();
        details["bytes"] = last.size();
        append(time, std::string(nameOf(JournalKind::journalDamaged)), details);
    }

    void appendRaw(const QString& target, const QByteArray& bytes) {
        QFile file(target);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            throw FileSystemError(QStringLiteral("Cannot open %1: %2").arg(target, file.errorString()), target);
        if (file.write(bytes) != bytes.size())
            throw FileSystemError(QStringLiteral("Cannot write %1: %2").arg(target, file.errorString()), target);
        flushFileToDisk(file);
        if (target == path()) size = file.size();
    }

    void append(const QString& time, const std::string& kind, const Json& details) {
        Json entry = Json::object();
        entry["seq"] = lastSequence + 1;
        entry["time"] = time.toStdString();
        entry["kind"] = kind;
        entry["details"] = details;
        entry["prev"] = lastDigest.toStdString();
        // An indent of -1 gives one compact line; invalid UTF-8 in a string is replaced instead of
        // thrown, so one bad detail cannot stop the write.
        const std::string text = entry.dump(-1, ' ', false, Json::error_handler_t::replace);
        const QByteArray line(text.data(), static_cast<qsizetype>(text.size()));
        // Rotation comes before a line that would push a non-empty file past the limit: with a
        // 1000-byte limit and 950 bytes written, a 60-byte line plus its newline makes 1011 and
        // rotates first. An empty file always takes the line, however long.
        if (size > 0 && size + line.size() + 1 > maximumFileBytes) rotate();
        appendRaw(path(), line + '\n');
        // The counters move only after the line is on disk, so a failed write leaves them at the
        // last good entry.
        lastSequence += 1;
        lastDigest = digestOf(line);
    }

    // journal.jsonl becomes journal.1.jsonl, the older ones move one up, the oldest goes.
    void rotate() {
        const QDir dir(folder);
        // With keptFiles 3: journal.3 is removed, 2 becomes 3, 1 becomes 2 and the current file
        // becomes journal.1; missing numbers are skipped.
        QFile::remove(dir.filePath(rotatedName(keptFiles)));
        for (int i = keptFiles - 1; i >= 1; --i) {
            if (QFile::exists(dir.filePath(rotatedName(i))) &&
                !QFile::rename(dir.filePath(rotatedName(i)), dir.filePath(rotatedName(i + 1))))
                throw FileSystemError(QStringLiteral("Cannot set aside %1").arg(rotatedName(i)), folder);
        }
        if (keptFiles < 1) {
            QFile::remove(path());
        } else if (!QFile::rename(path(), dir.filePath(rotatedName(1)))) {
            throw FileSystemError(QStringLiteral("Cannot set aside %1").arg(path()), path());
        }
        flushFolderToDisk(folder);
        size = 0;
    }
};

StationJournal::StationJournal(Options options)
    : m_folder(options.folder), m_now(std::move(options.now)), m_writer(std::make_shared<Writer>()),
      m_executor(std::make_unique<SerialExecutor>("journal")) {
    m_writer->folder = options.folder;
    m_writer->maximumFileBytes = options.maximumFileBytes;
    m_writer->keptFiles = options.keptFiles;
    m_writer->logger = std::move(options.logger);
}

StationJournal::~StationJournal() = default;

void StationJournal::record(JournalKind kind, JournalDetails details) {
    // The account is added after the caller's details, so for these kinds it replaces any detail
    // the caller also named account.
    if (namesAccount(kind) && !m_account.isEmpty()) details.append({QStringLiteral("account"), m_account});
    // The time is taken here on the caller's thread, so it is the moment of recording, not of the
    // later write.
    Writer::Pending entry{timeText(m_now()), std::string(nameOf(kind)), Json::object()};
    for (const auto& [key, value] : details) entry.details[key.toStdString()] = toJson(value);
    // The job holds its own share of the writer, so entries still queued when the journal is
    // destroyed are written by the draining worker.
    m_executor->post([writer = m_writer, entry = std::move(entry)] { writer->write(entry); });
}

QCoro::Task<> StationJournal::flushed() {
    // This empty job runs, and the await resumes, only after every job posted before it.
    auto done = m_executor->run([] {});
    co_await std::move(done);
}

QCoro::Task<JournalCheck> StationJournal::check() {
    auto checking = m_executor->run([folder = m_folder] { return verify(folder); });
    co_return co_await std::move(checking);
}

QStringList StationJournal::files(const QString& folder) {
    // Only numeric indexes count; the map orders them largest first, so the result runs from the
    // oldest set-aside file to the current file, which comes last.
    static const QRegularExpression rotated(QStringLiteral("^journal\\.(\\d+)\\.jsonl$"));
    std::map<int, QString, std::greater<>> older;
    const QDir dir(folder);
    for (const auto& name : dir.entryList({QStringLiteral("journal.*.jsonl")}, QDir::Files)) {
        const auto match = rotated.match(name);
        if (match.hasMatch()) older.emplace(match.captured(1).toInt(), dir.filePath(name));
    }
    QStringList result;
    for (const auto& [index, path] : older) result << path;
    if (QFileInfo(dir.filePath(QString::fromLatin1(fileName))).isFile()) result << dir.filePath(QString::fromLatin1(fileName));
    return result;
}

JournalCheck StationJournal::verify(const QString& folder) {
    JournalCheck check;
    std::optional<QByteArray> previous;      // digest of the line before
    std::optional<JournalBreak> tornLine;    // a line that is no entry, waiting for its acknowledgement
    QByteArray tornDigest;
    // Zero until the first sound entry, so the first entry found may carry any sequence.
    qint64 expected = 0;
    for (const auto& path : files(folder)) {
        QFile file(path);
        const QString name = QFileInfo(path).fileName();
        if (!file.open(QIODevice::ReadOnly)) {
            check.breaksAt = JournalBreak{name, 0, 0, QStringLiteral("cannot be read: ") + file.errorString()};
            return check;
        }
        int lineNumber = 0;
        while (!file.atEnd()) {
            QByteArray line = file.readLine();
            if (line.endsWith('\n')) line.chop(1);
            ++lineNumber;
            const auto entry = parseEntry(line);
            if (!entry) {
                // A torn line must be acknowledged by the very next line, so a second unreadable
                // line in a row stops reading this file.
                if (tornLine) break; // two in a row: the first is the break
                tornLine = JournalBreak{name, lineNumber, 0, QStringLiteral("line %1 is not a journal entry").arg(lineNumber)};
                tornDigest = digestOf(line);
                continue;
            }
            const qint64 sequence = entry->at("seq").get<qint64>();
            const QByteArray prev = QByteArray::fromStdString(entry->at("prev").get<std::string>());
            const auto broken = [&](const QString& reason) { return JournalBreak{name, lineNumber, sequence, reason}; };
            if (tornLine) {
                // The entry after a torn line must be journalDamaged and chain to the torn line's
                // digest, as open writes it; anything else reports the torn line as the break.
                if (entry->at("kind").get<std::string>() != nameOf(JournalKind::journalDamaged) || prev != tornDigest) {
                    check.breaksAt = tornLine;
                    return check;
                }
                // An acknowledged torn line is listed as file:line and the walk goes on; the
                // sequence check below still applies.
                check.damagedLines << QStringLiteral("%1:%2").arg(tornLine->file).arg(tornLine->line);
                tornLine.reset();
            } else if (previous && prev != *previous) {
                check.breaksAt = broken(QStringLiteral("entry %1 does not chain to the line before it").arg(sequence));
                return check;
            } else if (!previous && sequence == 1 && prev != noPreviousEntry) {
                check.breaksAt = broken(QStringLiteral("the first entry does not start the chain"));
                return check;
            }
            // Sequences must rise by one: after entry 7, an entry 9 is reported as standing where
            // 8 belongs.
            if (expected != 0 && sequence != expected) {
                check.breaksAt = broken(QStringLiteral("entry %1 stands where entry %2 belongs").arg(sequence).arg(expected));
                return check;
            }
            if (check.entries == 0) check.firstSequence = sequence;
            previous = digestOf(line);
            expected = sequence + 1;
            ++check.entries;
        }
        // Stopping early on a second torn line, with more of the file unread, ends the walk; a
        // torn last line carries over to the next file, whose first entry must acknowledge it.
        if (tornLine && !file.atEnd()) break;
    }
    // A torn line still unacknowledged when the files run out is reported as the break.
    if (tornLine) check.breaksAt = tornLine;
    return check;
}

} // namespace corvanta
