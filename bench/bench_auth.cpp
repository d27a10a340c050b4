#include "bench.h"

#include "app/wiring/core_providers.h"
#include "core/async/clock.h"
#include "features/auth/domain/auth_controller.h"
#include "features/auth/domain/password_hashing.h"
#include "features/auth/presentation/login_screen.h"
#include "support/account_fixture.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <vector>

using namespace corvanta;

namespace {

double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

} // namespace

// One password hash as stored for a new or changed password (median of five).
// The longest the UI thread went without turning while the login screen signed in: an account in
// the older form (check, rehash, rewrite), the same account again in the new form, and an
// unknown name; a 1 ms timer records the gaps between its ticks.
CORVANTA_BENCH(auth) {
    // Wall time, and the thread's own CPU time: what an attacker pays per guess and what an idle
    // desk waits, whatever else the machine is doing.
    std::vector<double> times;
    std::vector<double> cpuTimes;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer timer;
        const double cpuBefore = threadCpuMs();
        timer.start();
        (void)hashPassword(QStringLiteral("bench-password-%1").arg(i));
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        cpuTimes.push_back(threadCpuMs() - cpuBefore);
    }
    std::sort(times.begin(), times.end());
    std::sort(cpuTimes.begin(), cpuTimes.end());
    bench::report(QStringLiteral("password_hash_ms"), times[times.size() / 2], QStringLiteral("ms"));
    bench::report(QStringLiteral("password_hash_cpu_ms"), cpuTimes[cpuTimes.size() / 2], QStringLiteral("ms"));

    test::AccountFixture f;
    f.store({test::AccountFixture::legacyAccount(QStringLiteral("admin"), QStringLiteral("admin-pw"))});
    auto& auth = f.readyAuth();
    LoginScreen screen(auth, *f.repository, f.container->read(clockProvider));
    screen.resize(1280, 800);
    screen.show();

    double longestGap = 0;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, double(sinceTick.nsecsElapsed()) / 1e6);
        sinceTick.restart();
    });
    const QList<QPair<QString, QString>> attempts{{QStringLiteral("admin"), QStringLiteral("admin-pw")},
                                                  {QStringLiteral("admin"), QStringLiteral("admin-pw")},
                                                  {QStringLiteral("nobody"), QStringLiteral("admin-pw")}};
    for (const auto& [name, password] : attempts) {
        auth.signOut();
        test::waitUntil([&] { return !screen.isBusy(); });
        screen.usernameField()->setText(name);
        screen.passwordField()->setText(password);
        sinceTick.start();
        ticker.start();
        screen.signInButton()->click();
        test::waitUntil([&] { return !screen.isBusy(); }, std::chrono::seconds(30));
        ticker.stop();
    }
    bench::report(QStringLiteral("sign_in_ui_max_stall_ms"), longestGap, QStringLiteral("ms"));
}
