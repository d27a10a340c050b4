/*
 * Makes short sine-tone WAV files, one per recording cue, and plays them through QSoundEffect.
 * cueFor compares two consecutive recording states to pick a cue. RecordingCues keeps the last
 * state it saw and asks the player to play whenever a controller change yields a cue.
 */
#include "features/record/presentation/recording_cues.h"

#include "core/model/state_controller.h"

#include <QDataStream>
#include <QFile>
#include <QSoundEffect>
#include <QUrl>

#include <cmath>
#include <numbers>

namespace corvanta {

namespace {

// Sample rate in Hz for 16-bit mono PCM.
constexpr int kRate = 22050;

// A tone with hertz 0 is a silent gap of that length.
struct Tone {
    double hertz;
    int milliseconds;
};

std::vector<Tone> tonesOf(RecordingCue cue) {
    switch (cue) {
    case RecordingCue::started: return {{880, 90}, {0, 30}, {1320, 120}};
    case RecordingCue::stopped: return {{660, 180}};
    case RecordingCue::saved: return {{660, 80}, {0, 25}, {880, 80}, {0, 25}, {1320, 140}};
    case RecordingCue::error: return {{220, 220}, {0, 80}, {220, 220}};
    }
    return {};
}

} // namespace

QByteArray ToneCuePlayer::toneFile(RecordingCue cue) {
    QByteArray samples;
    QDataStream pcm(&samples, QIODevice::WriteOnly);
    pcm.setByteOrder(QDataStream::LittleEndian);
    for (const auto& tone : tonesOf(cue)) {
        // For a 90 ms tone, count = 22050 × 90 / 1000 = 1984 samples, and fade = min(992, 110) =
        // 110 samples.
        const int count = kRate * tone.milliseconds / 1000;
        const int fade = std::min(count / 2, kRate / 200); // 5 ms in and out: no clicks
        for (int i = 0; i < count; ++i) {
            // The envelope ramps linearly up over the first fade samples and down over the last
            // ones. max(1, fade) avoids dividing by zero when a tone is a single sample long.
            const double envelope = std::min({1.0, double(i) / std::max(1, fade), double(count - i) / std::max(1, fade)});
            const double value =
                tone.hertz > 0 ? std::sin(2 * std::numbers::pi * tone.hertz * i / kRate) * envelope * 0.45 : 0.0;
            pcm << qint16(std::lround(value * 32767));
        }
    }
    QByteArray wav;
    QDataStream out(&wav, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + samples.size());
    out.writeRawData("WAVEfmt ", 8);
    // The fmt chunk holds 16 bytes: PCM format 1, one channel, the rate, a byte rate of rate × 2,
    // a block align of 2 and 16 bits per sample.
    out << quint32(16) << quint16(1) << quint16(1) << quint32(kRate) << quint32(kRate * 2) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << quint32(samples.size());
    out.writeRawData(samples.constData(), int(samples.size()));
    return wav;
}

ToneCuePlayer::ToneCuePlayer() = default;

// The player owns the effects it created.
ToneCuePlayer::~ToneCuePlayer() {
    for (auto* effect : m_effects) delete effect;
}

void ToneCuePlayer::play(RecordingCue cue) {
    // The tones are written and loaded at the first cue: a station with sounds off never does.
    if (!m_loaded) {
        // The flag is set before the loop, so a cue that failed to write is not retried. Its slot
        // stays null, and that cue stays silent.
        m_loaded = true;
        for (const auto each : {RecordingCue::started, RecordingCue::stopped, RecordingCue::saved, RecordingCue::error}) {
            const QString path = m_folder.filePath(QStringLiteral("cue%1.wav").arg(int(each)));
            QFile file(path);
            if (!m_folder.isValid() || !file.open(QIODevice::WriteOnly) || file.write(toneFile(each)) < 0) continue;
            file.close();
            auto* effect = new QSoundEffect();
            effect->setSource(QUrl::fromLocalFile(path));
            effect->setVolume(0.8f);
            m_effects[size_t(each)] = effect;
        }
    }
    // A desk without sound output plays nothing; the page still says everything.
    if (auto* effect = m_effects[size_t(cue)]) effect->play();
}

std::optional<RecordingCue> cueFor(const RecordingState& before, const RecordingState& after) {
    // Error takes precedence over status. It fires for a new failure kind, a different rejected
    // code, or a fresh entry into error. Two scans of the same mismatched code while recording
    // give no second cue. An interrupted save goes from saving to error and sounds error, not
    // saved.
    const bool newFailure = after.failure && (after.failure != before.failure || after.rejectedCode != before.rejectedCode ||
                                              (after.status == RecordingStatus::error && before.status != RecordingStatus::error));
    if (newFailure) return RecordingCue::error;
    if (after.status == before.status) return std::nullopt;
    switch (after.status) {
    case RecordingStatus::recording: return RecordingCue::started;
    case RecordingStatus::stopping: return RecordingCue::stopped;
    case RecordingStatus::completed: return RecordingCue::saved;
    default: return std::nullopt;
    }
}

RecordingCues::RecordingCues(ControllerBase& workflow, std::function<RecordingState()> state,
                             std::function<bool()> enabled, std::shared_ptr<CuePlayer> player, QObject* parent)
    : QObject(parent), m_state(std::move(state)), m_enabled(std::move(enabled)), m_player(std::move(player)),
      m_last(m_state()) {
    connect(&workflow, &ControllerBase::changed, this, [this] {
        const RecordingState next = m_state();
        const auto cue = cueFor(m_last, next);
        // The last state updates even while cues are off, so switching them on later does not
        // replay an old transition. An empty enabled function means cues are always on.
        m_last = next;
        if (cue && m_player && (!m_enabled || m_enabled())) m_player->play(*cue);
    });
}

} // namespace corvanta
