// The shared registry's own behaviour: several stations at once, a server that goes away and
// comes back, other stations' changes, and where the password comes from.
#include "core/database/app_database.h"
#include "core/errors/app_error.h"
#include "core/logging/app_logger.h"
#include "core/platform/secret_store.h"
#include "features/library/data/postgres_recording_repository.h"
#include "features/library/data/postgres_registry_schema.h"
#include "features/library/data/recording_outbox.h"
#include "features/library/data/recordings_schema.h"
#include "features/library/data/registry_connection.h"
#include "features/library/data/sqlite_recording_repository.h"
#include "features/library/domain/recording_registry_events.h"
#include "app/wiring/library_providers.h"
#include "features/settings/domain/app_settings.h"
#include "support/test_container.h"
#include "support/postgres_server.h"
#include "support/registry_desk.h"
#include "support/run_task.h"
#include "support/temp_profile.h"

#include <pqxx/pqxx>

#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <thread>

using namespace corvanta;

namespace {

Recording clip(const QString& uuid, int minute = 0) {
    Recording r;
    r.uuid = uuid;
    r.trackingNumber = QStringLiteral("TH-") + uuid;
    r.fileName = uuid + QStringLiteral(".mp4");
    r.localPath = QStringLiteral("/shared/library/") + uuid + QStringLiteral(".mp4");
    r.finishedAt = QDateTime(QDate(2025, 6, 1), QTime(9, 0).addSecs(minute * 60), Qt::LocalTime);
    r.startedAt = r.finishedAt.addSecs(-30);
    r.durationSeconds = 30;
    r.fileSize = 1000;
    r.sha256 = QString(64, u'b');
    return r;
}

using Station = test::RegistryDesk;

} // namespace

class TestPostgresRegistry : public QObject {
    Q_OBJECT

    test::RegistryServer m_registry{QStringLiteral("registry_")};

    RegistryConnectionSettings settings() const { return m_registry.settings(); }
    std::unique_ptr<Station> station(const QString& name, std::chrono::milliseconds retry = std::chrono::milliseconds(200)) {
        auto s = std::make_unique<Station>(name, settings(), nullptr, retry);
        test::runTask(s->repository->start());
        return s;
    }
    // The rows on the server in the order they arrived.
    QStringList serverRows(const QString& where = QStringLiteral("true")) {
        pqxx::connection c(m_registry.server->connectionUri(m_registry.database));
        pqxx::read_transaction t(c);
        QStringList rows;
        for (const auto& row : t.exec("SELECT uuid, station_name FROM recordings WHERE " + where.toStdString() + " ORDER BY id"))
            rows << QString::fromStdString(row[0].as<std::string>()) + QLatin1Char('@') +
                        QString::fromStdString(row[1].as<std::string>());
        return rows;
    }

private Q_SLOTS:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        const auto error = m_registry.start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void cleanupTestCase() { m_registry.server.reset(); }

    void init() {
        QVERIFY(m_registry.start().isEmpty());
        m_registry.freshDatabase();
    }

    // Rows name the station that recorded them: the row's own, else this desk's.
    void rowsCarryTheirStation() {
        auto desk = station(QStringLiteral("แพ็ก-02"));
        auto own = clip(QStringLiteral("own"));
        auto named = clip(QStringLiteral("named"), 1);
        named.stationName = QStringLiteral("Office");
        test::runTask(desk->repository->insert(own));
        test::runTask(desk->repository->insert(named));
        QCOMPARE(serverRows(), QStringList({"own@แพ็ก-02", "named@Office"}));
        const auto rows = test::runTask(desk->repository->getByUuids({"own", "named", "missing"}));
        QCOMPARE(rows.size(), 2u);
        QCOMPARE(rows[0].stationName, QStringLiteral("Office"));
        QCOMPARE(rows[1].stationName, QStringLiteral("แพ็ก-02"));
    }

    // Clean-up and compression recovery act on files: a desk only gets its own rows for them.
    void housekeepingListsOnlyThisStationsRows() {
        auto a = station(QStringLiteral("A"));
        auto b = station(QStringLiteral("B"));
        for (const auto& [desk, uuid] : {std::pair{a.get(), "a1"}, std::pair{b.get(), "b1"}}) {
            test::runTask(desk->repository->insert(clip(QString::fromLatin1(uuid))));
            test::runTask(desk->repository->updateCompression(CompressionStatus::compressing, QString::fromLatin1(uuid)));
        }
        const auto cutoff = clip(QStringLiteral("x"), 10).finishedAt;
        QCOMPARE(test::runTask(a->repository->getExpiredBefore(cutoff)).size(), 1u);
        QCOMPARE(test::runTask(a->repository->getExpiredBefore(cutoff)).front().uuid, QStringLiteral("a1"));
        const auto compressing = test::runTask(b->repository->getByCompressionStatus(CompressionStatus::compressing));
        QCOMPARE(compressing.size(), 1u);
        QCOMPARE(compressing.front().uuid, QStringLiteral("b1"));
        // The library itself lists every station's rows.
        QCOMPARE(test::runTask(a->repository->getRecent(10)).size(), 2u);
    }

