#pragma once

#include <QString>

// The record page while clips wait for the shared registry (the backlog line), light and dark;
// then the shared library (below).
void renderRegistryBacklogScreens(const QString& outDir);

// The library over a registry several desks share (a PostgreSQL server of its own): the station
// filter, clips on other desks' disks, and a file action refused for one of them.
void renderSharedLibraryScreens(const QString& outDir);
