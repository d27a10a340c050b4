#include "app/startup/evidence_command.h"
#include "app/startup/station_lock.h"
#include "app/startup/startup_window.h"
#include "core/errors/app_error.h"
#include "core/platform/platform_info.h"
#include "features/updates/data/manifest_signature.h"
#include "ui/theme/app_theme.h"

#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QCommandLineParser>
#include <QCoroTask>

#include <cstdio>

namespace {

void describe(QCommandLineParser& parser, const QCommandLineOption& verify, const QCommandLineOption& sign) {
    parser.setApplicationDescription(QStringLiteral("Corvanta, the recording station of a parcel-packing desk."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(verify);
    parser.addOption(sign);
    parser.addPositionalArgument(QStringLiteral("paths"),
                                 QStringLiteral("With --verify: clips or folders to check (default: the whole library). "
                                                "With --sign-manifest: the update manifest to sign."),
                                 QStringLiteral("[paths...]"));
}

// `corvanta --sign-manifest KEY MANIFEST`: the vendor's release step, no window.
int signManifest(const QString& keyPath, const QStringList& paths) {
    if (paths.size() != 1) {
        std::fputs("usage: corvanta --sign-manifest KEY MANIFEST\n", stderr);
        return 2;
    }
    try {
        const QString written = corvanta::signManifestFile(keyPath, paths.first());
        std::fputs(QStringLiteral("wrote %1\n").arg(written).toLocal8Bit().constData(), stdout);
        return 0;
    } catch (const corvanta::AppError& error) {
        std::fputs(error.message().toLocal8Bit().append('\n').constData(), stderr);
        return 1;
    }
}

// `corvanta --verify [clip or folder ...]`: no window, the report on standard output.
int verify(QCoreApplication& application, const QStringList& paths) {
    auto print = [](const QString& line) {
        std::fputs(line.toLocal8Bit().append('\n').constData(), stdout);
        std::fflush(stdout);
    };
    QCoro::connect(corvanta::runEvidenceCommand(paths, corvanta::AppFolders::standard(), print), &application,
                   [](int exitCode) { QCoreApplication::exit(exitCode); });
    return QCoreApplication::exec();
}

// Another copy already runs over this user's data: it is told so and leaves, touching nothing.
int refuseSecondStart() {
    const QString text = QString::fromUtf8(corvanta::StationLock::alreadyRunningMessage);
    std::fputs(text.toLocal8Bit().append('\n').constData(), stderr);
    QMessageBox box(QMessageBox::Information, QStringLiteral("Corvanta"), text, QMessageBox::Ok);
    QObject::connect(&box, &QDialog::finished, &box, [] { QCoreApplication::exit(3); });
    box.open();
    return QApplication::exec();
}

void nameApplication() {
    QCoreApplication::setApplicationName(QStringLiteral("corvanta"));
    QCoreApplication::setApplicationVersion(QStringLiteral(CORVANTA_VERSION));
}

} // namespace

int main(int argc, char* argv[]) {
    corvanta::PlatformInfo::prepareProcess();
    const QCommandLineOption verifyOption(
        QStringLiteral("verify"), QStringLiteral("Checks the clips against their metadata files and database rows."));
    const QCommandLineOption signOption(
        QStringLiteral("sign-manifest"),
        QStringLiteral("Signs an update manifest with an Ed25519 private key (PEM) and writes MANIFEST.sig beside it."),
        QStringLiteral("KEY"));
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    describe(parser, verifyOption, signOption);
    // The window's own toolkit options (-platform and the like) are not ours: they are not refused.
    (void)parser.parse(arguments);

    if (parser.isSet(signOption)) {
        corvanta::PlatformInfo::attachToParentConsole();
        QCoreApplication application(argc, argv);
        nameApplication();
        return signManifest(parser.value(signOption), parser.positionalArguments());
    }
    if (parser.isSet(verifyOption) || parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("version"))) {
        // A windowed program on Windows: its report still reaches the console it was started from.
        corvanta::PlatformInfo::attachToParentConsole();
        QCoreApplication application(argc, argv);
        nameApplication();
        if (parser.isSet(QStringLiteral("help"))) parser.showHelp();
        if (parser.isSet(QStringLiteral("version"))) parser.showVersion();
        return verify(application, parser.positionalArguments());
    }

    QApplication application(argc, argv);
    nameApplication();
    QApplication::setApplicationDisplayName(QStringLiteral("Corvanta"));

    // Latin and Thai families named explicitly, so Thai never depends on the system's fallback.
    QApplication::setFont(corvanta::AppTheme::font());

    // Held until the program ends.
    const auto lock = corvanta::StationLock::claim(corvanta::AppFolders::standard());
    if (!lock) return refuseSecondStart();

    corvanta::StartupWindow window;
    // A desk's screen is often 1366×768: a window taller than the free area would put the start
    // button under the task bar, so such a screen gets the window maximised.
    if (const auto* screen = window.screen(); screen && screen->availableGeometry().height() < 860) {
        // Sized to the free area too: without a window manager nothing maximises it.
        window.setGeometry(screen->availableGeometry());
        window.showMaximized();
    } else {
        window.show();
    }
    return QApplication::exec();
}
