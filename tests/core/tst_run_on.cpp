/*
 * Tests the async helpers. runInBackground runs work on another thread, rethrows its error with
 * type and fields intact, and resumes the awaiting coroutine on the caller's thread.
 * SerialExecutor runs jobs one at a time in submission order without blocking the event loop, and
 * destroying it doesn't wait for pending jobs. withTimeout passes through a result or error that
 * arrives in time and otherwise throws TimeoutError carrying the given label.
 */
#include "core/async/run_on.h"
#include "core/async/serial_executor.h"
#include "core/async/with_timeout.h"
#include "core/errors/app_error.h"
#include "support/run_task.h"

#include <QElapsedTimer>
#include <QTest>
#include <QThread>

#include <atomic>

using namespace corvanta;
using namespace std::chrono_literals;

class TestRunOn : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void workerErrorKeepsItsTypeAndMessage() {
        try {
            // The return type is spelled int so the task has a value type even though the body
            // only throws.
            test::runTask(runInBackground([]() -> int { throw FileSystemError(QStringLiteral("ดิสก์เต็ม"), "/x"); }));
            QFAIL("the worker's error was lost");
        } catch (const FileSystemError& e) {
            QCOMPARE(e.message(), QStringLiteral("ดิสก์เต็ม"));
            QCOMPARE(e.path(), QStringLiteral("/x"));
        }
    }

    void voidWorkErrorKeepsItsType() {
        QVERIFY_THROWS_EXCEPTION(StateError, test::runTask(runInBackground([] { throw StateError("x"); })));
    }

    void resultComesBackOnTheCallersThread() {
        auto* caller = QThread::currentThread();
        QThread* worker = nullptr;
        // An immediately invoked coroutine lambda, so the current thread can be checked after
        // co_await resumes; runTask waits for it to finish.
        const auto value = test::runTask([&]() -> QCoro::Task<int> {
            const int v = co_await runInBackground([&] {
                worker = QThread::currentThread();
                return 42;
            });
            // QVERIFY expands to a plain return, which a coroutine returning Task<int> can't use,
            // hence Q_ASSERT here.
            Q_ASSERT(QThread::currentThread() == caller);
            co_return v;
        }());
        QCOMPARE(value, 42);
        QVERIFY(worker != caller);
    }

    // The slow job is queued first and sleeps 150ms; awaiting the fast job first still yields
    // order {1, 2}, so it waited behind the slow one. The 5ms ticker has room for about 30 ticks
    // during the sleep; requiring at least 5 shows the loop kept turning while runTask waited.
    void serialExecutorKeepsOrderAndDoesNotBlockTheLoop() {
        SerialExecutor executor;
        std::vector<int> order;
        std::atomic<int> ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(5);
        auto slow = executor.run([&] {
            QThread::msleep(150);
            order.push_back(1);
        });
        auto fast = executor.run([&] { order.push_back(2); });
        test::runTask(std::move(fast));
        test::runTask(std::move(slow));
        QCOMPARE(order, (std::vector<int>{1, 2}));
        QVERIFY2(ticks >= 5, "the event loop must keep turning while the worker is busy");
    }

    // The job sleeps 300ms, yet reset must return within 100ms. The flag is shared and captured by
    // value, so it outlives the executor and the job can still set it, within 3s.
    void droppingAnExecutorWithPendingWorkDoesNotWait() {
        auto executor = std::make_unique<SerialExecutor>();
        auto done = std::make_shared<std::atomic<bool>>(false);
        executor->post([done] {
            QThread::msleep(300);
            *done = true;
        });
        QElapsedTimer timer;
        timer.start();
        executor.reset();
        QVERIFY2(timer.elapsed() < 100, "destroying the executor must not wait for its jobs");
        QVERIFY(test::waitUntil([&] { return done->load(); }, 3s));
    }

    void withTimeoutTable() {
        // In time: the result; failing in time: that error; too late: the timeout with the label.
        QCOMPARE(test::runTask(withTimeout(runInBackground([] { return 7; }), 1s, "slow")), 7);
        QVERIFY_THROWS_EXCEPTION(FormatError,
                                 test::runTask(withTimeout(runInBackground([]() -> int { throw FormatError("bad"); }),
                                                           1s, "slow")));
        // A 50ms limit against a 400ms job forces the timeout; the caught message must equal the
        // label exactly.
        try {
            test::runTask(withTimeout(runInBackground([] {
                                          QThread::msleep(400);
                                          return 1;
                                      }),
                                      50ms, QStringLiteral("การเปิดฐานข้อมูล ใช้เวลานานเกินไป")));
            QFAIL("expected a timeout");
        } catch (const TimeoutError& e) {
            QCOMPARE(e.message(), QStringLiteral("การเปิดฐานข้อมูล ใช้เวลานานเกินไป"));
        }
        // 450ms outlasts the abandoned 400ms job, so its late result arrives while the test still
        // runs.
        QTest::qWait(450); // the late result arrives and is dropped without harm
    }
};

QTEST_GUILESS_MAIN(TestRunOn)
#include "tst_run_on.moc"
