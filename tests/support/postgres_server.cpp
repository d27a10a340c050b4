/*
 * Runs a throwaway PostgreSQL cluster for tests. The constructor chooses the folder, locates the
 * server programs and makes a random password. start runs initdb once (from a password file that
 * is removed again), writes the client .pgpass, and then runs pg_ctl start on a port chosen once
 * and kept for later restarts; stop runs a fast pg_ctl stop, and the destructor calls it. When the
 * process runs as root, every server program is launched through runuser as nobody, and the
 * folders the server writes to are first chowned to that user. connectionUri and createDatabase
 * give tests their own connections and fresh databases.
 */
#include "support/postgres_server.h"

#include <pqxx/pqxx>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QUuid>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvanta::test {

namespace {

// The folder is used by another user when we are root: hand it over.
void giveTo(const QString& path, bool toServerUser) {
    // Only as root; otherwise the current user already owns what the server writes.
    if (!toServerUser) return;
    const passwd* nobody = getpwnam("nobody");
    if (!nobody) qFatal("no user 'nobody' to run the test PostgreSQL server");
    if (chown(QFile::encodeName(path).constData(), nobody->pw_uid, nobody->pw_gid) != 0)
        qFatal("cannot hand %s to nobody", qPrintable(path));
}

QString serverUserRoot(const QString& root) {
    // The first 12 hex digits of the MD5 of the cleaned path, so the same configured root maps to
    // the same /tmp folder on every run.
    const QByteArray digest =
        QCryptographicHash::hash(QFile::encodeName(QDir::cleanPath(root)), QCryptographicHash::Md5).toHex().left(12);
    const QString folder = QStringLiteral("/tmp/corvanta-pg-tests-") + QString::fromLatin1(digest);
    QDir().mkpath(folder);
    // Traversable by the server's user, writable by root only.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                      QFileDevice::ExeGroup | QFileDevice::ExeOther);
    return folder;
}

int freePort() {
    // Listening on port 0 reveals a port the system has free; the probe closes it again when it
    // goes out of scope, leaving the port for the server.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) qFatal("no free port on 127.0.0.1");
    return probe.serverPort();
}

} // namespace

PostgresServer::PostgresServer(Options options) : m_options(options) {
    QString root = qEnvironmentVariable("CORVANTA_PG_TEST_ROOT");
    if (root.isEmpty()) root = QDir::tempPath();
    // As root the server runs as "nobody", who may not enter the clone (a checkout in root's
    // home): its folder goes below the system's temporary folder instead, under a name made from
    // the configured one, where tools/stop_test_postgres.sh finds it too.
    if (geteuid() == 0) root = serverUserRoot(root);
    QDir().mkpath(root);
    // QTemporaryDir fills in XXXXXX with a unique suffix and removes the folder together with the
    // object.
    m_dir = std::make_unique<QTemporaryDir>(root + QStringLiteral("/pg-XXXXXX"));
    if (!m_dir->isValid()) qFatal("cannot make a folder for the test PostgreSQL server under %s", qPrintable(root));
    // Version 15 first, as Debian 12 installs it; pg_ctl is not on the PATH there.
    for (const auto& candidate : {QStringLiteral("/usr/lib/postgresql/15/bin"), QStringLiteral("/usr/lib/postgresql/16/bin")}) {
        if (QFile::exists(candidate + QStringLiteral("/pg_ctl"))) {
            m_binDir = candidate;
            break;
        }
    }
    // As a fallback, the folder of a pg_ctl found on the PATH; if there is none, m_binDir stays
    // empty and start reports it.
    if (m_binDir.isEmpty()) {
        const auto pgCtl = QStandardPaths::findExecutable(QStringLiteral("pg_ctl"));
        if (!pgCtl.isEmpty()) m_binDir = QFileInfo(pgCtl).absolutePath();
    }
    // A fresh password for each server, used by initdb, .pgpass and connectionUri.
    m_password = QUuid::createUuid().toString(QUuid::WithoutBraces);
}

PostgresServer::~PostgresServer() { stop(); }

QString PostgresServer::binary(const QString& name) const { return m_binDir + QLatin1Char('/') + name; }

// Returns an empty string on success, otherwise an error text including the program's merged
// output.
QString PostgresServer::run(const QString& program, const QStringList& arguments, bool asServerUser) const {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // initdb and pg_ctl change back to their working folder; the test's own may be closed to them.
    process.setWorkingDirectory(m_dir->path());
    // runuser is used only as root; for other users asServerUser changes nothing.
    if (asServerUser && geteuid() == 0) {
        process.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--"),
                                                             program} + arguments);
    } else {
        process.start(program, arguments);
    }
    // Two-minute limit: a hung program is killed and waited for before the error is returned.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return program + QStringLiteral(" did not finish");
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(process.readAll());
    return {};
}

