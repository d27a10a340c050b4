#pragma once

#include "core/container/service_container.h"

namespace corvanta {

class UpdateService;

// The update check and installer download; one constant instance.
extern const Provider<UpdateService> updateServiceProvider;

} // namespace corvanta
