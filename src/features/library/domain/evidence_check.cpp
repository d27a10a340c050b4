/*
 * Checks recorded clips against their metadata files and database rows. check first reads the rows
 * under a path from the repository. In the background it then lists the clips on disk, pairs each
 * with its row by cleaned absolute path, and verifies each through checkClip. Rows left without a
 * clip are reported as missing. exitCode, reportLine and summaryLine hold no state and turn the
 * findings into script output.
 */
#include "features/library/domain/evidence_check.h"

#include "core/async/run_on.h"
#include "core/errors/app_error.h"
#include "core/platform/file_digest.h"
#include "features/library/domain/recording_metadata.h"
#include "features/library/domain/recording_repository.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <map>
#include <optional>

namespace corvanta {

namespace {

// A compressed copy such as "a.compressed.mp4" also ends in ".mp4", so only the longer suffix
// tells it apart and excludes it.
bool isEvidenceFile(const QFileInfo& file) {
    const QString name = file.fileName();
    return name.endsWith(QLatin1String(".mp4")) && !name.endsWith(QLatin1String(".compressed.mp4"));
}

// Clips on disk at `path`: the file itself, or every clip under the folder outside ".trash".
QStringList clipsAt(const QString& path) {
    const QFileInfo info(path);
    if (info.isFile()) return {info.absoluteFilePath()};
    QStringList clips;
    if (!info.isDir()) return clips;
    // Hidden files count too, and every subfolder is walked.
    QDirIterator it(path, {QStringLiteral("*.mp4")}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo clip(it.next());
        if (!isEvidenceFile(clip)) continue;
        if (clip.absoluteFilePath().contains(QLatin1String("/.trash/"))) continue;
        clips << clip.absoluteFilePath();
    }
    // Sorted so the findings come in path order, whatever order the file system lists them in.
    clips.sort();
    return clips;
}

// For "/d/clip.mp4" this gives "/d/clip.metadata.json": the metadata file sits beside the clip,
// under the clip's name without its last suffix.
QString metadataPathOf(const QString& clipPath) {
    const QFileInfo clip(clipPath);
    return clip.dir().filePath(clip.completeBaseName() + QStringLiteral(".metadata.json"));
}

EvidenceFinding checkClip(const QString& clipPath, const Recording* row) {
    const QFileInfo clip(clipPath);
    if (!clip.exists()) return {clipPath, EvidenceVerdict::missing, QStringLiteral("the clip file is gone")};
    const QString digest = sha256OfFile(clipPath);
    const qint64 size = QFileInfo(clipPath).size();

    QStringList differences; // any of these: altered
    QStringList notes;
    std::optional<RecordingMetadata> metadata;
    QFile metadataFile(metadataPathOf(clipPath));
    bool metadataGone = false;
    if (!metadataFile.exists()) {
        metadataGone = true;
        notes << QStringLiteral("the metadata file is gone");
    } else if (!metadataFile.open(QIODevice::ReadOnly)) {
        // An existing metadata file that cannot be opened aborts the whole check by throwing. One
        // that opens but fails to parse only marks this clip altered.
        throw FileSystemError(
            QStringLiteral("Cannot read %1: %2").arg(metadataFile.fileName(), metadataFile.errorString()),
            metadataFile.fileName());
    } else {
        try {
            metadata = parseRecordingMetadata(metadataFile.readAll());
        } catch (const FormatError& e) {
            differences << e.message();
        }
    }
    if (metadata) {
        // Each disagreement adds its own text, so the reason lists them all. A clip whose bytes
        // changed but whose size did not reads "SHA-256 differs from the metadata file; SHA-256
        // differs from the database".
        if (metadata->sha256 != digest) differences << QStringLiteral("SHA-256 differs from the metadata file");
        if (metadata->fileSize != size) differences << QStringLiteral("size differs from the metadata file");
        if (metadata->fileName != clip.fileName()) differences << QStringLiteral("name differs from the metadata file");
    }
    if (row) {
        if (row->sha256 != digest) differences << QStringLiteral("SHA-256 differs from the database");
        if (row->fileSize != size) differences << QStringLiteral("size differs from the database");
        // The uuids are compared only when both the metadata and the row are present.
        if (metadata && metadata->uuid != row->uuid) differences << QStringLiteral("the metadata file names another clip");
    } else {
        notes << QStringLiteral("no database row");
    }
    // Differences decide first, so a clip is altered even when its metadata file is also gone. A
    // gone metadata file alone makes it missing, and a missing row alone makes it not registered.
    EvidenceVerdict verdict = EvidenceVerdict::intact;
    if (!differences.isEmpty()) verdict = EvidenceVerdict::altered;
    else if (metadataGone) verdict = EvidenceVerdict::missing;
    else if (!row) verdict = EvidenceVerdict::notRegistered;
    // Differences come before notes in the reason. A clip that agrees with both sources gets an
    // empty reason.
    return {clipPath, verdict, (differences + notes).join(QStringLiteral("; "))};
}

} // namespace

EvidenceCheck::EvidenceCheck(std::shared_ptr<RecordingRepository> repository) : m_repository(std::move(repository)) {}

QCoro::Task<QList<EvidenceFinding>> EvidenceCheck::check(QString path) {
    // Cleaned and absolute, so the path matches the keys built from row paths and the absolute
    // paths clipsAt returns.
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    auto reading = m_repository->getUnderPath(absolute);
    const std::vector<Recording> rows = co_await std::move(reading);
    // rows is copied into the lambda, and registered points into that copy, so the pointers live
    // as long as the background work.
    auto work = runInBackground([absolute, rows] {
        std::map<QString, const Recording*> registered;
        for (const auto& row : rows) registered[QDir::cleanPath(row.localPath)] = &row;
        const QStringList clips = clipsAt(absolute);
        // Throws only when nothing is on disk, nothing is registered there and the path is not a
        // folder. An empty folder yields no findings, and a registered clip whose file is gone
        // yields a missing finding.
        if (clips.isEmpty() && registered.empty() && !QFileInfo(absolute).isDir())
            throw FileSystemError(QStringLiteral("No clip or folder at %1").arg(absolute), absolute);
        QList<EvidenceFinding> findings;
        for (const auto& clip : clips) {
            const auto row = registered.find(clip);
            findings << checkClip(clip, row == registered.end() ? nullptr : row->second);
            // Erasing each paired row leaves in registered only the rows that have no clip on
            // disk.
            if (row != registered.end()) registered.erase(row);
        }
        // Rows whose clip is not on disk.
        for (const auto& [clipPath, row] : registered) {
            // Rows whose path is not a plain clip, such as a compressed copy, are not reported.
            if (isEvidenceFile(QFileInfo(clipPath)))
                findings << EvidenceFinding{clipPath, EvidenceVerdict::missing, QStringLiteral("the clip file is gone")};
        }
        return findings;
    });
    co_return co_await std::move(work);
}

int EvidenceCheck::exitCode(const QList<EvidenceFinding>& findings) {
    const auto any = [&](EvidenceVerdict verdict) {
        return std::any_of(findings.begin(), findings.end(), [verdict](const auto& f) { return f.verdict == verdict; });
    };
    // Checked in this order so the worst verdict decides: one altered clip and one missing clip
    // give 1.
    if (any(EvidenceVerdict::altered)) return 1;
    if (any(EvidenceVerdict::missing)) return 2;
    if (any(EvidenceVerdict::notRegistered)) return 3;
    return 0;
}

QString EvidenceCheck::reportLine(const EvidenceFinding& finding) {
    const auto name = nameOf(finding.verdict);
    // For example "missing\t/lib/a.mp4\tthe clip file is gone". The third column is left out when
    // the reason is empty.
    QString line = QString::fromLatin1(name.data(), qsizetype(name.size())) + QLatin1Char('\t') + finding.clipPath;
    if (!finding.reason.isEmpty()) line += QLatin1Char('\t') + finding.reason;
    return line;
}

QString EvidenceCheck::summaryLine(const QList<EvidenceFinding>& findings) {
    std::array<int, 4> counts{};
    // Indexes by the enum's order (intact, altered, missing, notRegistered), which the four
    // columns below follow. Three findings with one altered print "3 clips: 2 intact, 1 altered, 0
    // missing, 0 not registered".
    for (const auto& finding : findings) ++counts[static_cast<std::size_t>(finding.verdict)];
    return QStringLiteral("%1 clips: %2 intact, %3 altered, %4 missing, %5 not registered")
        .arg(findings.size())
        .arg(counts[0])
        .arg(counts[1])
        .arg(counts[2])
        .arg(counts[3]);
}

} // namespace corvanta
