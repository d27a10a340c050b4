#pragma once

#include <QString>
#include <QWidget>

namespace corvanta {

// The name a screen reader says for `widget`. The Windows build's Qt has no accessibility support
// (its Debian source drops the bridge), where the name is simply not set.
inline void setAccessibleNameIfSupported(QWidget* widget, const QString& name) {
#if QT_CONFIG(accessibility)
    widget->setAccessibleName(name);
#else
    Q_UNUSED(widget);
    Q_UNUSED(name);
#endif
}

} // namespace corvanta
