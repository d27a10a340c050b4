#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace corvanta::test {

// A small HTTP/1.1 server on 127.0.0.1 for tests, the bench and the screenshot tool. Each path
// answers with a fixed status and body; an answer can leave out its length, break off after some
// bytes, or stop after some bytes until `release()`.
class LocalHttpServer final : public QObject {
    Q_OBJECT
public:
    struct Route {
        int status = 200;
        QByteArray body;
        bool announceLength = true;
        qint64 breakAfter = -1; // close the connection after this many body bytes
        qint64 holdAfter = -1;  // send this many body bytes, the rest after release()
    };

    explicit LocalHttpServer(QObject* parent = nullptr);

    void route(const QString& path, Route answer) { m_routes.insert(path, std::move(answer)); }
    [[nodiscard]] QUrl url(const QString& path) const;
    [[nodiscard]] int hits(const QString& path) const { return m_hits.value(path); }
    // Sends the rest of every held answer.
    void release();

private:
    void serve(QTcpSocket* socket);
    void respond(QTcpSocket* socket, const QString& path);

    QTcpServer m_server;
    QHash<QString, Route> m_routes;
    QHash<QString, int> m_hits;
    QList<QPair<QPointer<QTcpSocket>, QByteArray>> m_held;
};

} // namespace corvanta::test
