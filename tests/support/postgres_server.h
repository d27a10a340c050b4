#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <string>

namespace corvanta::test {

// A PostgreSQL server of its own for one test or bench program: a cluster made by initdb in a
// temporary folder below $CORVANTA_PG_TEST_ROOT (else the temporary folder), run by the user
// "nobody" when the program runs as root, listening only on a free port of 127.0.0.1 and asking
// for a password. Stopped and removed with the object.
class PostgresServer {
public:
    struct Options {
        bool durable = false; // flush to disk as a real server does (the bench); tests go faster without
    };

    explicit PostgresServer(Options options);
    PostgresServer() : PostgresServer(Options{}) {}
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    // Makes the cluster on first use, then starts the server and waits until it accepts connections.
    // Returns an error text, empty on success.
    [[nodiscard]] QString start();
    // Stops it (fast shutdown: open connections are cut) and waits until it has stopped.
    void stop();
    [[nodiscard]] bool isRunning() const { return m_running; }

    [[nodiscard]] int port() const { return m_port; }
    [[nodiscard]] static QString user() { return QStringLiteral("corvanta"); }
    [[nodiscard]] QString password() const { return m_password; }
    // A .pgpass file (0600) with the password for every database of this server.
    [[nodiscard]] QString passwordFile() const;
    // postgresql://corvanta@127.0.0.1:PORT/<database>, without the password.
    [[nodiscard]] QString url(const QString& database) const;
    // A libpq address with the password, for the test's own connections.
    [[nodiscard]] std::string connectionUri(const QString& database) const;
    // Creates an empty database (dropping one of that name first).
    void createDatabase(const QString& database) const;
    // The server's major version, from `postgres --version`.
    [[nodiscard]] QString version() const;

private:
    QString run(const QString& program, const QStringList& arguments, bool asServerUser) const;
    [[nodiscard]] QString binary(const QString& name) const;

    Options m_options;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_binDir;
    QString m_password;
    int m_port = 0;
    bool m_initialized = false;
    bool m_running = false;
};

} // namespace corvanta::test
