#include "core/platform/data_protection.h"
#include "core/platform/preferences_store.h"
#include "features/sync/data/windows_dpapi_token_store.h"
#include "support/run_task.h"
#include "support/secret_service.h"
#include "support/temp_profile.h"

#include <QFile>
#include <QTest>

using namespace corvanta;

namespace {

const QString token = QStringLiteral("1//0gRefresh-Token_ไทย-secret");

} // namespace

class TestGoogleTokenStore : public QObject {
    Q_OBJECT

    test::TempProfile m_profile;
    std::shared_ptr<PreferencesStore> m_preferences;

    std::unique_ptr<WindowsDpapiTokenStore> store(const QString& keyName = QStringLiteral("test_token_key")) {
        return std::make_unique<WindowsDpapiTokenStore>(m_preferences, DataProtection::createForPlatform(keyName));
    }

private Q_SLOTS:
    void init() {
        m_preferences = test::runTask(PreferencesStore::open(m_profile.file(QStringLiteral("prefs.ini"))));
        test::runTask(m_preferences->remove(WindowsDpapiTokenStore::storageKey));
    }

    void storesTheTokenProtectedAndReadsItBack() {
        test::runTask(store()->write(token));
        const QString stored = m_preferences->getString(WindowsDpapiTokenStore::storageKey).value_or(QString());
        const auto blob = QByteArray::fromBase64Encoding(stored.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        QVERIFY2(blob && !blob.decoded.isEmpty(), "the stored value is standard Base64");
        QVERIFY2(!blob.decoded.contains(token.toUtf8()) && !blob.decoded.contains("Refresh"), "the blob does not hold the token in the clear");

        {
            // Closed again at once: Windows replaces no file that is open.
            QFile file(m_preferences->filePath());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY2(!file.readAll().contains("Refresh-Token"), "the preferences file never sees the token");
        }

        // A new store and a new protector: the key comes from the Secret Service, not from memory.
        QCOMPARE(test::runTask(store()->read()), std::optional<QString>(token));
        // Writing again replaces the earlier token; each blob is fresh.
        test::runTask(store()->write(QStringLiteral("second")));
        QVERIFY(m_preferences->getString(WindowsDpapiTokenStore::storageKey) != stored);
        QCOMPARE(test::runTask(store()->read()), std::optional<QString>(QStringLiteral("second")));
    }

    void unreadableValuesAreRemovedAndReportedAbsent_data() {
        QTest::addColumn<QString>("stored");
        test::runTask(store()->write(token));
        const QString good = m_preferences->getString(WindowsDpapiTokenStore::storageKey).value();
        QByteArray blob = QByteArray::fromBase64(good.toLatin1());
        QByteArray flipped = blob;
        // In the sealed part near the end (a blob's header fields are not all checked under Wine).
        flipped[flipped.size() - 20] = static_cast<char>(flipped[flipped.size() - 20] ^ 0x01);
        QTest::newRow("not Base64") << QStringLiteral("%%% not base64 %%%");
        QTest::newRow("too short to be a blob") << QString::fromLatin1(QByteArray("abc").toBase64());
        QTest::newRow("one bit changed") << QString::fromLatin1(flipped.toBase64());
        QTest::newRow("cut short") << QString::fromLatin1(blob.left(blob.size() - 1).toBase64());
    }

    void unreadableValuesAreRemovedAndReportedAbsent() {
        QFETCH(QString, stored);
        test::runTask(m_preferences->setString(WindowsDpapiTokenStore::storageKey, stored));
        QCOMPARE(test::runTask(store()->read()), std::nullopt);
        QVERIFY2(!m_preferences->containsKey(WindowsDpapiTokenStore::storageKey), "the damaged value is removed");
    }

    void aBlobMadeWithAnotherKeyIsRemoved() {
        // Like a value copied from another user's account: the key that opens it is not ours.
        test::runTask(store()->write(token)); // our key exists
        test::runTask(store(QStringLiteral("other_user_key"))->write(token));
        QCOMPARE(test::runTask(store()->read()), std::nullopt);
        QVERIFY(!m_preferences->containsKey(WindowsDpapiTokenStore::storageKey));
    }

#ifndef Q_OS_WIN
    void aLockedKeyringKeepsTheTokenUntilItIsBack() {
        test::runTask(store()->write(token));
        const auto stored = m_preferences->getString(WindowsDpapiTokenStore::storageKey);
        QVERIFY(test::lockSecretService());
        // A locked collection answers the key's lookup like a missing entry.
        auto locked = store();
        try {
            test::runTask(locked->read());
            QVERIFY(test::unlockSecretService());
            QFAIL("read a token from a locked keyring");
        } catch (const ProtectionUnavailableError&) {
        }
        QCOMPARE(m_preferences->getString(WindowsDpapiTokenStore::storageKey), stored);
        QVERIFY(test::unlockSecretService());
        QCOMPARE(test::runTask(locked->read()), std::optional<QString>(token));
    }
#endif

    void noValueAndClear() {
        QCOMPARE(test::runTask(store()->read()), std::nullopt);
        test::runTask(store()->write(token));
        test::runTask(store()->clear());
        QVERIFY(!m_preferences->containsKey(WindowsDpapiTokenStore::storageKey));
        QCOMPARE(test::runTask(store()->read()), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestGoogleTokenStore)
#include "tst_google_token_store.moc"
