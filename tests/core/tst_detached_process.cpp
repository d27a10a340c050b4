/*
 * Tests startDetached: a program it starts runs on its own and leaves a marker file that the test
 * polls for, and a path with no program behind it throws ProcessError carrying the same executable
 * and argument list it was given.
 */
#include "core/errors/app_error.h"
#include "core/platform/child_processes.h"
#include "support/run_task.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace corvanta;

class TestDetachedProcess : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startsAProgramThatRunsOnItsOwn() {
        QTemporaryDir dir;
        const auto marker = dir.filePath(QStringLiteral("started"));
#ifdef Q_OS_WIN
        // cmd parses its own command line: a plain quoted path is all it is given.
        startDetached(QStandardPaths::findExecutable(QStringLiteral("cmd")),
                      {QStringLiteral("/c"), QStringLiteral("mkdir"), QDir::toNativeSeparators(marker)});
#else
        // waitUntil polls for the marker, since the test doesn't assume the child has run by the
        // time startDetached returns.
        startDetached(QStandardPaths::findExecutable(QStringLiteral("touch")), {marker});
#endif
        QVERIFY(test::waitUntil([&] { return QFileInfo::exists(marker); }));
    }

    void aProgramThatCannotStartFails() {
        QTemporaryDir dir;
        // The path lies inside a fresh temporary folder, so there is nothing there to start.
        const auto missing = dir.filePath(QStringLiteral("no-such-installer"));
        try {
            startDetached(missing, {QStringLiteral("--quiet")});
            QFAIL("starting a missing program succeeded");
        } catch (const ProcessError& error) {
            // The error must carry exactly the path and arguments passed in.
            QCOMPARE(error.executable(), missing);
            QCOMPARE(error.arguments(), QStringList{QStringLiteral("--quiet")});
        }
    }
};

QTEST_GUILESS_MAIN(TestDetachedProcess)
#include "tst_detached_process.moc"
