#include "features/auth/data/shared_preferences_user_repository.h"

#include "core/platform/durable_files.h"
#include "core/async/run_on.h"
#include "core/errors/app_error.h"
#include "core/logging/app_logger.h"
#include "core/platform/app_folders.h"
#include "core/platform/preferences_store.h"

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace corvanta {

namespace {

// The folder is made first; the file is readable by its user alone from the moment it exists.
void writeUserOnlyFile(const QString& path, const QByteArray& content) {
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        throw FileSystemError(QStringLiteral("Cannot create the folder %1").arg(info.absolutePath()), path);
    writeFileAtomically(path, content, FileAccess::userOnly);
}

} // namespace

SharedPreferencesUserRepository::SharedPreferencesUserRepository(std::shared_ptr<PreferencesStore> preferences,
                                                                 Options options)
    : m_preferences(std::move(preferences)), m_options(std::move(options)) {}

QString SharedPreferencesUserRepository::generatePassword() {
    static constexpr char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    constexpr int alphabetSize = sizeof(alphabet) - 1;
    auto* random = QRandomGenerator::system();
    QString password;
    for (int i = 0; i < 20; ++i) {
        if (i > 0 && i % 5 == 0) password += QLatin1Char('-');
        password += QLatin1Char(alphabet[random->bounded(alphabetSize)]);
    }
    return password;
}

QString SharedPreferencesUserRepository::generatedPasswordFilePath(const AppFolders& folders) {
    return QDir(folders.applicationSupport).filePath(QStringLiteral("initial-admin-password.txt"));
}

QCoro::Task<UserAccount> SharedPreferencesUserRepository::createUser(AppPermissionSet permissions) {
    if (m_options.initialAdminPassword.isEmpty())
        throw StateError(QStringLiteral("No initial administrator password is available."));
    const PasswordHash hashed = co_await hashPasswordInBackground(m_options.initialAdminPassword);
    co_return UserAccount{QStringLiteral("admin"), hashed.hash, hashed.salt, permissions};
}

QCoro::Task<bool> SharedPreferencesUserRepository::replacePasswordHash(QString username, QString currentHash,
                                                                       PasswordHash next) {
    // Edited in the stored text itself, so every other account and field stays exactly as stored
    // (also names and keys this version does not know).
    const auto stored = m_preferences->getString(QLatin1String(storageKey));
    if (!stored || stored->isEmpty()) co_return false;
    auto json = parseUserListJson(*stored);
    const std::string name = username.toStdString();
    const std::string hash = currentHash.toStdString();
    for (auto& item : json) {
        if (!item.is_object()) continue;
        const auto storedName = item.find("username");
        const auto storedHash = item.find("passwordHash");
        if (storedName == item.end() || storedHash == item.end() || !storedName->is_string() ||
            !storedHash->is_string() || *storedName != name || *storedHash != hash)
            continue;
        *storedHash = next.hash.toStdString();
        item["passwordSalt"] = next.salt.toStdString();
        auto write = m_preferences->setString(QLatin1String(storageKey), QString::fromStdString(json.dump()));
        co_await std::move(write);
        co_return true;
    }
    co_return false;
}

QCoro::Task<> SharedPreferencesUserRepository::initialize() {
    // Whatever is stored, an empty list included, is the operators' own choice.
    if (m_preferences->containsKey(QLatin1String(storageKey))) {
        // Start-up calls this more than once (the composition root, then the sign-in state): the
        // slow checks run once per start.
        if (m_checkedStoredList) co_return;
        co_await wrapLegacyHashes();
        co_await dropChangedGeneratedPassword();
        m_checkedStoredList = true;
        co_return;
    }
    const auto file = m_options.generatedPasswordFile;
    if (m_options.initialAdminPassword.isEmpty()) {
        if (file.isEmpty()) throw StateError(QStringLiteral("No initial administrator password is configured."));
        const auto password = generatePassword();
        // The file is written before the account exists, so the password is never lost.
        // Tasks are built before co_await: g++ 12 releases the captures of a lambda written
        // inside a co_await operand twice.
        auto writing = runInBackground([file, content = (password + QLatin1Char('\n')).toUtf8()] {
            writeUserOnlyFile(file, content);
        });
        co_await std::move(writing);
        m_options.initialAdminPassword = password;
        if (m_options.logger)
            m_options.logger->info(
                QStringLiteral("No initial administrator password is configured; a generated one was written to %1")
                    .arg(file));
    } else if (!file.isEmpty()) {
        // A file left from an earlier seeding would now name the wrong password.
        auto removing = runInBackground([file] { QFile::remove(file); });
        co_await std::move(removing);
    }
    UserAccount admin = co_await createUser(allAppPermissions);
    QList<UserAccount> users{std::move(admin)};
    co_await saveUsers(std::move(users));
}

QCoro::Task<QList<UserAccount>> SharedPreferencesUserRepository::loadUsers() {
    const auto stored = m_preferences->getString(QLatin1String(storageKey));
    if (!stored || stored->isEmpty()) co_return QList<UserAccount>{};
    co_return decodeUserList(*stored);
}

QCoro::Task<> SharedPreferencesUserRepository::saveUsers(QList<UserAccount> users) {
    auto json = nlohmann::ordered_json::array();
    for (const auto& user : users) json.push_back(user.toJson());
    // Handed to the store before the first suspension, so saves reach the file in call order.
    auto write = m_preferences->setString(QLatin1String(storageKey), QString::fromStdString(json.dump()));
    co_await std::move(write);
}

QCoro::Task<> SharedPreferencesUserRepository::wrapLegacyHashes() {
    QList<UserAccount> users;
    try {
        users = co_await loadUsers();
    } catch (...) {
        co_return; // an unreadable list is shown by the sign-in and left as it is
    }
    for (const auto& user : users) {
        if (!isOldFormHash(user.passwordHash)) continue;
        auto wrapping = runInBackground([hash = user.passwordHash, salt = user.passwordSalt] {
            return wrapLegacyHash(hash, salt);
        });
        const auto wrapped = co_await std::move(wrapping);
        if (!wrapped) continue;
        auto replacing = replacePasswordHash(user.username, user.passwordHash, *wrapped);
        if (co_await std::move(replacing) && m_options.logger)
            m_options.logger->info(QStringLiteral("The old-form password hash of %1 was wrapped in the slow hash").arg(user.username));
    }
}

QCoro::Task<> SharedPreferencesUserRepository::dropChangedGeneratedPassword() {
    const auto file = m_options.generatedPasswordFile;
    if (file.isEmpty()) co_return;
    QList<UserAccount> users;
    try {
        users = co_await loadUsers();
    } catch (...) {
        co_return; // nothing can be told about an unreadable list: the file stays
    }
    auto checking = runInBackground([file, users] {
        QFile stored(file);
        if (!stored.open(QIODevice::ReadOnly)) return false;
        const QString password = QString::fromUtf8(stored.read(4096)).trimmed();
        stored.close();
        if (password.isEmpty()) return false;
        for (const auto& user : users)
            if (verifyPassword(password, user.passwordHash, user.passwordSalt)) return false;
        return QFile::remove(file);
    });
    if (co_await std::move(checking) && m_options.logger)
        m_options.logger->info(QStringLiteral("The generated initial password was changed; its file %1 was removed").arg(file));
}

QCoro::Task<std::optional<QString>> SharedPreferencesUserRepository::pendingPasswordFile() const {
    const auto file = m_options.generatedPasswordFile;
    if (file.isEmpty()) co_return std::nullopt;
    auto checking = runInBackground([file] { return QFileInfo::exists(file); });
    const bool exists = co_await std::move(checking);
    co_return exists ? std::optional<QString>(file) : std::nullopt;
}

} // namespace corvanta
