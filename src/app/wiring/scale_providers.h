#pragma once

#include "core/container/service_container.h"

namespace corvanta {

class ScaleService;
class ScaleController;

// The serial scale (or its simulator); disconnected when the container is disposed.
extern const Provider<ScaleService> scaleServiceProvider;
extern const Provider<ScaleController> scaleControllerProvider;

} // namespace corvanta
