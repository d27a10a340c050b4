#pragma once

#include <QByteArray>
#include <QSize>

#include <QtGlobal>

namespace corvanta {

// One camera picture as the recorder takes it: planar 4:2:0 (I420), tightly packed, stamped with
// the steady clock at the moment it arrived.
struct CapturedFrame {
    QByteArray i420;
    QSize size;
    qint64 capturedNs = 0;
};

// A run of microphone samples: signed 16-bit little-endian, mono, `captureAudioRate` per second;
// `capturedNs` is the steady-clock time of the first sample.
struct CapturedAudio {
    QByteArray pcm;
    qint64 capturedNs = 0;
};

inline constexpr int captureAudioRate = 48000;

// The steady clock every captured frame and sample is stamped with, in nanoseconds.
[[nodiscard]] qint64 captureClockNs();
inline constexpr qint64 captureClockNsPerSecond = 1'000'000'000;

// Size in bytes of an I420 picture.
[[nodiscard]] constexpr qsizetype i420Bytes(QSize size) {
    return qsizetype(size.width()) * size.height() + 2 * qsizetype((size.width() + 1) / 2) * ((size.height() + 1) / 2);
}

} // namespace corvanta
