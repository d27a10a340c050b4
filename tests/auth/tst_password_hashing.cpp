/*
 * Tests password hashing: new hashes are written as scheme, cost and hex digest separated by '$',
 * with a random hex salt kept beside them. verifyPassword takes any stored form, including an
 * older bare 64-digit digest. needsRehash marks every form but the current one at the current
 * cost, and wrapLegacyHash turns an older digest into a slow-hash form without the password. The
 * data-driven slots supply rows through QFETCH, and the row tag also selects some expectations, so
 * renaming a row can change what it tests.
 */
#include "features/auth/domain/password_hashing.h"

#include "support/run_task.h"

#include <QRegularExpression>
#include <QTest>

using namespace corvanta;

namespace {

// PBKDF2-HMAC-SHA256 of "password" with the salt "salt", 4096 rounds (the published vector).
const QString kVectorHash =
    QStringLiteral("pbkdf2-sha256$4096$c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a");
// PBKDF2 salts are stored as hex text: the damaged-text rows show that a non-hex salt, an
// odd-length salt or a missing salt fails verification.
const QString kVectorSalt = QStringLiteral("73616c74");
// A Thai password (as UTF-8) with a 16-byte salt, 1000 rounds.
const QString kThaiHash =
    QStringLiteral("pbkdf2-sha256$1000$194206c80625b3752f80aac08a6e8b08a7a79be3459990ab207a226434a68e59");
// 16 bytes as 32 hex digits, the same salt length that new hashes get.
const QString kThaiSalt = QStringLiteral("00112233445566778899aabbccddeeff");

} // namespace

