#pragma once

#include <QString>

// The scale, compression and automatic-deletion settings pages in their live and error states.
void settingsPageShots(const QString& outDir);
