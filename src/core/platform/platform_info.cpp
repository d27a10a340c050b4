#include "core/platform/platform_info.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <windows.h>

#include <cstdio>
#endif

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace corvanta {

PlatformInfo PlatformInfo::current() {
#ifdef Q_OS_WIN
    return {QStringLiteral("windows")};
#elif defined(Q_OS_MACOS)
    return {QStringLiteral("macos")};
#else
    return {QStringLiteral("linux")};
#endif
}

QString PlatformInfo::executableFileName(const QString& baseName) {
#ifdef Q_OS_WIN
    return baseName + QStringLiteral(".exe");
#else
    return baseName;
#endif
}

void PlatformInfo::attachToParentConsole() {
#ifdef Q_OS_WIN
    // A handle that is already valid was redirected by the caller (a pipe or a file): keep it.
    const bool outRedirected = GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) != FILE_TYPE_UNKNOWN;
    const bool errRedirected = GetFileType(GetStdHandle(STD_ERROR_HANDLE)) != FILE_TYPE_UNKNOWN;
    if (outRedirected && errRedirected) return;
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    if (!outRedirected) (void)std::freopen("CONOUT$", "w", stdout);
    if (!errRedirected) (void)std::freopen("CONOUT$", "w", stderr);
#endif
}

void PlatformInfo::prepareProcess() {
#ifdef Q_OS_WIN
    // Qt keeps a regular expression's JIT stack in a thread_local; with mingw's emulated TLS its
    // destructor runs after the thread's storage is gone, and a worker thread that matched a pattern
    // crashes as it ends. Interpreted matching keeps nothing per thread.
    if (!qEnvironmentVariableIsSet("QT_ENABLE_REGEXP_JIT")) qputenv("QT_ENABLE_REGEXP_JIT", "0");
#else
    // Everything the station writes (accounts, preferences, captures, clips, logs) is its user's
    // alone unless a folder is shared on purpose; the helper programs it starts inherit this.
    ::umask(077);
#endif
}

} // namespace corvanta
