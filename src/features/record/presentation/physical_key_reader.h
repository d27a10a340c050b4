#pragma once

#include "core/platform/us_key_layout.h"

#include <QObject>
#include <QString>

#include <optional>

class QKeyEvent;

namespace corvanta {

// A scanner is a keyboard: the system turns its key presses into characters through the active
// layout, so with a Thai layout a scan of "EF123456789TH" arrives as Thai characters. Installed
// on a text field, this reads such keys by their physical position on a US keyboard instead.
// Latin letters and digits pass as typed, so Latin layouts (US, UK, German) work as before.
class PhysicalKeyReader final : public QObject {
    Q_OBJECT
public:
    explicit PhysicalKeyReader(NativeKeyCodes codes, QObject* parent = nullptr);
    // The convention of the platform the program runs on.
    explicit PhysicalKeyReader(QObject* parent = nullptr);

    [[nodiscard]] NativeKeyCodes codes() const { return m_codes; }
    void setCodes(NativeKeyCodes codes) { m_codes = codes; }

    // The text the key press should type instead of its own; none to keep it.
    [[nodiscard]] static std::optional<QString> replacementText(const QKeyEvent& event, NativeKeyCodes codes);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    NativeKeyCodes m_codes;
};

} // namespace corvanta
