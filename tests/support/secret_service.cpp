/*
 * Locks and unlocks the default collection of the session's keyring over D-Bus through the
 * freedesktop Secret Service interface, first resolving the collection from its "default" alias.
 * Unlocking opens a plain session and hands the password to a keyring method that needs no prompt
 * window. Every step reports failure as false rather than throwing, and on Windows both functions
 * only return false.
 */
#include "support/secret_service.h"

#include <QtGlobal>

#ifndef Q_OS_WIN

#include <QByteArray>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QList>
#include <QVariant>

namespace corvanta::test {

namespace {

const QString service = QStringLiteral("org.freedesktop.secrets");
const QString root = QStringLiteral("/org/freedesktop/secrets");
const QString secretInterface = QStringLiteral("org.freedesktop.Secret.Service");
// gnome-keyring's way to unlock without a prompt window (there is no display here).
const QString keyringInterface = QStringLiteral("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface");
const QByteArray sessionPassword = "pw";

// A blocking call to the service's root object on the session bus; a failure comes back as an
// error reply, not an exception, so callers check the reply type.
QDBusMessage call(const QString& interface, const QString& method, const QList<QVariant>& arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(service, root, interface, method);
    message.setArguments(arguments);
    return QDBusConnection::sessionBus().call(message);
}

// An empty path when the service does not answer or the alias resolves to nothing; both callers
// then give up.
QDBusObjectPath defaultCollection() {
    const QDBusMessage answer = call(secretInterface, QStringLiteral("ReadAlias"), {QStringLiteral("default")});
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty()) return {};
    return answer.arguments().first().value<QDBusObjectPath>();
}

} // namespace

bool lockSecretService() {
    const QDBusObjectPath collection = defaultCollection();
    if (collection.path().isEmpty()) return false;
    // Lock takes an array of object paths, hence the one-element list.
    const QDBusMessage answer =
        call(secretInterface, QStringLiteral("Lock"), {QVariant::fromValue(QList<QDBusObjectPath>{collection})});
    return answer.type() == QDBusMessage::ReplyMessage;
}

bool unlockSecretService() {
    const QDBusObjectPath collection = defaultCollection();
    if (collection.path().isEmpty()) return false;
    // The "plain" algorithm takes an empty variant as input; the reply's second argument is the
    // new session's path, so fewer than two arguments means failure.
    const QDBusMessage opened = call(secretInterface, QStringLiteral("OpenSession"),
                                     {QStringLiteral("plain"), QVariant::fromValue(QDBusVariant(QString()))});
    if (opened.type() != QDBusMessage::ReplyMessage || opened.arguments().size() < 2) return false;
    const QDBusObjectPath session = opened.arguments().at(1).value<QDBusObjectPath>();
    // The secret struct in field order: session, empty parameters (none are needed under the plain
    // algorithm), the password bytes, and the content type.
    QDBusArgument secret;
    secret.beginStructure();
    secret << session << QByteArray() << sessionPassword << QStringLiteral("text/plain");
    secret.endStructure();
    const QDBusMessage answer = call(keyringInterface, QStringLiteral("UnlockWithMasterPassword"),
                                     {QVariant::fromValue(collection), QVariant::fromValue(secret)});
    return answer.type() == QDBusMessage::ReplyMessage;
}

} // namespace corvanta::test

#else

namespace corvanta::test {
bool lockSecretService() { return false; }
bool unlockSecretService() { return false; }
} // namespace corvanta::test

#endif
