#include "features/record/presentation/physical_key_reader.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>

namespace corvanta {

namespace {

bool isAsciiLetterOrDigit(QChar c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

bool isLatinLetterOrAsciiDigit(QChar c) {
    return (c >= u'0' && c <= u'9') || (c.isLetter() && c.script() == QChar::Script_Latin);
}

// A character of a script of its own (Thai, Cyrillic, ...), not shared punctuation or a Latin letter.
bool belongsToAnotherScript(QChar c) {
    const auto script = c.script();
    return script != QChar::Script_Latin && script != QChar::Script_Common && script != QChar::Script_Inherited &&
           script != QChar::Script_Unknown;
}

} // namespace

PhysicalKeyReader::PhysicalKeyReader(NativeKeyCodes codes, QObject* parent) : QObject(parent), m_codes(codes) {}

PhysicalKeyReader::PhysicalKeyReader(QObject* parent)
    : PhysicalKeyReader(nativeKeyCodesOf(QGuiApplication::platformName()), parent) {}

std::optional<QString> PhysicalKeyReader::replacementText(const QKeyEvent& event, NativeKeyCodes codes) {
    // Shortcuts keep their own handling.
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return std::nullopt;
    const auto text = event.text();
    if (text.size() != 1 || !text.at(0).isPrint()) return std::nullopt;
    const auto typed = text.at(0);
    if (isLatinLetterOrAsciiDigit(typed)) return std::nullopt;
    const auto us = usLayoutCharacter(codes, NativeKey{.scanCode = event.nativeScanCode(),
                                                       .virtualKey = event.nativeVirtualKey(),
                                                       .modifiers = event.nativeModifiers(),
                                                       .shift = event.modifiers().testFlag(Qt::ShiftModifier)});
    if (!us) return std::nullopt;
    // Letters and digits always; punctuation only in place of another script's character, so an
    // order number reads as under an English layout while a German "§" stays what it is.
    if (isAsciiLetterOrDigit(*us) || belongsToAnotherScript(typed)) return QString(*us);
    return std::nullopt;
}

bool PhysicalKeyReader::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const auto& key = static_cast<const QKeyEvent&>(*event);
    const auto text = replacementText(key, m_codes);
    if (!text) return false;
    // The replacement carries Latin text, so it passes through here unchanged.
    QKeyEvent replacement(QEvent::KeyPress, Qt::Key(text->at(0).toUpper().unicode()), key.modifiers(),
                          key.nativeScanCode(), key.nativeVirtualKey(), key.nativeModifiers(), *text,
                          key.isAutoRepeat(), key.count());
    QCoreApplication::sendEvent(watched, &replacement);
    event->setAccepted(replacement.isAccepted());
    return true;
}

} // namespace corvanta