    void twoStationsInsertingAtOnceLoseAndDoubleNothing() {
        auto a = station(QStringLiteral("A"));
        auto b = station(QStringLiteral("B"));
        constexpr int perStation = 150;
        // Both stations' inserts are all in flight together, each on its own connection.
        std::vector<QCoro::Task<>> pending;
        for (int i = 0; i < perStation; ++i) {
            pending.push_back(a->repository->insert(clip(QStringLiteral("a-%1").arg(i), i)));
            pending.push_back(b->repository->insert(clip(QStringLiteral("b-%1").arg(i), i)));
        }
        for (auto& task : pending) test::runTask(std::move(task));
        const auto rows = serverRows();
        QCOMPARE(rows.size(), 2 * perStation);
        QCOMPARE(QSet<QString>(rows.begin(), rows.end()).size(), 2 * perStation);
        // Each station's rows arrived in the order it registered them.
        for (const auto* prefix : {"a", "b"}) {
            QStringList expected;
            for (int i = 0; i < perStation; ++i)
                expected << QStringLiteral("%1-%2@%3").arg(QLatin1String(prefix)).arg(i).arg(QString::fromLatin1(prefix).toUpper());
            QCOMPARE(rows.filter(QRegularExpression(QStringLiteral("^%1-").arg(QLatin1String(prefix)))), expected);
        }
        QCOMPARE(a->outboxCount() + b->outboxCount(), 0);
        QCOMPARE(test::runTask(b->repository->getRecent(1000)).size(), static_cast<std::size_t>(2 * perStation));
    }

    // Two stations starting at the same moment, on an empty server and on one a version behind.
    void schemaRacedByTwoStarts_data() {
        QTest::addColumn<int>("storedVersion");
        QTest::newRow("new server") << 0;
        QTest::newRow("one version behind") << 1;
    }

    void schemaRacedByTwoStarts() {
        QFETCH(int, storedVersion);
        AppLogger logger(AppLogger::Options{false});
        for (int round = 0; round < 4; ++round) {
            const auto database = QStringLiteral("race_%1_%2").arg(storedVersion).arg(round);
            m_registry.server->createDatabase(database);
            const auto uri = m_registry.server->connectionUri(database);
            if (storedVersion > 0) {
                pqxx::connection c(uri);
                prepareRegistrySchema(c, logger, storedVersion);
            }
            // Two connections opened first, so both threads reach the schema step together.
            pqxx::connection first(uri), second(uri);
            std::atomic<int> waiting{2};
            QString errors[2];
            const auto prepare = [&](pqxx::connection& c, QString& error) {
                --waiting;
                while (waiting.load() > 0) std::this_thread::yield();
                try {
                    prepareRegistrySchema(c, logger);
                } catch (const std::exception& e) {
                    error = QString::fromUtf8(e.what());
                }
            };
            std::thread one([&] { prepare(first, errors[0]); });
            std::thread two([&] { prepare(second, errors[1]); });
            one.join();
            two.join();
            QVERIFY2(errors[0].isEmpty(), qPrintable(errors[0]));
            QVERIFY2(errors[1].isEmpty(), qPrintable(errors[1]));
            pqxx::read_transaction t(first);
            QCOMPARE(t.exec1("SELECT version FROM corvanta_schema_versions")[0].as<int>(), registrySchemaVersion);
            QCOMPARE(t.exec1("SELECT count(*) FROM pg_trigger WHERE tgname = 'recordings_notify'")[0].as<int>(), 1);
        }
    }

