/*
 * Serves fixed answers to tests over plain TCP. The constructor listens on a loopback port and
 * wires each incoming socket to serve, which collects bytes in the socket's "request" property
 * until the header ends, then passes the request path to respond. respond counts the hit, looks up
 * the route (404 when the path has none) and writes the head followed by the whole body, a cut-off
 * prefix, or a prefix whose remainder waits in m_held until release.
 */
#include "support/local_http_server.h"

namespace corvanta::test {

LocalHttpServer::LocalHttpServer(QObject* parent) : QObject(parent) {
    // Port 0 lets the system choose a free port; url() reads it back from serverPort().
    if (!m_server.listen(QHostAddress::LocalHost, 0)) qFatal("cannot listen on 127.0.0.1");
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (auto* socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
        }
    });
}

QUrl LocalHttpServer::url(const QString& path) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
}

void LocalHttpServer::serve(QTcpSocket* socket) {
    // One answer per connection: bytes arriving after it are ignored.
    if (socket->property("answered").toBool()) return;
    auto request = socket->property("request").toByteArray() + socket->readAll();
    socket->setProperty("request", request);
    if (!request.contains("\r\n\r\n")) return;
    socket->setProperty("answered", true);
    const auto requestLine = request.left(request.indexOf("\r\n")).split(' ');
    const auto target = requestLine.size() > 1 ? QString::fromLatin1(requestLine[1]) : QString();
    // QUrl::path drops the query, so "/a?x=1" is counted and routed as "/a".
    respond(socket, QUrl(target).path());
}

void LocalHttpServer::respond(QTcpSocket* socket, const QString& path) {
    ++m_hits[path];
    const Route answer = m_routes.value(path, Route{404, QByteArrayLiteral("not found")});
    QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + " Status\r\n"
                      "Content-Type: application/octet-stream\r\nConnection: close\r\n";
    if (answer.announceLength) head += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    socket->write(head + "\r\n");
    if (answer.breakAfter >= 0) {
        socket->write(answer.body.left(answer.breakAfter));
        socket->disconnectFromHost();
        return;
    }
    if (answer.holdAfter >= 0) {
        socket->write(answer.body.left(answer.holdAfter));
        m_held.append({QPointer<QTcpSocket>(socket), answer.body.mid(answer.holdAfter)});
        return;
    }
    socket->write(answer.body);
    socket->disconnectFromHost();
}

void LocalHttpServer::release() {
    const auto held = std::exchange(m_held, {});
    for (const auto& [socket, rest] : held) {
        // The QPointer is null once the client's disconnect has deleted the socket through
        // deleteLater.
        if (!socket) continue;
        socket->write(rest);
        socket->disconnectFromHost();
    }
}

} // namespace corvanta::test
