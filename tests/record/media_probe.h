#pragma once

#include "support/media.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace corvanta::test {

// Times (seconds) at which a clip of the simulated camera turns bright/dark (lower half of the
// picture, below the evidence band) and its tone starts/stops. `fps` is the clip's frame rate.
struct MarkTimes {
    std::vector<double> picture;
    std::vector<double> sound;
    double seconds = 0; // the picture's length
};

inline MarkTimes markTimes(const QString& path, int fps) {
    MarkTimes marks;
    QProcess video;
    video.start(QStringLiteral("ffmpeg"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path, QStringLiteral("-an"),
                 QStringLiteral("-vf"), QStringLiteral("crop=iw/8:ih/4:0:ih*3/4,scale=4:4,format=gray"),
                 QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-")});
    if (!video.waitForFinished(120000)) return marks;
    const QByteArray luma = video.readAllStandardOutput();
    bool bright = false;
    for (qsizetype frame = 0; (frame + 1) * 16 <= luma.size(); ++frame) {
        int sum = 0;
        for (int i = 0; i < 16; ++i) sum += uchar(luma[frame * 16 + i]);
        const bool now = sum / 16 > 120;
        if (frame > 0 && now != bright) marks.picture.push_back(double(frame) / fps);
        bright = now;
        marks.seconds = double(frame + 1) / fps;
    }
    QProcess audio;
    audio.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
                                           QStringLiteral("-vn"), QStringLiteral("-ac"), QStringLiteral("1"),
                                           QStringLiteral("-ar"), QStringLiteral("48000"), QStringLiteral("-f"),
                                           QStringLiteral("s16le"), QStringLiteral("-")});
    if (!audio.waitForFinished(120000)) return marks;
    const QByteArray pcm = audio.readAllStandardOutput();
    const auto* samples = reinterpret_cast<const qint16*>(pcm.constData());
    const qsizetype count = pcm.size() / 2;
    constexpr qsizetype window = 240; // 5 ms
    bool sounding = false;
    for (qsizetype at = 0; at + window <= count; at += window) {
        double energy = 0;
        for (qsizetype i = at; i < at + window; ++i) energy += double(samples[i]) * samples[i];
        const bool now = std::sqrt(energy / window) > 1000;
        if (at > 0 && now != sounding) marks.sound.push_back(double(at) / 48000);
        sounding = now;
    }
    return marks;
}

// "picture times / sound times", for a failure message.
inline QString describeMarks(const MarkTimes& marks) {
    QStringList shown;
    for (double t : marks.picture) shown << QString::number(t, 'f', 2);
    shown << QStringLiteral("/");
    for (double t : marks.sound) shown << QString::number(t, 'f', 2);
    return shown.join(QLatin1Char(' '));
}

// The largest distance between a change of the picture and the nearest change of the sound;
// none when either has no change. A change in the first 0.2 s has no sound before it to compare,
// and one in the last 0.2 s may have had the sound after it cut off by the stop.
inline std::optional<double> worstOffset(const MarkTimes& marks) {
    if (marks.picture.empty() || marks.sound.empty()) return std::nullopt;
    double worst = 0;
    for (double p : marks.picture) {
        if (p < 0.2 || p > marks.seconds - 0.2) continue;
        double nearest = 1e9;
        for (double s : marks.sound) nearest = std::min(nearest, std::abs(p - s));
        worst = std::max(worst, nearest);
    }
    return worst;
}

// Processes named `name` started by this one (read from /proc).
inline QList<qint64> childProcesses(const QString& name) {
    QList<qint64> found;
    const QString self = QString::number(QCoreApplication::applicationPid());
    for (const auto& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QString text = QString::fromLatin1(stat.readAll());
        const auto open = text.indexOf('(');
        const auto close = text.lastIndexOf(')');
        if (open < 0 || close < 0) continue;
        const QStringList rest = text.mid(close + 2).split(' ');
        if (text.mid(open + 1, close - open - 1) == name && rest.size() > 1 && rest[1] == self)
            found << entry.toLongLong();
    }
    return found;
}

// Two shell loops that keep both cores busy (at a slightly lower priority, as other programs of a
// desk would) for as long as the object lives.
class BusyLoops {
public:
    explicit BusyLoops(int count = 2) {
        for (int i = 0; i < count; ++i) {
            auto process = std::make_unique<QProcess>();
            process->start(QStringLiteral("nice"), {QStringLiteral("-n"), QStringLiteral("5"), QStringLiteral("sh"),
                                                    QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
            process->waitForStarted(5000);
            m_loops.push_back(std::move(process));
        }
    }
    ~BusyLoops() {
        for (auto& loop : m_loops) {
            loop->kill();
            loop->waitForFinished(5000);
        }
    }
    BusyLoops(const BusyLoops&) = delete;
    BusyLoops& operator=(const BusyLoops&) = delete;

private:
    std::vector<std::unique_ptr<QProcess>> m_loops;
};

} // namespace corvanta::test
