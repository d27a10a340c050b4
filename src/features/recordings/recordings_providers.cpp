#include "features/recordings/recordings_providers.h"

#include "core/platform/desktop_shell.h"
#include "core/providers.h"
#include "features/recordings/data/recording_file_service.h"

namespace corvanta {

const Provider<RecordingFileService> recordingFileServiceProvider{
    "recordingFileServiceProvider", [](ServiceContainer& c) {
        return std::make_shared<RecordingFileService>(std::make_shared<DesktopShell>(), c.readShared(clockProvider));
    }};

} // namespace corvanta
