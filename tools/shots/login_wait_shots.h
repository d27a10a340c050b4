#pragma once

#include <QString>

namespace corvanta::shots {

// The sign-in screen counting down after repeated failed sign-ins, in both themes.
void loginWaitScreens(const QString& outDir);

} // namespace corvanta::shots
