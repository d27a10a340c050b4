#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

namespace corvanta {

class ScanDesk;

// While a clip is being made or saved, the scanner may fire on any page: the operator looked up a
// parcel in the library meanwhile. Keys typed inside `scope` (or to its window when no field has
// the focus) away from the record page then go to the scan desk, not into whatever field has the
// focus, and the station returns to the record page.
class ScanCatcher final : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<bool()> awayFromRecordPage;
        std::function<void()> showRecordPage;
    };

    // Keys more than this far apart are not one scan: a half-typed code is not glued to the next.
    static constexpr int keyGapMs = 2000;

    ScanCatcher(ScanDesk& desk, QWidget* scope, Hooks hooks, QObject* parent = nullptr);
    ~ScanCatcher() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ScanDesk& m_desk;
    QPointer<QWidget> m_scope;
    Hooks m_hooks;
    QString m_typed;
    QElapsedTimer m_lastKey;
};

} // namespace corvanta
