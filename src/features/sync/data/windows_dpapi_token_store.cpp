/*
 * Keeps one refresh token in a preferences string: write turns its UTF-8 bytes into protected
 * bytes and stores them Base64-encoded, and read undoes both steps. Both directions go through the
 * one DataProtection transform, differing only in its flag. read removes a value it can tell will
 * never open and keeps it on any other failure.
 */
#include "features/sync/data/windows_dpapi_token_store.h"

#include "core/errors/app_error.h"
#include "core/platform/data_protection.h"
#include "core/platform/preferences_store.h"

#include <QStringDecoder>

namespace corvanta {

WindowsDpapiTokenStore::WindowsDpapiTokenStore(std::shared_ptr<PreferencesStore> preferences,
                                               std::shared_ptr<DataProtection> protection)
    : m_preferences(std::move(preferences)), m_protection(std::move(protection)) {}

QCoro::Task<QByteArray> WindowsDpapiTokenStore::protect(QByteArray bytes) {
    return m_protection->transform(std::move(bytes), true);
}

QCoro::Task<QByteArray> WindowsDpapiTokenStore::unprotect(QByteArray bytes) {
    return m_protection->transform(std::move(bytes), false);
}

QCoro::Task<std::optional<QString>> WindowsDpapiTokenStore::read() {
    const std::optional<QString> stored = m_preferences->getString(storageKey);
    // A missing or empty string is reported absent without touching the store.
    if (!stored || stored->isEmpty()) co_return std::nullopt;
    std::optional<QString> token;
    // Invalid Base64 leaves decoded empty, which counts as a value that will never open.
    auto decoded = QByteArray::fromBase64Encoding(stored->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (decoded) {
        try {
            const QByteArray bytes = co_await unprotect(std::move(*decoded));
            // A stateless decoder checks the whole buffer; bytes that are not valid UTF-8 leave
            // token empty, so the value is removed.
            QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            QString text = utf8.decode(bytes);
            if (!utf8.hasError()) token = std::move(text);
        } catch (const FormatError&) {
            // Damaged, or protected for another user: it will never open, so it goes.
        }
        // Any other failure (the store is locked or not up yet) passes on and the value stays.
    }
    if (!token) co_await clear();
    co_return token;
}

QCoro::Task<> WindowsDpapiTokenStore::write(QString refreshToken) {
    const QByteArray blob = co_await protect(refreshToken.toUtf8());
    co_await m_preferences->setString(storageKey, QString::fromLatin1(blob.toBase64()));
}

QCoro::Task<> WindowsDpapiTokenStore::clear() {
    co_await m_preferences->remove(storageKey);
}

} // namespace corvanta
