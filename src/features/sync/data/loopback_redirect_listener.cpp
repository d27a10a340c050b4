/*
 * Serves one HTTP redirect on the loopback interface and hands its query to a coroutine waiting
 * for it. Connections flow from accept, which parents each socket to the listener, to readFrom,
 * which gathers the request head, to answer, which checks method, path and state, and to respond,
 * which writes the reply and detaches the socket. A shared Waiter holds the promise that
 * waitForRedirect awaits; whichever comes first of a matching request, the timeout, cancel or
 * destruction settles it. m_answered, set by the first match, makes accept and readFrom drop every
 * later connection.
 */
#include "features/sync/data/loopback_redirect_listener.h"

#include "core/errors/app_error.h"

#include <QFuture>
#include <QHostAddress>
#include <QPromise>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <QCoroFuture>

namespace corvanta {

namespace {
// A redirect's request head is a few hundred bytes; anything far larger is not one.
constexpr qsizetype maximumHeadBytes = 64 * 1024;
} // namespace

// Shared between the listener and each waitForRedirect frame, so the timeout can still reach the
// promise after the listener is gone. The settled flag makes the first outcome final and ignores
// all later ones.
struct LoopbackRedirectListener::Waiter {
    QPromise<QUrlQuery> promise;
    bool settled = false;

    void settle(const QUrlQuery& query) {
        if (settled) return;
        settled = true;
        promise.addResult(query);
        promise.finish();
    }
    void fail(std::exception_ptr error) {
        if (settled) return;
        settled = true;
        promise.setException(error);
        promise.finish();
    }
};

LoopbackRedirectListener::LoopbackRedirectListener(QByteArray page, QString path, QString state, QObject* parent)
    : QObject(parent), m_page(std::move(page)), m_path(std::move(path)), m_state(std::move(state)),
      m_server(new QTcpServer(this)), m_waiter(std::make_shared<Waiter>()) {
    // Started here so a future taken later reports running until settle or fail finishes it.
    m_waiter->promise.start();
    connect(m_server, &QTcpServer::newConnection, this, &LoopbackRedirectListener::accept);
}

LoopbackRedirectListener::~LoopbackRedirectListener() {
    close();
    m_waiter->fail(std::make_exception_ptr(StateError(QStringLiteral("The sign-in listener was closed."))));
}

void LoopbackRedirectListener::listen() {
    // Port 0 lets the system pick a free port, which port() reads back for the redirect address.
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        throw AppError(QStringLiteral("Cannot listen on 127.0.0.1: ") + m_server->errorString());
}

quint16 LoopbackRedirectListener::port() const {
    return m_server->serverPort();
}

void LoopbackRedirectListener::close() {
    m_server->close();
    // Only sockets still parented to the listener are found; answered ones were unparented by
    // respond and go on sending.
    const auto sockets = findChildren<QTcpSocket*>();
    for (QTcpSocket* socket : sockets) {
        socket->abort();
        socket->deleteLater();
    }
}

void LoopbackRedirectListener::cancel(const QString& reason) {
    close();
    m_waiter->fail(std::make_exception_ptr(StateError(reason)));
}

void LoopbackRedirectListener::accept() {
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        if (m_answered) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        socket->setParent(this);
        socket->setProperty("head", QByteArray());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void LoopbackRedirectListener::readFrom(QTcpSocket* socket) {
    // Bytes are appended before the size test, so a head that crosses 64 KiB in one read is still
    // refused.
    QByteArray head = socket->property("head").toByteArray() + socket->readAll();
    if (m_answered || head.size() > maximumHeadBytes) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    socket->setProperty("head", head);
    const qsizetype end = head.indexOf("\r\n\r\n");
    if (end < 0) return;
    // "GET /<path>?code=…&state=… HTTP/1.1"
    const QByteArray requestLine = head.left(head.indexOf("\r\n"));
    // For "GET /cb?code=a&state=b HTTP/1.1" the parts are GET, /cb?code=a&state=b and HTTP/1.1; a
    // shorter line yields empty values through value().
    const QList<QByteArray> parts = requestLine.split(' ');
    socket->setProperty("head", QVariant());
    // Later data on this socket can no longer start a second answer.
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    answer(socket, parts.value(0), parts.value(1));
}

void LoopbackRedirectListener::answer(QTcpSocket* socket, const QByteArray& method, const QByteArray& target) {
    // Resolving against a loopback base turns the origin-form target into a full URL whose path
    // and query can be read apart.
    const QUrl url = QUrl(QStringLiteral("http://127.0.0.1")).resolved(QUrl::fromEncoded(target));
    const QUrlQuery query(url);
    // The path is compared in encoded form, so it must equal m_path byte for byte.
    if (method != "GET" || url.path(QUrl::FullyEncoded) != m_path) {
        respond(socket, "404 Not Found", "text/plain; charset=utf-8", "Not Found");
        return;
    }
    if (!query.hasQueryItem(QStringLiteral("state")) ||
        query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded) != m_state) {
        respond(socket, "400 Bad Request", "text/plain; charset=utf-8", "Bad Request");
        return;
    }
    // Set before responding, so connections arriving while this reply goes out are already
    // dropped.
    m_answered = true;
    // The page goes out before the rest of the query is looked at, whatever it holds.
    respond(socket, "200 OK", "text/html; charset=utf-8", m_page);
    m_waiter->settle(query);
}

void LoopbackRedirectListener::respond(QTcpSocket* socket, const QByteArray& status, const QByteArray& type,
                                       const QByteArray& body) {
    const QByteArray response = "HTTP/1.1 " + status + "\r\nContent-Type: " + type + "\r\nContent-Length: " +
                                QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    socket->write(response);
    socket->flush();
    // The connection leaves the listener so that closing it cannot cut the answer short.
    socket->setParent(nullptr);
    socket->disconnectFromHost();
    // A peer that already closed leaves the socket unconnected at once; otherwise it has five
    // seconds before it is aborted. The timer's context is the socket, so it never fires for one
    // the disconnected signal already deleted.
    if (socket->state() == QAbstractSocket::UnconnectedState) {
        socket->deleteLater();
    } else {
        QTimer::singleShot(std::chrono::seconds(5), socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
    }
}

QCoro::Task<QUrlQuery> LoopbackRedirectListener::waitForRedirect(std::chrono::milliseconds limit, QString timeoutMessage) {
    auto waiter = m_waiter;
    // The timer lives in the coroutine frame and stops when the wait ends, whatever settled it.
    // Its timeout fails only the waiter; the server keeps listening.
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [waiter, timeoutMessage] {
        waiter->fail(std::make_exception_ptr(TimeoutError(timeoutMessage)));
    });
    timer.start(limit);
    QFuture<QUrlQuery> future = waiter->promise.future();
    co_return co_await future;
}

} // namespace corvanta
