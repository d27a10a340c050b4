#include "features/record/presentation/scan_catcher.h"

#include "features/record/domain/scan_desk.h"
#include "features/record/presentation/physical_key_reader.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWidget>

namespace corvanta {

namespace {

// What the tracking field would keep of a key's text: letters and digits, upper case.
QString trackingCharacters(const QString& text) {
    QString kept;
    for (const QChar c : text) {
        if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) kept.append(c.toUpper());
    }
    return kept;
}

} // namespace

ScanCatcher::ScanCatcher(ScanDesk& desk, QWidget* scope, Hooks hooks, QObject* parent)
    : QObject(parent), m_desk(desk), m_scope(scope), m_hooks(std::move(hooks)) {
    qApp->installEventFilter(this);
}

ScanCatcher::~ScanCatcher() {
    if (qApp) qApp->removeEventFilter(this);
}

bool ScanCatcher::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !m_scope) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // A key press travels from the focused widget up to its parents: it is taken once, where it starts.
    if (!widget || (QApplication::focusWidget() && widget != QApplication::focusWidget())) return false;
    // With no field focused the window itself gets the keys, and the program's window holds the
    // scope rather than being it.
    const bool inScope = widget == m_scope || m_scope->isAncestorOf(widget) ||
                         (!QApplication::focusWidget() && widget == m_scope->window());
    if (!inScope) return false;
    if (!m_desk.isBusy() || !m_hooks.awayFromRecordPage()) {
        m_typed.clear();
        return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        const QString code = std::exchange(m_typed, QString());
        if (code.isEmpty()) return false;
        m_desk.submit({.code = code});
        m_hooks.showRecordPage();
        return true;
    }
    const QString text =
        trackingCharacters(PhysicalKeyReader::replacementText(*key, nativeKeyCodesOf(QGuiApplication::platformName()))
                               .value_or(key->text()));
    if (text.isEmpty()) return false; // shortcuts, arrows and the like keep working
    if (m_lastKey.isValid() && m_lastKey.elapsed() > keyGapMs) m_typed.clear();
    m_lastKey.restart();
    m_typed += text;
    return true;
}

} // namespace corvanta
