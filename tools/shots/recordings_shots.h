#pragma once

#include <QString>

namespace corvanta::shots {

// The recordings library: empty, 120 clips on page 3 (light and dark), filters on, a failed and
// a running compression, a narrow window, and its three questions.
void recordingsScreens(const QString& outDir);

} // namespace corvanta::shots
