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

LoopbackRedirectListener::LoopbackRedirectListener(QByteArray page, QObject* parent)
    : QObject(parent), m_page(std::move(page)), m_server(new QTcpServer(this)), m_waiter(std::make_shared<Waiter>()) {
    m_waiter->promise.start();
    connect(m_server, &QTcpServer::newConnection, this, &LoopbackRedirectListener::accept);
}

LoopbackRedirectListener::~LoopbackRedirectListener() {
    close();
    m_waiter->fail(std::make_exception_ptr(StateError(QStringLiteral("The sign-in listener was closed."))));
}

void LoopbackRedirectListener::listen() {
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        throw AppError(QStringLiteral("Cannot listen on 127.0.0.1: ") + m_server->errorString());
}

quint16 LoopbackRedirectListener::port() const {
    return m_server->serverPort();
}

void LoopbackRedirectListener::close() {
    m_server->close();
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
    QByteArray head = socket->property("head").toByteArray() + socket->readAll();
    if (m_answered || head.size() > maximumHeadBytes) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    socket->setProperty("head", head);
    const qsizetype end = head.indexOf("\r\n\r\n");
    if (end < 0) return;
    // "GET /?code=…&state=… HTTP/1.1"
    const QByteArray requestLine = head.left(head.indexOf("\r\n"));
    const QList<QByteArray> parts = requestLine.split(' ');
    answer(socket, parts.size() >= 2 ? parts[1] : QByteArray("/"));
}

void LoopbackRedirectListener::answer(QTcpSocket* socket, const QByteArray& target) {
    m_answered = true;
    // The page goes out before the query is looked at, whatever it holds.
    QByteArray response = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                          QByteArray::number(m_page.size()) + "\r\nConnection: close\r\n\r\n" + m_page;
    socket->write(response);
    socket->flush();
    // The answered connection leaves the listener so that closing it cannot cut the page short.
    socket->setParent(nullptr);
    socket->disconnectFromHost();
    if (socket->state() == QAbstractSocket::UnconnectedState) {
        socket->deleteLater();
    } else {
        QTimer::singleShot(std::chrono::seconds(5), socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
    }
    const QUrl url = QUrl(QStringLiteral("http://localhost")).resolved(QUrl::fromEncoded(target));
    m_waiter->settle(QUrlQuery(url));
}

QCoro::Task<QUrlQuery> LoopbackRedirectListener::waitForRedirect(std::chrono::milliseconds limit, QString timeoutMessage) {
    auto waiter = m_waiter;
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
