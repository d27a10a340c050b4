#pragma once

#include "core/providers_base.h"

namespace corvanta {

class UpdateService;

// The update check and installer download; one constant instance.
extern const Provider<UpdateService> updateServiceProvider;

} // namespace corvanta