class TestPasswordHashing : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Covers both ways of hashing, the task run to completion by runTask and the direct call, and
    // expects them to draw different salts.
    void newHashesCarrySchemeCostAndRandomSalt() {
        const auto first = test::runTask(hashPasswordInBackground(QStringLiteral("same-pw")));
        const auto second = hashPassword(QStringLiteral("same-pw"));
        // 600000 is the cost new hashes carry. needsRehash is false only for this form, while the
        // 4096- and 1000-round rows below must report true.
        const QRegularExpression form(QStringLiteral("^pbkdf2-sha256\\$600000\\$[0-9a-f]{64}$"));
        QVERIFY2(form.match(first.hash).hasMatch(), qPrintable(first.hash));
        QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(first.salt).hasMatch(), qPrintable(first.salt));
        // The same password twice: other salt, other hash.
        QVERIFY(first.salt != second.salt);
        QVERIFY(first.hash != second.hash);
        // The salt is an input apart from the hash text: the right password with the other hash's
        // salt must fail (the second check below).
        QVERIFY(verifyPassword(QStringLiteral("same-pw"), first.hash, first.salt));
        QVERIFY(verifyPassword(QStringLiteral("same-pw"), second.hash, second.salt));
        // A trailing space is not trimmed away, so it makes a different password.
        QVERIFY(!verifyPassword(QStringLiteral("same-pw "), first.hash, first.salt));
        QVERIFY(!verifyPassword(QStringLiteral("same-pw"), first.hash, second.salt));
        QVERIFY(!needsRehash(first.hash));
    }

    void verifiesBothStoredForms_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("hash");
        QTest::addColumn<QString>("salt");
        // These UUID-shaped salts are not hex. The older form takes them, while the PBKDF2 rows
        // reject a non-hex salt.
        const auto s1 = QStringLiteral("3f1c2a9e-7b4d-4c1e-9a2f-5d6e7f809a1b");
        const auto s2 = QStringLiteral("0b8e7c6d-5a4f-4e3d-8c2b-1a0f9e8d7c6b");
        QTest::newRow("PBKDF2 published vector") << QStringLiteral("password") << kVectorHash << kVectorSalt;
        QTest::newRow("PBKDF2, Thai password") << QStringLiteral("รหัสผ่าน") << kThaiHash << kThaiSalt;
        // The older form hashes the salt, a colon and the password, in that order.
        QTest::newRow("older: salt, colon, password")
            << QStringLiteral("admin1234") << QStringLiteral("19defb7badf0457f69ca2e4ce7a58580db648e750032a42e39075385e4460140")
            << s1;
        QTest::newRow("older: trailing space is part of the password")
            << QStringLiteral("admin1234 ")
            << QStringLiteral("840ea3279aa0f9d43a84f385a374261d795cf8cac0937af6f285648556d864e2") << s1;
        QTest::newRow("older: same password, another salt")
            << QStringLiteral("admin1234") << QStringLiteral("0d9084d3a8da3d05014e7938db21376556f556316f2217cbe8db4ad447370b19")
            << s2;
        QTest::newRow("older: Thai password as UTF-8")
            << QStringLiteral("รหัสผ่าน") << QStringLiteral("8b3243270b6363486ce770f496b4b3a3e7c310475e6cb91d6561ee360b168869")
            << s2;
        // A null QString as the password: the older form still checks it against a real digest.
        QTest::newRow("older: empty password")
            << QString() << QStringLiteral("05d8bd490f04e608c530dc30d63647d5d5685512ba40ce9dbd61a5fe509fa5df")
            << QStringLiteral("s");
        // The colon inside the password is not a separator on verification, and an empty salt is
        // allowed in the older form but fails for PBKDF2 (the "no salt" row).
        QTest::newRow("older: colon inside the password, empty salt")
            << QStringLiteral("p:q") << QStringLiteral("0d012cd7cfd4b6a45dc81646a0fa1be2b80bc8f2c3f1ff86503534849ea7b0f4")
            << QString();
    }

    void verifiesBothStoredForms() {
        QFETCH(QString, password);
        QFETCH(QString, hash);
        QFETCH(QString, salt);
        QVERIFY(verifyPassword(password, hash, salt));
        // Two near misses per row: one character appended, and one removed.
        QVERIFY(!verifyPassword(password + QLatin1Char('x'), hash, salt));
        // chopped(1) of an empty password is empty again and would still match, so a single space
        // stands in as the wrong password.
        QVERIFY(!verifyPassword(password.isEmpty() ? QStringLiteral(" ") : password.chopped(1), hash, salt));
        // Every one of these is older or cheaper than new hashes: rewritten after its next sign-in.
        QVERIFY(needsRehash(hash));
        // An older one is wrapped in the slow hash without knowing the password; the wrapped form
        // keeps the salt, holds nothing of the old digest and takes the same password only.
        const auto wrapped = wrapLegacyHash(hash, salt);
        // Only rows tagged "older" can be wrapped; a PBKDF2 row gives no value, and the test ends
        // there for it.
        QCOMPARE(wrapped.has_value(), QString::fromLatin1(QTest::currentDataTag()).startsWith(QStringLiteral("older")));
        if (!wrapped) return;
        QVERIFY2(QRegularExpression(QStringLiteral("^pbkdf2-sha256-legacy\\$600000\\$[0-9a-f]{64}$")).match(wrapped->hash).hasMatch(),
                 qPrintable(wrapped->hash));
        QCOMPARE(wrapped->salt, salt);
        // The wrapped text must not carry the old digest, so reading the wrapped form does not
        // give the older one back.
        QVERIFY(!wrapped->hash.contains(hash));
        QVERIFY(verifyPassword(password, wrapped->hash, wrapped->salt));
        QVERIFY(!verifyPassword(password + QLatin1Char('x'), wrapped->hash, wrapped->salt));
        // Wrapped hashes still report needsRehash, so the next sign-in replaces them with the
        // plain current form.
        QVERIFY(needsRehash(wrapped->hash));
    }

    // The right password against a damaged hash text: never a match, never a crash.
    void damagedHashTextFailsClosed_data() {
        QTest::addColumn<QString>("hash");
        QTest::addColumn<QString>("salt");
        // section from index 2 takes the third '$' field to the end: the 64-digit digest alone.
        const QString digest = kVectorHash.section(QLatin1Char('$'), 2);
        QTest::newRow("empty") << QString() << kVectorSalt;
        QTest::newRow("unknown scheme") << QStringLiteral("pbkdf2-sha1$4096$") + digest << kVectorSalt;
        QTest::newRow("no cost") << QStringLiteral("pbkdf2-sha256$$") + digest << kVectorSalt;
        QTest::newRow("cost with a sign") << QStringLiteral("pbkdf2-sha256$+4096$") + digest << kVectorSalt;
        QTest::newRow("cost with a space") << QStringLiteral("pbkdf2-sha256$ 4096$") + digest << kVectorSalt;
        QTest::newRow("zero cost") << QStringLiteral("pbkdf2-sha256$0$") + digest << kVectorSalt;
        // A cost too large for a 32-bit int.
        QTest::newRow("absurd cost") << QStringLiteral("pbkdf2-sha256$99999999999$") + digest << kVectorSalt;
        QTest::newRow("digest cut short") << kVectorHash.chopped(2) << kVectorSalt;
        // left(19) is "pbkdf2-sha256$4096$", so only the digest changes case: capital hex digits
        // are rejected.
        QTest::newRow("digest in capitals") << kVectorHash.left(19) + digest.toUpper() << kVectorSalt;
        QTest::newRow("extra part") << kVectorHash + QStringLiteral("$00") << kVectorSalt;
        QTest::newRow("salt not hexadecimal") << kVectorHash << QStringLiteral("salt");
        QTest::newRow("salt of odd length") << kVectorHash << kVectorSalt.chopped(1);
        QTest::newRow("no salt") << kVectorHash << QString();
        // One digit short of the older form's 64, so it must not be read as an older digest.
        QTest::newRow("older form, 63 digits") << QStringLiteral("19defb7badf0457f69ca2e4ce7a58580db648e750032a42e39075385e446014")
                                               << QStringLiteral("3f1c2a9e-7b4d-4c1e-9a2f-5d6e7f809a1b");
    }

    void damagedHashTextFailsClosed() {
        QFETCH(QString, hash);
        QFETCH(QString, salt);
        // Each row gets the password that matches its undamaged text, so only the damage can cause
        // the failure. The 63-digit row belongs to the older "admin1234" account.
        const QString password = QTest::currentDataTag() == QLatin1String("older form, 63 digits") ? QStringLiteral("admin1234")
                                                                                                  : QStringLiteral("password");
        QVERIFY(!verifyPassword(password, hash, salt));
    }
};

// Runs the slots without a GUI application.
QTEST_GUILESS_MAIN(TestPasswordHashing)
#include "tst_password_hashing.moc"
