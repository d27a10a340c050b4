#pragma once

#include <QDateTime>
#include <QString>

namespace corvanta {
class AppDatabase;
}

namespace corvanta::test {

// `count` rows as the station writes them, in one transaction: every column a finished clip has,
// one every 97 s back from `newest`, tracking numbers "TH100000000" upwards (the newest first),
// orders "SO-500000" upwards; every third uploaded, every fourth compressed, every fiftieth a
// returned parcel. The files are not created.
void seedLibrary(AppDatabase& database, int count, const QDateTime& newest, const QString& libraryRoot);

} // namespace corvanta::test