QString PostgresServer::start() {
    // Calling start while the server is already running does nothing and reports success.
    if (m_running) return {};
    if (m_binDir.isEmpty()) return QStringLiteral("PostgreSQL server programs not found (scripts/setup installs them)");
    const bool root = geteuid() == 0;
    const QString data = m_dir->filePath(QStringLiteral("data"));
    if (!m_initialized) {
        // The whole temporary folder goes to the server user before initdb creates the data folder
        // inside it.
        giveTo(m_dir->path(), root);
        const QString pwfile = m_dir->filePath(QStringLiteral("pwfile"));
        QFile file(pwfile);
        if (!file.open(QIODevice::WriteOnly)) return QStringLiteral("cannot write the password file");
        file.write(m_password.toUtf8() + '\n');
        file.close();
        giveTo(pwfile, root);
        const auto error = run(binary(QStringLiteral("initdb")),
                               {QStringLiteral("-D"), data, QStringLiteral("-U"), user(), QStringLiteral("--pwfile=") + pwfile,
                                QStringLiteral("--auth-local=scram-sha-256"), QStringLiteral("--auth-host=scram-sha-256"),
                                QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--no-locale"),
                                QStringLiteral("--no-sync")},
                               true);
        // The server's password file is deleted whether initdb succeeded or not.
        QFile::remove(pwfile);
        if (!error.isEmpty()) return error;
        // The client's password file: libpq ignores one that others can read.
        QFile pass(passwordFile());
        if (!pass.open(QIODevice::WriteOnly)) return QStringLiteral("cannot write the .pgpass file");
        pass.write(QStringLiteral("127.0.0.1:*:*:%1:%2\n").arg(user(), m_password).toUtf8());
        pass.close();
        pass.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        m_initialized = true;
    }
    // Kept across stop and start, so URLs handed out earlier stay valid.
    if (m_port == 0) m_port = freePort();
    // -k puts the server's Unix socket in the temporary folder instead of the system default.
    QString settings = QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c max_connections=60")
                           .arg(m_port)
                           .arg(m_dir->path());
    // Without durability the server skips disk flushes, which speeds up tests but could lose data
    // on a crash.
    if (!m_options.durable) settings += QStringLiteral(" -c fsync=off -c synchronous_commit=off -c full_page_writes=off");
    const auto error = run(binary(QStringLiteral("pg_ctl")),
                           {QStringLiteral("-D"), data, QStringLiteral("-l"), m_dir->filePath(QStringLiteral("server.log")),
                            QStringLiteral("-o"), settings, QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("60"),
                            QStringLiteral("start")},
                           true);
    if (!error.isEmpty()) {
        // The server log is appended to the error, since pg_ctl's own output rarely says why
        // startup failed.
        QFile log(m_dir->filePath(QStringLiteral("server.log")));
        if (log.open(QIODevice::ReadOnly)) return error + QString::fromUtf8(log.readAll());
        return error;
    }
    m_running = true;
    return {};
}

void PostgresServer::stop() {
    if (!m_running) return;
    const auto error = run(binary(QStringLiteral("pg_ctl")),
                           {QStringLiteral("-D"), m_dir->filePath(QStringLiteral("data")), QStringLiteral("-m"),
                            QStringLiteral("fast"), QStringLiteral("-w"), QStringLiteral("stop")},
                           true);
    if (!error.isEmpty()) qWarning("%s", qPrintable(error));
    // Marked as stopped even when pg_ctl fails, so the destructor does not try again.
    m_running = false;
}

QString PostgresServer::passwordFile() const { return m_dir->filePath(QStringLiteral("client.pgpass")); }

QString PostgresServer::url(const QString& database) const {
    return QStringLiteral("postgresql://%1@127.0.0.1:%2/%3").arg(user()).arg(m_port).arg(database);
}

std::string PostgresServer::connectionUri(const QString& database) const {
    // The password travels in the URI's query string, which libpq accepts as a connection
    // parameter.
    return (url(database) + QStringLiteral("?password=") + m_password).toStdString();
}

void PostgresServer::createDatabase(const QString& database) const {
    pqxx::connection admin(connectionUri(QStringLiteral("postgres")));
    // DROP DATABASE and CREATE DATABASE cannot run inside a transaction block, hence a
    // nontransaction.
    pqxx::nontransaction statement(admin);
    // WITH (FORCE) ends sessions still connected to the old database, so the drop does not fail
    // because of them.
    statement.exec("DROP DATABASE IF EXISTS " + admin.quote_name(database.toStdString()) + " WITH (FORCE)");
    statement.exec("CREATE DATABASE " + admin.quote_name(database.toStdString()));
}

QString PostgresServer::version() const {
    QProcess process;
    process.start(binary(QStringLiteral("postgres")), {QStringLiteral("--version")});
    process.waitForFinished();
    return QString::fromLocal8Bit(process.readAll()).trimmed();
}

} // namespace corvanta::test
