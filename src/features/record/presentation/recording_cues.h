#pragma once

#include "features/record/domain/recording_state.h"

#include <QObject>
#include <QTemporaryDir>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QSoundEffect;

namespace corvanta {

class ControllerBase;

// What the station says out loud: operators watch the parcel, not the screen.
enum class RecordingCue { started, stopped, saved, error };

// Plays one cue. A seam: tests listen to a fake.
class CuePlayer {
public:
    virtual ~CuePlayer() = default;
    virtual void play(RecordingCue cue) = 0;
};

// The station's own short tones, the same on every desk: a rising pair for a start, one tone for
// a stop, three rising for a saved clip, a low double buzz for an error.
class ToneCuePlayer final : public CuePlayer {
public:
    ToneCuePlayer();
    ~ToneCuePlayer() override;
    void play(RecordingCue cue) override;

    // The tone of a cue as a 16-bit mono WAV file.
    [[nodiscard]] static QByteArray toneFile(RecordingCue cue);

private:
    QTemporaryDir m_folder;
    std::array<QSoundEffect*, 4> m_effects{};
    bool m_loaded = false;
};

// The cue a change of the workflow's state calls for, if any.
[[nodiscard]] std::optional<RecordingCue> cueFor(const RecordingState& before, const RecordingState& after);

// Plays the cue of every change of the recording workflow while `enabled` says so.
class RecordingCues final : public QObject {
    Q_OBJECT
public:
    RecordingCues(ControllerBase& workflow, std::function<RecordingState()> state, std::function<bool()> enabled,
                  std::shared_ptr<CuePlayer> player, QObject* parent = nullptr);

private:
    std::function<RecordingState()> m_state;
    std::function<bool()> m_enabled;
    std::shared_ptr<CuePlayer> m_player;
    RecordingState m_last;
};

} // namespace corvanta
