// The Linux desktop shell: the file manager over a private D-Bus session bus, and the default
// opener (a stand-in xdg-open on the search path that notes what it was asked to open).
#include "core/platform/desktop_shell.h"
#include "core/errors/app_error.h"
#include "support/run_task.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace corvanta;

namespace {

// Stands in for the desktop's file manager on the bus.
class FakeFileManager final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QList<QStringList> shown;

public Q_SLOTS:
    void ShowItems(const QStringList& uris, const QString& startupId) {
        Q_UNUSED(startupId);
        shown << uris;
    }
};

} // namespace

class TestDesktopShell : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QProcess m_bus;
    QString m_clip;

    QString noDefaultsMarker() const { return m_dir.filePath(QStringLiteral("no-defaults")); }
    // The desktop still names a player that was removed since.
    QString staleDefaultMarker() const { return m_dir.filePath(QStringLiteral("stale-default")); }
    void mark(const QString& marker) {
        QFile file(marker);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QString openerLog() const { return m_dir.filePath(QStringLiteral("opened")); }
    QStringList opened() const {
        QFile log(openerLog());
        if (!log.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        const QString bin = m_dir.filePath(QStringLiteral("bin"));
        QVERIFY(QDir().mkpath(bin));
        QFile opener(bin + QStringLiteral("/xdg-open"));
        QVERIFY(opener.open(QIODevice::WriteOnly));
        opener.write(QStringLiteral("#!/bin/sh\necho \"$1\" >> '%1'\n").arg(openerLog()).toUtf8());
        opener.close();
        QVERIFY(opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // The desktop's default applications: one for everything, unless a marker file says there
        // is none or names one that is not installed.
        QFile defaults(bin + QStringLiteral("/xdg-mime"));
        QVERIFY(defaults.open(QIODevice::WriteOnly));
        defaults.write(QStringLiteral("#!/bin/sh\n[ -e '%1' ] && exit 0\n[ -e '%2' ] && echo gone-player.desktop && exit 0\n"
                                      "echo vendor-player.desktop\n")
                           .arg(noDefaultsMarker(), staleDefaultMarker())
                           .toUtf8());
        defaults.close();
        QVERIFY(defaults.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        qputenv("PATH", (bin + u':').toLocal8Bit() + qgetenv("PATH"));
        // The named default is installed (as "vendor/player.desktop", a nested desktop entry id).
        const QString applications = m_dir.filePath(QStringLiteral("share/applications/vendor"));
        QVERIFY(QDir().mkpath(applications));
        QFile entry(applications + QStringLiteral("/player.desktop"));
        QVERIFY(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=Application\nName=Player\nExec=player %f\n");
        entry.close();
        qputenv("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("share")).toLocal8Bit());

        // A bus of this test's own, before anything connects to the session bus.
        m_bus.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
        if (!m_bus.waitForStarted(5000)) QSKIP("dbus-daemon is not installed");
        QVERIFY(m_bus.waitForReadyRead(5000));
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.readLine().trimmed());
        QVERIFY(QDBusConnection::sessionBus().isConnected());

        m_clip = m_dir.filePath(QStringLiteral("clips/A clip.mp4"));
        QVERIFY(QDir().mkpath(QFileInfo(m_clip).absolutePath()));
        QFile clip(m_clip);
        QVERIFY(clip.open(QIODevice::WriteOnly));
    }

    void cleanupTestCase() {
        m_bus.kill();
        m_bus.waitForFinished();
    }

    void openFileWithTheDefaultApplication() {
        DesktopShell shell;
        test::runTask(shell.openFile(m_clip));
        QVERIFY(test::waitUntil([&] { return opened() == QStringList{m_clip}; }));
        QFile::remove(openerLog());
    }

    // A desktop with nothing to open the file with (no default, or a default since removed) and
    // no file manager: each action says in the operator's words what could not be done and why,
    // and nothing is started. Share still puts the file on the clipboard.
    void withoutApplicationsEachActionSaysWhy_data() {
        QTest::addColumn<QString>("marker");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("said");
        const QString folder = QDir::toNativeSeparators(QFileInfo(m_clip).absolutePath());
        for (const auto& [marker, name] : {std::pair{noDefaultsMarker(), "no default"},
                                           std::pair{staleDefaultMarker(), "a removed default"}}) {
            QTest::addRow("play, %s", name) << marker << "play" << QStringList{"เล่นวิดีโอไม่ได้", "video/mp4"};
            QTest::addRow("open folder, %s", name) << marker << "openFolder" << QStringList{"เปิดโฟลเดอร์ไม่ได้", folder};
            QTest::addRow("share, %s", name) << marker << "share" << QStringList{"เปิดโฟลเดอร์ไม่ได้", folder};
        }
    }
    void withoutApplicationsEachActionSaysWhy() {
        QFETCH(QString, marker);
        QFETCH(QString, action);
        QFETCH(QStringList, said);
        mark(marker);
        QGuiApplication::clipboard()->clear();
        DesktopShell shell;
        QString text;
        if (action == QLatin1String("share")) {
            const auto notShown = test::runTask(shell.shareFile(m_clip, QStringLiteral("Velmora video")));
            QVERIFY2(notShown, "the share reported the folder as shown");
            text = *notShown;
            QCOMPARE(QGuiApplication::clipboard()->mimeData()->urls(), QList<QUrl>{QUrl::fromLocalFile(m_clip)});
        } else {
            try {
                test::runTask(action == QLatin1String("play") ? shell.openFile(m_clip) : shell.showInFolder(m_clip));
                QFAIL("the action was reported as done");
            } catch (const ProcessError&) {
                text = errorText(std::current_exception());
            }
        }
        for (const auto& part : said) QVERIFY2(text.contains(part), qPrintable(text));
        QTest::qWait(200);
        QVERIFY(opened().isEmpty());
        QFile::remove(marker);
    }

    // No file manager on the bus: the folder is opened instead.
    void showInFolderFallsBackToTheFolder() {
        DesktopShell shell;
        test::runTask(shell.showInFolder(m_clip));
        QVERIFY(test::waitUntil([&] { return opened() == QStringList{QFileInfo(m_clip).absolutePath()}; }));
        QFile::remove(openerLog());
    }

    // The file goes onto the clipboard (as a file and as its path) and is shown in its folder.
    void shareCopiesAndShows() {
        DesktopShell shell;
        QCOMPARE(test::runTask(shell.shareFile(m_clip, QStringLiteral("Velmora video"))), std::nullopt);
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data);
        QCOMPARE(data->urls(), QList<QUrl>{QUrl::fromLocalFile(m_clip)});
        QCOMPARE(data->text(), m_clip);
        QVERIFY(test::waitUntil([&] { return opened() == QStringList{QFileInfo(m_clip).absolutePath()}; }));
        QFile::remove(openerLog());
    }

    // With a file manager on the bus, it is asked to show the file and nothing else is started.
    void showInFolderThroughTheFileManager() {
        auto service = QDBusConnection::connectToBus(QString::fromLocal8Bit(qgetenv("DBUS_SESSION_BUS_ADDRESS")),
                                                     QStringLiteral("file-manager"));
        FakeFileManager manager;
        QVERIFY(service.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                                       QDBusConnection::ExportAllSlots));
        QVERIFY(service.registerService(QStringLiteral("org.freedesktop.FileManager1")));

        DesktopShell shell;
        test::runTask(shell.showInFolder(m_clip));
        QCOMPARE(manager.shown, QList<QStringList>{QStringList{QUrl::fromLocalFile(m_clip).toString()}});
        QTest::qWait(200);
        QVERIFY(opened().isEmpty());
        QDBusConnection::disconnectFromBus(QStringLiteral("file-manager"));
    }
};

QTEST_MAIN(TestDesktopShell)
#include "tst_desktop_shell.moc"