    void serverStoppedMidSessionQueuesAndDeliversOnceInOrder() {
        auto desk = station(QStringLiteral("A"));
        QSignalSpy backlog(desk->events.get(), &RecordingRegistryEvents::backlogChanged);
        test::runTask(desk->repository->insert(clip(QStringLiteral("r1"), 1)));
        m_registry.server->stop();
        // Recording goes on: each registration returns with its row kept on the desk.
        for (int i = 2; i <= 4; ++i) test::runTask(desk->repository->insert(clip(QStringLiteral("r%1").arg(i), i)));
        QVERIFY(!desk->repository->isOnline());
        QCOMPARE(desk->outboxCount(), 3);
        QCOMPARE(desk->events->backlog(), 3);
        // The listing needs the server and says so instead of waiting.
        QVERIFY_THROWS_EXCEPTION(AppError, test::runTask(desk->repository->getRecent(10)));
        // The same uuid is not queued twice.
        QVERIFY_THROWS_EXCEPTION(std::exception, test::runTask(desk->repository->insert(clip(QStringLiteral("r3"), 3))));
        // A row registered while older ones wait goes behind them, even once the server is back.
        QVERIFY(m_registry.server->start().isEmpty());
        test::runTask(desk->repository->insert(clip(QStringLiteral("r5"), 5)));
        QVERIFY(QTest::qWaitFor([&] { return desk->events->backlog() == 0; }, 15000));
        QCOMPARE(serverRows(), QStringList({"r1@A", "r2@A", "r3@A", "r4@A", "r5@A"}));
        QCOMPARE(desk->outboxCount(), 0);
        QVERIFY(desk->repository->isOnline());
        QCOMPARE(backlog.first().first().toInt(), 1);
        QCOMPARE(backlog.last().first().toInt(), 0);
        // New rows go straight to the server again.
        test::runTask(desk->repository->insert(clip(QStringLiteral("r6"), 6)));
        QCOMPARE(desk->outboxCount(), 0);
        QCOMPARE(serverRows().size(), 6);
    }

    // A row whose earlier sending reached the server but was not crossed off (the desk died in
    // between) arrives once.
    void aQueuedRowAlreadyOnTheServerIsNotDoubled() {
        auto desk = station(QStringLiteral("A"), std::chrono::minutes(10)); // no sending by itself
        m_registry.server->stop();
        for (const auto* uuid : {"q1", "q2", "q3"}) test::runTask(desk->repository->insert(clip(QString::fromLatin1(uuid))));
        QVERIFY(m_registry.server->start().isEmpty());
        auto other = station(QStringLiteral("A"));
        test::runTask(other->repository->insert(clip(QStringLiteral("q2"))));
        test::runTask(desk->repository->sendOutbox());
        QCOMPARE(serverRows(), QStringList({"q2@A", "q1@A", "q3@A"}));
        QCOMPARE(desk->outboxCount(), 0);
        QCOMPARE(desk->events->backlog(), 0);
    }

    // Rows queued by a desk that was closed before the server came back are sent at its next start.
    void rowsQueuedBeforeARestartAreSentAtTheNextStart() {
        test::TempProfile profile;
        auto logger = std::make_shared<AppLogger>(AppLogger::Options{false});
        const auto open = [&] {
            auto local = std::make_shared<AppDatabase>(logger, profile.folders().applicationSupport, recordingsDatabaseSchema());
            test::runTask(local->initialize());
            return std::make_shared<PostgresRecordingRepository>(PostgresRecordingRepository::Options{
                .connection = settings(), .localDatabase = local, .events = std::make_shared<RecordingRegistryEvents>(true),
                .logger = logger, .stationName = [] { return QStringLiteral("A"); }});
        };
        m_registry.server->stop();
        {
            auto before = open();
            test::runTask(before->start());
            test::runTask(before->insert(clip(QStringLiteral("kept"))));
            test::runTask(before->stop());
        }
        QVERIFY(m_registry.server->start().isEmpty());
        auto after = open();
        test::runTask(after->start());
        QCOMPARE(serverRows(), QStringList({"kept@A"}));
        test::runTask(after->stop());
    }

    void anotherStationsRowsAreAnnounced() {
        auto a = station(QStringLiteral("A"));
        auto b = station(QStringLiteral("B"));
        QVERIFY(QTest::qWaitFor([&] { return a->repository->isListening() && b->repository->isListening(); }, 10000));
        QSignalSpy heardByA(a->events.get(), &RecordingRegistryEvents::rowsChanged);
        QSignalSpy heardByB(b->events.get(), &RecordingRegistryEvents::rowsChanged);
        // Announcements can arrive while a statement's task is still being awaited: counted, not waited for.
        test::runTask(a->repository->insert(clip(QStringLiteral("from-a"))));
        QVERIFY(QTest::qWaitFor([&] { return !heardByB.isEmpty(); }, 5000));
        QCOMPARE(heardByB.takeFirst().first().toStringList(), QStringList({"from-a"}));
        test::runTask(b->repository->markUploadFailed(QStringLiteral("from-a"), QStringLiteral("no network")));
        QVERIFY(QTest::qWaitFor([&] { return !heardByA.isEmpty(); }, 5000));
        QCOMPARE(heardByA.takeFirst().first().toStringList(), QStringList({"from-a"}));
        // A station is not told about its own rows.
        QTest::qWait(500);
        QCOMPARE(heardByB.count(), 0);

        // After a lost link the listener says that it may have missed changes, then hears again.
        m_registry.server->stop();
        QVERIFY(QTest::qWaitFor([&] { return !b->repository->isListening(); }, 5000));
        QVERIFY(m_registry.server->start().isEmpty());
        QVERIFY(QTest::qWaitFor([&] { return !heardByB.isEmpty(); }, 10000));
        QCOMPARE(heardByB.takeFirst().first().toStringList(), QStringList());
        test::runTask(a->repository->insert(clip(QStringLiteral("after"))));
        QVERIFY(QTest::qWaitFor([&] { return !heardByB.isEmpty(); }, 5000));
        QCOMPARE(heardByB.takeFirst().first().toStringList(), QStringList({"after"}));
    }

