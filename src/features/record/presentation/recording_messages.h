#pragma once

#include <QString>

namespace corvanta {

struct RecordingState;

// What went wrong with the last scan or recording, as a Thai sentence for the operator: what
// happened, the codes involved and what to do next, with the failure's name at the end for
// whoever helps. Empty when there is no failure.
[[nodiscard]] QString recordingFailureMessage(const RecordingState& state);

// The saved clip's line, shown only while its parcel is still the one on the page: a new
// recording replaces it. Empty when there is none to show.
[[nodiscard]] QString savedClipLine(const RecordingState& state);

// The notice that the parcel being recorded already has a saved clip: when (and at which desk,
// when another desk of a shared registry made it) and that the new clip goes on. Empty when there
// is none, or once this parcel's clip is no longer under way.
[[nodiscard]] QString earlierClipLine(const RecordingState& state, const QString& ownStation);

} // namespace corvanta
