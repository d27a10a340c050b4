#pragma once

#include "features/library/domain/recording_storage.h"

#include <QByteArray>
#include <QDateTime>
#include <QStringList>
#include <QCoroTask>
#include <QString>

#include <optional>
#include <vector>

namespace corvanta {

// What is written beside a running capture so that, should the program stop before the clip is
// saved, the next start can save it: everything of the finalisation but the file (and, until the
// clip has ended, its end time).
[[nodiscard]] QByteArray describeCapture(const RecordingStorage::FinalizeRequest& request);
// None when the text is not such a description.
[[nodiscard]] std::optional<RecordingStorage::FinalizeRequest> readCaptureDescription(const QByteArray& text);

// A finished clip in the capture folder that is not in the library yet ("recording-<id>.mp4"),
// with the description beside it ("recording-<id>.json"). `request.tempVideoPath` is the clip.
struct WaitingClip {
    RecordingStorage::FinalizeRequest request;
    bool operator==(const WaitingClip&) const = default;
};

// The description kept beside a finished clip; empty for a file that is no clip of the capture
// folder.
[[nodiscard]] QString clipDescriptionPath(const QString& clipPath);

// Everything an earlier run (one that started before `before`) left in the capture `folder`:
// captures it was killed in the middle of are finished into clips (their last incomplete fragment
// cut off, sound joined), and with the clips whose save did not end they are returned, to be
// taken into the library. Only the program's own files count: the folder must be the user's own
// (a folder of someone else's, or a link, yields nothing and a problem), and a file that is a
// link or belongs to another user is passed over. A capture that cannot be finished stays where
// it is, with its reason in `problems`; nothing is deleted that was not saved.
[[nodiscard]] QCoro::Task<std::vector<WaitingClip>> collectLeftovers(QString folder, QString ffmpegProgram,
                                                                     QDateTime before, QStringList* problems = nullptr);

// Writes the description of a clip whose save failed beside it, so that every later start finds
// it with its facts (end time, weight at the stop). Throws FileSystemError.
[[nodiscard]] QCoro::Task<> describeWaitingClip(WaitingClip clip);
// The clip has left the capture folder: its description goes too.
[[nodiscard]] QCoro::Task<> settleClip(QString clipPath);

} // namespace corvanta
