#include "core/platform/platform_info.h"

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

} // namespace corvanta
