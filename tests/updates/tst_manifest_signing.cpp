#include "core/errors/app_error.h"
#include "features/updates/data/manifest_signature.h"
#include "support/temp_profile.h"
#include "support/test_files.h"
#include "support/update_release.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

using namespace corvanta;

namespace {

struct Run {
    int exitCode = -1;
    QString output;
};

// The release command as the vendor runs it: `corvanta --sign-manifest KEY MANIFEST`.
Run signCommand(const QStringList& arguments) {
#ifdef Q_OS_WIN
    // The windowed program's console output is not read back under Wine: the command's own function.
    if (arguments.size() != 2) return {2, {}};
    try {
        return {0, signManifestFile(arguments[0], arguments[1])};
    } catch (const AppError& error) {
        return {1, error.message()};
    }
#else
    QProcess program;
    program.start(QStringLiteral(CORVANTA_PROGRAM), QStringList{QStringLiteral("--sign-manifest")} + arguments);
    if (!program.waitForFinished(60000)) qFatal("the sign command did not end");
    return {program.exitCode(),
            QString::fromLocal8Bit(program.readAllStandardOutput() + program.readAllStandardError())};
#endif
}

// Ed25519 verification written out with OpenSSL alone, beside the station's own.
bool opensslVerifies(const QString& publicKey, const QByteArray& message, const QByteArray& signatureFile) {
    const QByteArray raw = QByteArray::fromBase64(publicKey.toLatin1());
    const QByteArray signature = QByteArray::fromBase64(signatureFile.trimmed());
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(raw.constData()),
                                    static_cast<std::size_t>(raw.size())),
        &EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    return key && context && EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
           EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                            static_cast<std::size_t>(signature.size()),
                            reinterpret_cast<const unsigned char*>(message.constData()),
                            static_cast<std::size_t>(message.size())) == 1;
}

QByteArray ecPrivateKeyPem() {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"),
                                                            &EVP_PKEY_free);
    std::unique_ptr<BIO, decltype(&BIO_free)> pem(BIO_new(BIO_s_mem()), &BIO_free);
    if (!key || !pem || PEM_write_bio_PrivateKey(pem.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        qFatal("cannot make an EC key");
    char* data = nullptr;
    const long size = BIO_get_mem_data(pem.get(), &data);
    return {data, static_cast<qsizetype>(size)};
}

} // namespace

class TestManifestSigning : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // The command's .sig verifies with the matching public key only, and only for the bytes signed.
    void signedManifestVerifiesWithItsKeyOnly() {
        test::TempProfile folder;
        const auto key = test::UpdateSigningKey::generate();
        const auto other = test::UpdateSigningKey::generate();
        const QString keyPath = folder.file(QStringLiteral("release-key.pem"));
        const QString manifestPath = folder.file(QStringLiteral("corvanta-manifest.csv"));
        test::writeTestFile(keyPath, key.privateKeyPem);
        const QByteArray manifest = test::updateManifestText(
            {.version = QStringLiteral("1.4.0"), .downloadUrl = QStringLiteral("https://example.com/c.deb"),
             .installer = QByteArray(500, 'i'), .releaseNotes = QStringLiteral("แก้ไขการบันทึก")});
        test::writeTestFile(manifestPath, manifest);

        const auto run = signCommand({keyPath, manifestPath});
        QVERIFY2(run.exitCode == 0, qPrintable(run.output));
        const QByteArray signature = test::readTestFile(manifestPath + QStringLiteral(".sig"));
        QVERIFY2(QByteArray::fromBase64(signature.trimmed()).size() == 64, signature.constData());
        QCOMPARE(test::readTestFile(manifestPath), manifest); // the manifest itself is left as it was

        QVERIFY(verifyManifestSignature(manifest, signature, parseManifestPublicKeys(key.publicKey)));
        QVERIFY(opensslVerifies(key.publicKey, manifest, signature));
        QVERIFY(!verifyManifestSignature(manifest, signature, parseManifestPublicKeys(other.publicKey)));
        QVERIFY(!opensslVerifies(other.publicKey, manifest, signature));
        QVERIFY(verifyManifestSignature(manifest, signature, parseManifestPublicKeys(other.publicKey + u',' + key.publicKey)));
        QVERIFY(!verifyManifestSignature(QByteArray(manifest).replace("1.4.0", "1.5.0"), signature,
                                         parseManifestPublicKeys(key.publicKey)));
        QVERIFY(!verifyManifestSignature(manifest, signature, {}));
    }

    void commandRefusals_data() {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<bool>("withManifest");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("an EC key, not Ed25519") << ecPrivateKeyPem() << true << 1;
        QTest::newRow("not a key") << QByteArray("-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n") << true << 1;
        QTest::newRow("no manifest named") << test::UpdateSigningKey::generate().privateKeyPem << false << 2;
    }
    void commandRefusals() {
        QFETCH(QByteArray, key);
        QFETCH(bool, withManifest);
        QFETCH(int, exitCode);
        test::TempProfile folder;
        const QString keyPath = folder.file(QStringLiteral("key.pem"));
        const QString manifestPath = folder.file(QStringLiteral("manifest.csv"));
        test::writeTestFile(keyPath, key);
        test::writeTestFile(manifestPath, "latest_version\n1.0\n");
        const auto run = signCommand(withManifest ? QStringList{keyPath, manifestPath} : QStringList{keyPath});
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY(!QFile::exists(manifestPath + QStringLiteral(".sig")));
    }

    void publicKeysAreRead_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count"); // -1: refused
        const auto a = test::UpdateSigningKey::generate().publicKey;
        const auto b = test::UpdateSigningKey::generate().publicKey;
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("one") << a << 1;
        QTest::newRow("two, comma and spaces") << QStringLiteral(" %1 ,\t%2 ").arg(a, b) << 2;
        QTest::newRow("a PEM public key") << QStringLiteral("-----BEGIN PUBLIC KEY-----") << -1;
        QTest::newRow("33 bytes") << QString::fromLatin1(QByteArray(33, 'k').toBase64()) << -1;
        QTest::newRow("one good, one broken") << a + QStringLiteral(",abc") << -1;
    }
    void publicKeysAreRead() {
        QFETCH(QString, text);
        QFETCH(int, count);
        int read = -1;
        try {
            read = static_cast<int>(parseManifestPublicKeys(text).size());
        } catch (const FormatError& error) {
            QCOMPARE(error.message(), QStringLiteral("กุญแจตรวจลายเซ็นใน [update] public_keys ไม่ถูกต้อง"));
        }
        QCOMPARE(read, count);
    }
};

QTEST_GUILESS_MAIN(TestManifestSigning)
#include "tst_manifest_signing.moc"
