#pragma once

#include <QString>

// The record page while clips wait for the shared registry (the backlog line), light and dark.
void renderRegistryBacklogScreens(const QString& outDir);
