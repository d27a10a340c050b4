#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrlQuery>

#include <QCoroTask>

#include <chrono>
#include <memory>

class QTcpServer;
class QTcpSocket;

namespace corvanta {

// An HTTP listener on 127.0.0.1 for the browser's OAuth redirect. Only a request for `path`
// whose `state` parameter is exactly `state` is answered with `page`, and its query is the result;
// any other request (another local program guessing, a stale tab) gets 404 or 400 and the wait
// goes on. Connections after the result are dropped.
class LoopbackRedirectListener final : public QObject {
    Q_OBJECT
public:
    LoopbackRedirectListener(QByteArray page, QString path, QString state, QObject* parent = nullptr);
    ~LoopbackRedirectListener() override;

    // Listens on 127.0.0.1 with a port the system chooses; fails with an AppError.
    void listen();
    [[nodiscard]] quint16 port() const;

    // The accepted request's query; a TimeoutError with `timeoutMessage` when none came in `limit`.
    [[nodiscard]] QCoro::Task<QUrlQuery> waitForRedirect(std::chrono::milliseconds limit, QString timeoutMessage);

    // Stops listening and drops every open connection (the answered one finishes sending its
    // page). Closing twice is harmless.
    void close();
    // Closes and fails a wait under way with `reason`.
    void cancel(const QString& reason);

private:
    struct Waiter;

    void accept();
    void readFrom(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const QByteArray& method, const QByteArray& target);
    // Sends one whole response and closes the connection once it has gone out.
    void respond(QTcpSocket* socket, const QByteArray& status, const QByteArray& type, const QByteArray& body);

    QByteArray m_page;
    QString m_path;
    QString m_state;
    QTcpServer* m_server = nullptr;
    std::shared_ptr<Waiter> m_waiter;
    bool m_answered = false;
};

} // namespace corvanta
