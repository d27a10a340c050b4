#include "core/platform/preferences_store.h"

#include "core/errors/app_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace corvanta {

namespace {

constexpr auto kGroup = "preferences";

void ensureUserOnlyFile(const QString& path) {
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        throw FileSystemError(QStringLiteral("Cannot create the folder %1").arg(info.absolutePath()), path);
    QFile file(path);
    constexpr auto userOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (!file.exists()) {
        // Created with user-only permissions before anything is written into it.
        if (!file.open(QIODevice::WriteOnly, userOnly))
            throw FileSystemError(QStringLiteral("Cannot create %1: %2").arg(path, file.errorString()), path);
        file.close();
        return;
    }
#ifndef Q_OS_WIN
    // The file holds password hashes and the protected sign-in token: one made wider (by a copy, a
    // restore from a backup, an older version) is narrowed again.
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    if ((file.permissions() & others) && !file.setPermissions(userOnly))
        throw FileSystemError(QStringLiteral("Cannot make %1 private: %2").arg(path, file.errorString()), path);
#endif
}

void throwOnStatus(const QSettings& settings, const QString& path) {
    switch (settings.status()) {
    case QSettings::NoError: return;
    case QSettings::AccessError:
        throw FileSystemError(QStringLiteral("Cannot write the preferences file %1").arg(path), path);
    case QSettings::FormatError:
        throw FileSystemError(QStringLiteral("The preferences file %1 is damaged").arg(path), path);
    }
}

} // namespace

PreferencesStore::PreferencesStore(QString filePath, QHash<QString, QString> values)
    : m_filePath(std::move(filePath)), m_values(std::move(values)),
      m_beforeWrite(std::make_shared<std::function<void(const QString&)>>()),
      m_writer(std::make_unique<SerialExecutor>("preferences")) {}

QCoro::Task<std::shared_ptr<PreferencesStore>> PreferencesStore::open(QString filePath) {
    struct Opened {
        QHash<QString, QString> values;
        QString damagedCopy;
    };
    auto read = runInBackground([filePath] {
        ensureUserOnlyFile(filePath);
        Opened opened;
        {
            QSettings settings(filePath, QSettings::IniFormat);
            settings.beginGroup(QLatin1String(kGroup));
            for (const auto& key : settings.childKeys()) opened.values.insert(key, settings.value(key).toString());
            settings.endGroup();
            if (settings.status() != QSettings::FormatError) {
                throwOnStatus(settings, filePath);
                return opened;
            }
        }
        // QSettings never writes over a file it could not read, so every later save would fail:
        // the damaged file is kept for whoever looks into it, and what was readable starts anew.
        opened.damagedCopy = filePath + QStringLiteral(".damaged");
        QFile::remove(opened.damagedCopy);
        if (!QFile::rename(filePath, opened.damagedCopy))
            throw FileSystemError(QStringLiteral("The preferences file %1 is damaged").arg(filePath), filePath);
        ensureUserOnlyFile(filePath);
        QSettings fresh(filePath, QSettings::IniFormat);
        for (auto it = opened.values.cbegin(); it != opened.values.cend(); ++it)
            fresh.setValue(QStringLiteral("%1/%2").arg(QLatin1String(kGroup), it.key()), it.value());
        fresh.sync();
        throwOnStatus(fresh, filePath);
        return opened;
    });
    auto opened = co_await std::move(read);
    auto store = std::make_shared<PreferencesStore>(filePath, std::move(opened.values));
    store->m_damagedCopy = std::move(opened.damagedCopy);
    co_return store;
}

std::optional<QString> PreferencesStore::getString(const QString& key) const {
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd()) return std::nullopt;
    return *it;
}

void PreferencesStore::setBeforeWriteHook(std::function<void(const QString&)> hook) {
    // Posted so the hook changes in order with the writes around it.
    m_writer->post([slot = m_beforeWrite, hook = std::move(hook)]() mutable { *slot = std::move(hook); });
}

QCoro::Task<> PreferencesStore::setString(const QString& key, QString value) {
    m_values.insert(key, value);
    // The job is queued before the first suspension, so writes reach the file in call order.
    return m_writer->run([path = m_filePath, key, value = std::move(value), hook = m_beforeWrite] {
        if (*hook) (*hook)(key);
        ensureUserOnlyFile(path);
        QSettings settings(path, QSettings::IniFormat);
        settings.setValue(QStringLiteral("%1/%2").arg(QLatin1String(kGroup), key), value);
        settings.sync();
        throwOnStatus(settings, path);
    });
}

QCoro::Task<> PreferencesStore::remove(const QString& key) {
    m_values.remove(key);
    return m_writer->run([path = m_filePath, key, hook = m_beforeWrite] {
        if (*hook) (*hook)(key);
        QSettings settings(path, QSettings::IniFormat);
        settings.remove(QStringLiteral("%1/%2").arg(QLatin1String(kGroup), key));
        settings.sync();
        throwOnStatus(settings, path);
    });
}

} // namespace corvanta
