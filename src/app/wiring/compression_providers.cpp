/*
 * Builds the compression service over the program folder and the controller that queues recordings
 * for it, wired to the library repository and the settings.
 */
#include "app/wiring/compression_providers.h"

#include "core/platform/app_folders.h"
#include "app/wiring/core_providers.h"
#include "features/compression/data/video_compression_service.h"
#include "features/compression/domain/compression_controller.h"
#include "app/wiring/library_providers.h"
#include "app/wiring/settings_providers.h"

namespace corvanta {

const Provider<VideoCompressionService> videoCompressionServiceProvider{
    "videoCompressionServiceProvider", [](ServiceContainer& c) {
        auto service = std::make_shared<VideoCompressionService>(c.read(appFoldersProvider).programFolder);
        std::weak_ptr<VideoCompressionService> weak = service;
        // The hook holds only a weak pointer, so disposal does not keep the service alive; if the
        // service still exists, disposal cancels its work.
        c.onDispose(videoCompressionServiceProvider, [weak]() -> QCoro::Task<> {
            if (auto alive = weak.lock()) alive->cancel();
            co_return;
        });
        return service;
    }};

const Provider<CompressionController> compressionControllerProvider{
    "compressionControllerProvider", [](ServiceContainer& c) {
        // Finished compressions reload the recent list, but only when somebody has already read
        // it.
        auto recordingsChanged = recordingsChangedNotice(c);
        return std::make_shared<CompressionController>(
            c.readShared(recordingRepositoryProvider), c.readShared(videoCompressionServiceProvider),
            c.readShared(settingsControllerProvider), std::move(recordingsChanged));
    }};

} // namespace corvanta
