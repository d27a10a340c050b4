#pragma once

#include "core/providers_base.h"

namespace corvanta {

class RecordingFileService;

// The clip file actions (trash, show in folder, play, share) through the desktop shell.
extern const Provider<RecordingFileService> recordingFileServiceProvider;

} // namespace corvanta
