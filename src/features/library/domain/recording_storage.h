#pragma once

#include "features/library/domain/recording.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <optional>

namespace corvanta {

// One segment of a library path (folder or file-name part) that is safe on Windows: no
// separators, reserved or control characters, no trailing points or spaces, never "." or "..",
// at most 80 characters.
[[nodiscard]] QString sanitizePathSegment(const QString& text);

// What a metadata file adds at its end, only when true (other files stay as they were).
struct MetadataMarks {
    bool recovered = false;       // finished after the program stopped mid-recording
    bool weightSimulated = false; // the weight came from the scale simulator
};

// Takes a finished clip into the library: root/yyyy/MM/dd/<tracking>/, proven by size, hashed,
// described by a metadata file beside it. Holds no state.
class RecordingStorage final {
public:
    struct FinalizeRequest {
        QString tempVideoPath;
        QString trackingNumber;
        std::optional<QString> orderNumber;
        bool isReturnedProduct = false;
        QDateTime startedAt;
        QDateTime finishedAt;
        QString storageFolder;
        QString stationName;
        std::optional<QString> cameraId;
        std::optional<QString> cameraName;
        std::optional<int> resolutionWidth;
        std::optional<int> resolutionHeight;
        int fps = 0;
        bool audioEnabled = false;
        std::optional<double> weightValue;
        std::optional<QString> weightUnit;
        std::optional<QDateTime> weightMeasuredAt;
        // The weight came from the scale simulator.
        bool weightSimulated = false;
        // A capture left behind when the program stopped mid-recording, finished at a later start.
        bool recovered = false;
    };

    // How an incoming clip reaches the library: moved (a second name, then the first one goes)
    // when it lies on the library's volume and copied otherwise, or always copied (figures that
    // measure the copy).
    enum class Incoming { moveWhenPossible, alwaysCopy };

    // `documentsFolder` is the user's Documents folder; the default library root lies in it.
    explicit RecordingStorage(QString documentsFolder, Incoming incoming = Incoming::moveWhenPossible);

    // Moves (or copies and verifies) the clip into the library, hashes and describes it; returns
    // the Recording to insert. On failure the incoming file stays where it was and no partial copy
    // is left.
    [[nodiscard]] QCoro::Task<Recording> finalize(FinalizeRequest request);

    // The library root for a `storageFolder` setting (nothing is created).
    [[nodiscard]] QString resolveRoot(const QString& storageFolder) const;

    // The metadata file's exact text for a recording.
    [[nodiscard]] static QByteArray metadataText(const Recording& recording, const QString& stationName,
                                                 MetadataMarks marks = {});

private:
    QString m_documentsFolder;
    Incoming m_incoming;
};

} // namespace corvanta
