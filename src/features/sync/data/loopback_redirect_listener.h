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

// A one-request HTTP listener on 127.0.0.1 for the browser's OAuth redirect. The first request
// that arrives (whatever its path) is answered with `page` and its query is the result; every
// other connection is dropped.
class LoopbackRedirectListener final : public QObject {
    Q_OBJECT
public:
    explicit LoopbackRedirectListener(QByteArray page, QObject* parent = nullptr);
    ~LoopbackRedirectListener() override;

    // Listens on 127.0.0.1 with a port the system chooses; fails with an AppError.
    void listen();
    [[nodiscard]] quint16 port() const;

    // The first request's query; a TimeoutError with `timeoutMessage` when none came in `limit`.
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
    void answer(QTcpSocket* socket, const QByteArray& target);

    QByteArray m_page;
    QTcpServer* m_server = nullptr;
    std::shared_ptr<Waiter> m_waiter;
    bool m_answered = false;
};

} // namespace corvanta
