#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <optional>
#include <vector>

namespace corvanta {

// What the index of an MP4 file says about its streams. Read from box headers and the `moov`
// box only, so a long clip is never read whole.
struct Mp4Track {
    QByteArray handler;        // "vide", "soun", …
    quint32 timescale = 0;
    quint64 duration = 0;      // in timescale units
    quint32 sampleEntries = 0; // codec descriptions (stsd); 0 makes the stream unreadable
    quint32 sampleCount = 0;   // frames or audio packets (stsz)

    [[nodiscard]] double durationSeconds() const { return timescale ? double(duration) / timescale : 0.0; }
};

struct Mp4Summary {
    bool hasIndex = false; // a `moov` box was found
    std::vector<Mp4Track> tracks;
};

// Blocking: reads the file's box structure. Throws FileSystemError when the file cannot be read.
[[nodiscard]] Mp4Summary inspectMp4File(const QString& path);

// Why a finished recording cannot be used (no index, no video frames, an empty stream, a
// duration that does not fit the time it was recorded for), or none when it is fine.
[[nodiscard]] std::optional<QString> unusableRecordingReason(const Mp4Summary& summary,
                                                             std::optional<double> recordedSeconds);

// Checks a finished recording off the calling thread; throws CameraError "RecordingUnusable"
// naming the file (which is kept for inspection) when it cannot be used.
[[nodiscard]] QCoro::Task<> ensureUsableRecording(QString path, std::optional<double> recordedSeconds);

// Whether the clip holds a sound track with sound in it, read off the calling thread. False for a
// file that is no MP4 or cannot be read.
[[nodiscard]] QCoro::Task<bool> holdsSound(QString path);

// Blocking: the length of a fragmented MP4's beginning that holds only whole fragments (index,
// then complete moof+mdat pairs); 0 when there is no index or no complete fragment. A writer stopped mid-fragment leaves a
// tail that players choke on; cutting here keeps every complete fragment.
[[nodiscard]] qint64 completeFragmentsLength(const QString& path);

} // namespace corvanta
