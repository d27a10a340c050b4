/*
 * Gives SecretStore one implementation per platform, chosen at compile time. On Windows it uses
 * generic Credential Manager entries, read and written on a background thread. Elsewhere it uses
 * QtKeychain jobs under one service name, awaited through runKeychainJob. Both treat a missing
 * entry as an empty optional and turn any other failure into AppError. createForPlatform returns
 * the implementation built for this system.
 */
#include "core/platform/secret_store.h"

#include "core/async/run_on.h"
#include "core/errors/app_error.h"

#ifdef Q_OS_WIN
#include <windows.h>
#include <wincred.h>
#else
#include "core/platform/keychain_job.h"

#endif

namespace corvanta {

namespace {

const QString service = QStringLiteral("Corvanta");

} // namespace

#ifdef Q_OS_WIN

namespace {

// Generic credentials named "Corvanta/<key>" (cmdkey /generic:Corvanta/<key> /user:corvanta /pass).
std::wstring targetName(const QString& key) { return (service + QLatin1Char('/') + key).toStdWString(); }

class CredentialManagerStore final : public SecretStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override {
        auto work = runInBackground([key]() -> std::optional<QString> {
            PCREDENTIALW credential = nullptr;
            const auto target = targetName(key);
            // Only ERROR_NOT_FOUND means the entry is absent; any other code is raised with its
            // number.
            if (!CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &credential)) {
                const DWORD error = GetLastError();
                if (error == ERROR_NOT_FOUND) return std::nullopt;
                throw AppError(QStringLiteral("Credential Manager failed: ") + QString::number(error));
            }
            // cmdkey stores the password as UTF-16 without a terminator.
            const QString secret = QString::fromWCharArray(reinterpret_cast<const wchar_t*>(credential->CredentialBlob),
                                                           credential->CredentialBlobSize / sizeof(wchar_t));
            // The credential is freed only after the text has been copied out of its blob.
            CredFree(credential);
            return secret;
        });
        co_return co_await std::move(work);
    }

    QCoro::Task<> write(QString key, QString secret) override {
        auto work = runInBackground([key, secret] {
            auto target = targetName(key);
            auto blob = secret.toStdWString();
            CREDENTIALW credential{};
            credential.Type = CRED_TYPE_GENERIC;
            credential.TargetName = target.data();
            // The size is counted in bytes, not characters: "abc" is stored as 6 bytes and read
            // back as 3 characters by dividing by sizeof(wchar_t).
            credential.CredentialBlobSize = static_cast<DWORD>(blob.size() * sizeof(wchar_t));
            credential.CredentialBlob = reinterpret_cast<LPBYTE>(blob.data());
            // Local-machine persistence keeps the entry across this user's sign-outs and restarts.
            credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
            if (!CredWriteW(&credential, 0))
                throw AppError(QStringLiteral("Credential Manager failed: ") + QString::number(GetLastError()));
        });
        co_await std::move(work);
    }
};

} // namespace

std::shared_ptr<SecretStore> SecretStore::createForPlatform() { return std::make_shared<CredentialManagerStore>(); }

#else

namespace {

class SecretServiceStore final : public SecretStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override {
        auto job = std::make_unique<QKeychain::ReadPasswordJob>(service);
        job->setKey(key);
        // The job comes back only once it has finished, so its error and textData are read after
        // the Secret Service has answered.
        job = co_await runKeychainJob(std::move(job));
        // EntryNotFound means absence, not failure, just as in the Windows store.
        if (job->error() == QKeychain::EntryNotFound) co_return std::nullopt;
        if (job->error() != QKeychain::NoError)
            throw AppError(QStringLiteral("Secret Service failed: ") + job->errorString());
        co_return job->textData();
    }

    QCoro::Task<> write(QString key, QString secret) override {
        auto job = std::make_unique<QKeychain::WritePasswordJob>(service);
        job->setKey(key);
        job->setTextData(secret);
        job = co_await runKeychainJob(std::move(job));
        if (job->error() != QKeychain::NoError)
            throw AppError(QStringLiteral("Secret Service failed: ") + job->errorString());
    }
};

} // namespace

// The store has no fields of its own, so callers can share one instance through the shared
// pointer.
std::shared_ptr<SecretStore> SecretStore::createForPlatform() { return std::make_shared<SecretServiceStore>(); }

#endif

} // namespace corvanta
