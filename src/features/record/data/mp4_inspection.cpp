/*
 * Reads the box structure of MP4 recordings to judge whether a clip is usable and how much of a
 * fragmented capture is whole. inspectMp4File walks top-level box headers with topLevelBox and
 * reads only the moov body into memory, up to maximumIndexBytes. It then descends with childBoxes
 * and readTrack to fill an Mp4Summary. unusableRecordingReason turns that summary into a readable
 * refusal, and ensureUsableRecording and holdsSound run the blocking inspection through
 * runInBackground before judging it. completeFragmentsLength walks the same headers without
 * reading any body to find where the last whole fragment ends.
 */
#include "features/record/data/mp4_inspection.h"

#include "core/async/run_on.h"
#include "core/errors/app_error.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>

namespace corvanta {

namespace {

// Cap on the moov body read into memory. A larger index makes inspectMp4File stop before setting
// hasIndex, so the clip is judged as having no index.
constexpr qint64 maximumIndexBytes = 64LL * 1024 * 1024;

// One box found inside an in-memory buffer. The body range leaves out the 8- or 16-byte header, so
// a box's children are found by walking that range.
struct Box {
    QByteArray type;
    qint64 bodyOffset = 0; // relative to the buffer or file start
    qint64 bodySize = 0;
};

// Callers must already have checked that 4 (or, for be64, 8) bytes lie inside the buffer.
quint32 be32(const char* p) { return qFromBigEndian<quint32>(reinterpret_cast<const uchar*>(p)); }
quint64 be64(const char* p) { return qFromBigEndian<quint64>(reinterpret_cast<const uchar*>(p)); }

// The boxes directly inside `data[begin, end)`. A malformed size ends the walk.
std::vector<Box> childBoxes(const QByteArray& data, qint64 begin, qint64 end) {
    std::vector<Box> boxes;
    qint64 at = begin;
    // Each step needs a whole 8-byte header. For example, with begin 0, end 100 and a first box of
    // size 40, the body is [8, 40) and the walk moves on to 40.
    while (at + 8 <= end) {
        quint64 size = be32(data.constData() + at);
        const QByteArray type = data.mid(at + 4, 4);
        qint64 header = 8;
        // Size 1 means a 64-bit size follows the type, which makes the header 16 bytes.
        if (size == 1) {
            if (at + 16 > end) break;
            size = be64(data.constData() + at + 8);
            header = 16;
        } else if (size == 0) {
            // Size 0 means the box runs to the end of the range being walked.
            size = quint64(end - at);
        }
        // A size smaller than its own header, or one running past `end`, stops the walk and keeps
        // the boxes found so far. For example, at 90 with end 100, a size of 20 fails because only
        // 10 bytes remain.
        if (size < quint64(header) || qint64(size) > end - at) break;
        boxes.push_back({type, at + header, qint64(size) - header});
        at += qint64(size);
    }
    return boxes;
}

// Returns the first box of that type, or null. The pointer points into `boxes`, so it is valid
// only while that vector lives.
const Box* findBox(const std::vector<Box>& boxes, const char* type) {
    for (const auto& box : boxes) {
        if (box.type == type) return &box;
    }
    return nullptr;
}

std::vector<Box> inside(const QByteArray& data, const Box& box) {
    return childBoxes(data, box.bodyOffset, box.bodyOffset + box.bodySize);
}

// Descends trak → mdia → hdlr, mdhd and minf → stbl → stsd and stsz. When a level is missing, the
// fields gathered so far are returned and the rest stay zero.
Mp4Track readTrack(const QByteArray& data, const Box& trak) {
    Mp4Track track;
    const auto trakChildren = inside(data, trak);
    const Box* mdia = findBox(trakChildren, "mdia");
    if (!mdia) return track;
    const auto mdiaChildren = inside(data, *mdia);
    // The hdlr body holds 4 bytes of version and flags, then 4 more bytes, then the handler type
    // at offset 8, which is why 12 bytes are required.
    if (const Box* hdlr = findBox(mdiaChildren, "hdlr"); hdlr && hdlr->bodySize >= 12)
        track.handler = data.mid(hdlr->bodyOffset + 8, 4);
    if (const Box* mdhd = findBox(mdiaChildren, "mdhd"); mdhd && mdhd->bodySize >= 24) {
        const char* p = data.constData() + mdhd->bodyOffset;
        // The first byte is the box version. Version 1 has 64-bit creation and modification times,
        // so the timescale sits at 20 and a 64-bit duration at 24. Version 0 has them at 12 and 16
        // as 32-bit values.
        if (p[0] == 1 && mdhd->bodySize >= 36) {
            track.timescale = be32(p + 20);
            track.duration = be64(p + 24);
        } else {
            track.timescale = be32(p + 12);
            track.duration = be32(p + 16);
        }
    }
    const Box* minf = findBox(mdiaChildren, "minf");
    if (!minf) return track;
    const auto minfChildren = inside(data, *minf);
    const Box* stbl = findBox(minfChildren, "stbl");
    if (!stbl) return track;
    const auto stblChildren = inside(data, *stbl);
    // The entry count follows the 4 bytes of version and flags.
    if (const Box* stsd = findBox(stblChildren, "stsd"); stsd && stsd->bodySize >= 8)
        track.sampleEntries = be32(data.constData() + stsd->bodyOffset + 4);
    // After version and flags comes the fixed sample size, and then the sample count at offset 8.
    if (const Box* stsz = findBox(stblChildren, "stsz"); stsz && stsz->bodySize >= 12)
        track.sampleCount = be32(data.constData() + stsz->bodyOffset + 8);
    return track;
}

// Unlike Box, this keeps the total size including the header, so the file walk can advance by it.
struct BoxHeader {
    QByteArray type;
    qint64 size = 0; // header included
    qint64 headerSize = 8;
};

// The header of the top-level box at `at`, when it is whole and lies within the file. A size of
// 0 means "to the end of the file" when `openEnded` allows it, else the box is taken as unfinished.
std::optional<BoxHeader> topLevelBox(QFile& file, qint64 at, qint64 fileSize, bool openEnded) {
    if (at + 8 > fileSize || !file.seek(at)) return std::nullopt;
    // 16 bytes cover a large-size header. Near the end of the file fewer bytes may come back,
    // which is enough for an 8-byte header.
    const QByteArray header = file.read(16);
    if (header.size() < 8) return std::nullopt;
    BoxHeader box{header.mid(4, 4), qint64(be32(header.constData())), 8};
    if (box.size == 1) {
        if (header.size() < 16) return std::nullopt;
        box.size = qint64(be64(header.constData() + 8));
        box.headerSize = 16;
    } else if (box.size == 0 && openEnded) {
        box.size = fileSize - at;
    }
    // With openEnded false, a size-0 box stays 0 and fails here, so the walk stops at it. For
    // example, with fileSize 1000 and at 900, a size of 200 is refused.
    if (box.size < box.headerSize || box.size > fileSize - at) return std::nullopt;
    return box;
}

} // namespace

// Stops at the first moov and visits nothing after it. A broken header before any moov ends the
// walk and leaves hasIndex false.
Mp4Summary inspectMp4File(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileSystemError(QStringLiteral("Cannot read the recording %1: %2").arg(path, file.errorString()), path);
    Mp4Summary summary;
    const qint64 fileSize = file.size();
    qint64 at = 0;
    // openEnded is true here, so a final box of size 0 is measured to the end of the file.
    while (const auto box = topLevelBox(file, at, fileSize, true)) {
        const quint64 size = quint64(box->size);
        const qint64 headerSize = box->headerSize;
        if (box->type == "moov") {
            const qint64 bodySize = qint64(size) - headerSize;
            // Both an oversized index and a short read break out before hasIndex is set.
            if (bodySize > maximumIndexBytes) break;
            file.seek(at + headerSize);
            const QByteArray moov = file.read(bodySize);
            if (moov.size() != bodySize) break;
            summary.hasIndex = true;
            // This `box` shadows the outer one. Only trak children of moov become tracks, kept in
            // file order.
            for (const auto& box : childBoxes(moov, 0, moov.size())) {
                if (box.type == "trak") summary.tracks.push_back(readTrack(moov, box));
            }
            break;
        }
        at += qint64(size);
    }
    return summary;
}

// Checks run in order: the index, then each track's emptiness (the first empty track decides),
// then the first video track's frames, its duration, and its length against recordedSeconds.
std::optional<QString> unusableRecordingReason(const Mp4Summary& summary, std::optional<double> recordedSeconds) {
    if (!summary.hasIndex) return QStringLiteral("the file has no index; the recording did not end cleanly");
    const Mp4Track* video = nullptr;
    for (const auto& track : summary.tracks) {
        // Only the first "vide" track is judged, but every track is still checked for emptiness.
        if (track.handler == "vide" && !video) video = &track;
        if (track.sampleEntries == 0 || track.timescale == 0) {
            // The handler is shown only when it is four lowercase letters, otherwise as "unnamed".
            // For example, an empty "soun" track gives "the soun stream is empty".
            const bool named = track.handler.size() == 4 &&
                               std::all_of(track.handler.begin(), track.handler.end(),
                                           [](char c) { return c >= 'a' && c <= 'z'; });
            return QStringLiteral("the %1 stream is empty")
                .arg(named ? QString::fromLatin1(track.handler) : QStringLiteral("unnamed"));
        }
    }
    if (!video) return QStringLiteral("the file has no video stream");
    if (video->sampleCount == 0) return QStringLiteral("the video stream has no frames");
    // For example, 90000 units at timescale 30000 is 3.0 s. With recordedSeconds 0.9 that is
    // refused (3.0 > 2.9), while recordedSeconds 1.0 passes (3.0 is not above 3.0).
    const double seconds = video->durationSeconds();
    // A zero timescale was already refused in the loop, so this catches a duration of 0.
    if (seconds <= 0.0) return QStringLiteral("the video stream has no duration");
    // Generous: the platform may start the clock a little before the first frame.
    if (recordedSeconds && seconds > *recordedSeconds + 2.0)
        return QStringLiteral("the video lasts %1 s but was recorded for %2 s")
            .arg(seconds, 0, 'f', 1)
            .arg(*recordedSeconds, 0, 'f', 1);
    return std::nullopt;
}

// `path` is captured by value because the lambda runs on another thread while this coroutine is
// suspended.
QCoro::Task<> ensureUsableRecording(QString path, std::optional<double> recordedSeconds) {
    // Built outside the co_await: g++ 12 destroys a lambda temporary inside one twice.
    auto inspection = runInBackground([path] { return inspectMp4File(path); });
    const Mp4Summary summary = co_await std::move(inspection);
    // Every reason, including a missing index, becomes the same "RecordingUnusable" error, and the
    // message names where the file was kept.
    if (const auto reason = unusableRecordingReason(summary, recordedSeconds)) {
        throw CameraError(QStringLiteral("RecordingUnusable"),
                          QStringLiteral("The recording is unusable (%1); the file was kept at %2").arg(*reason, path));
    }
}

// A sound track counts only with at least one sample description and one sample. A FileSystemError
// gives false, while other exceptions are not caught here.
QCoro::Task<bool> holdsSound(QString path) {
    auto inspection = runInBackground([path] {
        try {
            const Mp4Summary summary = inspectMp4File(path);
            return std::any_of(summary.tracks.begin(), summary.tracks.end(), [](const Mp4Track& track) {
                return track.handler == "soun" && track.sampleEntries > 0 && track.sampleCount > 0;
            });
        } catch (const FileSystemError&) {
            return false;
        }
    });
    co_return co_await std::move(inspection);
}

// Walks top-level headers only and remembers the end of the last complete unit. For example, with
// ftyp, moov ending at 1000, moof, mdat ending at 5000, moof and then a truncated mdat, the
// truncated header fails the size check and 5000 is returned.
qint64 completeFragmentsLength(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileSystemError(QStringLiteral("Cannot read the capture %1: %2").arg(path, file.errorString()), path);
    const qint64 fileSize = file.size();
    qint64 at = 0;
    qint64 complete = 0;
    bool haveIndex = false;
    bool inFragment = false; // a moof was read, its mdat not yet
    bool anyFragment = false; // an index alone holds no picture
    // Size 0 ("to the end of the file") is what a writer leaves in a box it never closed.
    while (const auto box = topLevelBox(file, at, fileSize, false)) {
        const QByteArray& type = box->type;
        const qint64 end = at + box->size;
        // The index alone sets the shortest cut that still keeps it.
        if (type == "moov") {
            haveIndex = true;
            complete = end;
        } else if (type == "moof") {
            inFragment = true;
        } else if (type == "mdat") {
            // An mdat extends the cut only when it follows a moof and a moov has been seen. Any
            // mdat ends the pending fragment.
            if (inFragment && haveIndex) {
                complete = end;
                anyFragment = true;
            }
            inFragment = false;
        } else if (!inFragment && haveIndex && type != "ftyp") {
            complete = end; // mfra and the like, after the last fragment
        }
        at = end;
    }
    // Without any complete fragment the result is 0, even when moov alone would give a length.
    return haveIndex && anyFragment ? complete : 0;
}

} // namespace corvanta
