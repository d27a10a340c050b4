#pragma once

#include "features/settings/domain/settings_enums.h"

#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>

namespace corvanta::shots {

using SaveShot = std::function<void(QWidget&, const QString&)>;

// The general settings page through its update states: up to date, a newer version, downloading
// with and without a length, downloaded, and a failed check.
void generalSettingsScreens(AppThemeModePreference mode, QSize size, const QString& password, const SaveShot& save);

} // namespace corvanta::shots
