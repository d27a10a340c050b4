#pragma once

#include <QCoroTask>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace corvanta {

class Clock;
class DesktopShell;

// What the library does with a clip's file outside the program: trash, show, play, share.
// It keeps no state.
class RecordingFileService final {
public:
    RecordingFileService(std::shared_ptr<DesktopShell> shell, std::shared_ptr<Clock> clock);

    // Moves the file into ".trash" beside it; a name already in the trash gets the time in
    // milliseconds appended. Returns where the file now is, or `path` unchanged when there was no
    // file (nothing is created then).
    [[nodiscard]] QCoro::Task<QString> moveToTrash(QString path);
    // Fails with "ไม่พบไฟล์วิดีโอในเครื่อง" when the file is missing; nothing is started then.
    [[nodiscard]] QCoro::Task<> openFolder(QString path);
    // Fails with "Video file does not exist." when the file is missing; nothing is started then.
    [[nodiscard]] QCoro::Task<> play(QString path);
    // Hands the path to the share facility, whether or not the file exists. Returns why its folder
    // could not be shown beside it (the file is handed on all the same); none when it was.
    [[nodiscard]] QCoro::Task<std::optional<QString>> share(QString path);

    // The ones of `paths` that are no file this desk can reach (a clip another desk keeps on its
    // own disk, a network folder not mounted here).
    [[nodiscard]] QCoro::Task<QSet<QString>> unreachable(QStringList paths);

    // Where `path` goes in its folder's trash: the plain name, or with `nowMs` appended when the
    // plain name is already taken there.
    [[nodiscard]] static QString trashTarget(const QString& path, bool nameTaken, qint64 nowMs);

private:
    std::shared_ptr<DesktopShell> m_shell;
    std::shared_ptr<Clock> m_clock;
};

} // namespace corvanta
