#pragma once

#include "core/container/service_container.h"

namespace corvanta {

class VideoCompressionService;
class CompressionController;

// The ffmpeg compression (its running process is killed when the container is disposed) and the
// queue that works through one batch of recordings at a time.
extern const Provider<VideoCompressionService> videoCompressionServiceProvider;
extern const Provider<CompressionController> compressionControllerProvider;

} // namespace corvanta
