#include "core/errors/app_error.h"
#include "core/platform/child_processes.h"
#include "support/run_task.h"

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
        startDetached(QStandardPaths::findExecutable(QStringLiteral("touch")), {marker});
        QVERIFY(test::waitUntil([&] { return QFileInfo::exists(marker); }));
    }

    void aProgramThatCannotStartFails() {
        QTemporaryDir dir;
        const auto missing = dir.filePath(QStringLiteral("no-such-installer"));
        try {
            startDetached(missing, {QStringLiteral("--quiet")});
            QFAIL("starting a missing program succeeded");
        } catch (const ProcessError& error) {
            QCOMPARE(error.executable(), missing);
            QCOMPARE(error.arguments(), QStringList{QStringLiteral("--quiet")});
        }
    }
};

QTEST_GUILESS_MAIN(TestDetachedProcess)
#include "tst_detached_process.moc"
