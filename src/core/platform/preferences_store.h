#pragma once

#include "core/async/serial_executor.h"

#include <QCoroTask>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace corvanta {

// The per-user key-value store of texts. Reads come from an in-memory map on the calling thread;
// writes change the map at once and reach the file in call order through one worker, each write
// finishing when its bytes are in the file. The file is user-only from the moment it exists.
class PreferencesStore final {
public:
    // A damaged file (not readable as preferences) is moved aside to "<file>.damaged", and the
    // values that could still be read are written into a new file: the station starts with them.
    [[nodiscard]] static QCoro::Task<std::shared_ptr<PreferencesStore>> open(QString filePath);

    [[nodiscard]] std::optional<QString> getString(const QString& key) const;
    [[nodiscard]] bool containsKey(const QString& key) const { return m_values.contains(key); }
    [[nodiscard]] const QString& filePath() const { return m_filePath; }
    // Where the damaged file found at opening was kept; empty when the file was sound.
    [[nodiscard]] const QString& damagedCopy() const { return m_damagedCopy; }

    [[nodiscard]] QCoro::Task<> setString(const QString& key, QString value);
    [[nodiscard]] QCoro::Task<> remove(const QString& key);

    // Called on the worker before each write (tests slow a write down with it).
    void setBeforeWriteHook(std::function<void(const QString& key)> hook);

    PreferencesStore(QString filePath, QHash<QString, QString> values);

private:
    QString m_filePath;
    QHash<QString, QString> m_values;
    QString m_damagedCopy;
    std::shared_ptr<std::function<void(const QString&)>> m_beforeWrite;
    std::unique_ptr<SerialExecutor> m_writer;
};

} // namespace corvanta