    // The installation configuration picks the registry; rows carry the station name setting.
    void configurationChoosesTheRegistry() {
        test::TempProfile profile;
        auto config = test::TestContainer::simulatedCamera();
        config.libraryDatabaseUrl = m_registry.server->url(m_registry.database);
        config.libraryPasswordFile = m_registry.server->passwordFile();
        AppSettings settings;
        settings.stationName = QStringLiteral("โต๊ะ 3");
        test::TestContainer station(profile, {.settings = settings, .config = config});
        auto& container = *station.container;
        auto* registry = dynamic_cast<PostgresRecordingRepository*>(&container.read(recordingRepositoryProvider));
        QVERIFY(registry);
        QVERIFY(container.read(recordingRegistryEventsProvider).isShared());
        test::runTask(registry->insert(clip(QStringLiteral("configured"))));
        QCOMPARE(serverRows(), QStringList({"configured@โต๊ะ 3"}));
        station.shutdown();

        test::TempProfile ownProfile;
        test::TestContainer own(ownProfile, {});
        QVERIFY(dynamic_cast<SqliteRecordingRepository*>(&own.container->read(recordingRepositoryProvider)));
        QVERIFY(!own.container->read(recordingRegistryEventsProvider).isShared());
    }

    void passwordNeverInTheAddress_data() {
        QTest::addColumn<QString>("url");
        QTest::newRow("in the user part") << QStringLiteral("postgresql://corvanta:secret@127.0.0.1/db");
        QTest::newRow("as an option") << QStringLiteral("postgresql://corvanta@127.0.0.1/db?password=secret");
        QTest::newRow("not postgresql") << QStringLiteral("mysql://corvanta@127.0.0.1/db");
        QTest::newRow("no host") << QStringLiteral("postgresql:///db");
    }

    void passwordNeverInTheAddress() {
        QFETCH(QString, url);
        Station desk(QStringLiteral("A"), {.databaseUrl = url});
        QVERIFY_THROWS_EXCEPTION(FormatError, test::runTask(desk.repository->start()));
        // Operations say why instead of waiting for a start that will not come.
        try {
            (void)test::runTask(desk.repository->getRecent(1));
            QFAIL("listed without a registry");
        } catch (const StateError& e) {
            QVERIFY2(e.message().contains(QLatin1String("database_url")), qPrintable(e.message()));
        }
    }

    // The password comes from the system's secret store first, else from the password file.
    void passwordFromTheSecretStore() {
        // Stored the way corvanta.conf.example tells an administrator to.
        QProcess store;
        store.start(QStringLiteral("secret-tool"), {"store", "--label=Corvanta registry", "server", "Corvanta", "user",
                                                    registryPasswordKey, "type", "plaintext"});
        store.write(m_registry.server->password().toUtf8());
        store.closeWriteChannel();
        QVERIFY(store.waitForFinished(10000));
        QCOMPARE(store.exitCode(), 0);
        auto secrets = SecretStore::createForPlatform();
        QCOMPARE(test::runTask(secrets->read(QString::fromLatin1(registryPasswordKey))), std::optional(m_registry.server->password()));
        Station desk(QStringLiteral("A"), {.databaseUrl = m_registry.server->url(m_registry.database)}, secrets);
        test::runTask(desk.repository->start());
        test::runTask(desk.repository->insert(clip(QStringLiteral("with-secret"))));
        QCOMPARE(desk.outboxCount(), 0);
        QCOMPARE(serverRows(), QStringList({"with-secret@A"}));

        // A wrong password: the server refuses, the row is kept on the desk.
        test::TempProfile scratch;
        QFile wrong(scratch.file(QStringLiteral("wrong.pgpass")));
        QVERIFY(wrong.open(QIODevice::WriteOnly));
        wrong.write("127.0.0.1:*:*:corvanta:wrong\n");
        wrong.close();
        wrong.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        Station refused(QStringLiteral("B"), {.databaseUrl = m_registry.server->url(m_registry.database), .passwordFile = wrong.fileName()},
                        nullptr, std::chrono::minutes(10));
        test::runTask(refused.repository->start());
        test::runTask(refused.repository->insert(clip(QStringLiteral("refused"))));
        QCOMPARE(refused.outboxCount(), 1);
        QCOMPARE(serverRows().size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestPostgresRegistry)
#include "tst_postgres_registry.moc"
