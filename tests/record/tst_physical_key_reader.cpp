/*
 * Tests that keys are read by where they sit on the keyboard rather than by the text they carry.
 * usLayoutCharacter turns a native scan code or virtual key, plus modifier bits and a shift flag,
 * into the character a US layout gives at that key. nativeKeyCodesOf picks the code convention
 * from the platform name. The end-to-end tests set that convention on the card's physicalKeys()
 * before typing, then check what the card's tracking and order fields end up holding.
 */
#include "core/platform/us_key_layout.h"
#include "features/record/presentation/control_card.h"
#include "features/record/presentation/physical_key_reader.h"
#include "support/thai_keyboard.h"

#include <QLineEdit>
#include <QTest>

using namespace corvanta;
using test::KeyCodeStyle;

// Registering the enum lets it serve as a QTest data column type.
Q_DECLARE_METATYPE(NativeKeyCodes)

class TstPhysicalKeyReader : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row gives a convention, scan code, virtual key, modifier bits, shift flag and the
    // expected character. In the xkb rows, modifier bit 0x1 comes with Shift and 0x2 is caps lock.
    // Both together (0x3) cancel back to lower case, so key 26 gives "e" again.
    void usLayoutCharacters_data() {
        QTest::addColumn<NativeKeyCodes>("codes");
        QTest::addColumn<quint32>("scanCode");
        QTest::addColumn<quint32>("virtualKey");
        QTest::addColumn<quint32>("modifiers");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<QString>("expected"); // empty: none
        // Short aliases keep each row on one line.
        const auto xkb = NativeKeyCodes::xkb;
        const auto win = NativeKeyCodes::windows;
        QTest::newRow("xkb e") << xkb << 26u << 0u << 0u << false << "e";
        QTest::newRow("xkb shift e") << xkb << 26u << 0u << 0x1u << true << "E";
        QTest::newRow("xkb caps lock e") << xkb << 26u << 0u << 0x2u << false << "E";
        QTest::newRow("xkb caps lock and shift e") << xkb << 26u << 0u << 0x3u << true << "e";
        QTest::newRow("xkb q, first of the row") << xkb << 24u << 0u << 0u << false << "q";
        QTest::newRow("xkb m, last letter") << xkb << 58u << 0u << 0u << false << "m";
        QTest::newRow("xkb 1") << xkb << 10u << 0u << 0u << false << "1";
        QTest::newRow("xkb 0") << xkb << 19u << 0u << 0u << false << "0";
        QTest::newRow("xkb caps lock leaves digits") << xkb << 19u << 0u << 0x2u << false << "0";
        QTest::newRow("xkb shift 1") << xkb << 10u << 0u << 0x1u << true << "!";
        QTest::newRow("xkb minus") << xkb << 20u << 0u << 0u << false << "-";
        QTest::newRow("xkb slash") << xkb << 61u << 0u << 0u << false << "/";
        QTest::newRow("xkb keypad 1") << xkb << 87u << 0u << 0u << false << "1";
        QTest::newRow("xkb keypad 0") << xkb << 90u << 0u << 0u << false << "0";
        // Keys with no printable character, and a zero code, give no result; the empty expected
        // string stands for that.
        QTest::newRow("xkb escape") << xkb << 9u << 0u << 0u << false << "";
        QTest::newRow("xkb return") << xkb << 36u << 0u << 0u << false << "";
        QTest::newRow("xkb no code") << xkb << 0u << 0u << 0u << false << "";
        // The Windows rows that set only the virtual key (scan code 0) still map, so the virtual
        // key alone is enough under this convention. Caps lock arrives here as 0x100 rather than
        // 0x2.
        QTest::newRow("windows E") << win << 0x12u << 0x45u << 0u << false << "e";
        QTest::newRow("windows shift E") << win << 0x12u << 0x45u << 0x1u << true << "E";
        QTest::newRow("windows caps lock E") << win << 0x12u << 0x45u << 0x100u << false << "E";
        QTest::newRow("windows Z") << win << 0u << 0x5Au << 0u << false << "z";
        QTest::newRow("windows 9") << win << 0u << 0x39u << 0u << false << "9";
        QTest::newRow("windows shift 9") << win << 0u << 0x39u << 0x1u << true << "(";
        QTest::newRow("windows numpad 7") << win << 0u << 0x67u << 0u << false << "7";
        QTest::newRow("windows minus") << win << 0u << 0xBDu << 0u << false << "-";
        // Shift comes only through the shift flag here, with no modifier bits set, and still gives
        // the shifted quote.
        QTest::newRow("windows quote shifted") << win << 0u << 0xDEu << 0u << true << "\"";
        QTest::newRow("windows return") << win << 0x1Cu << 0x0Du << 0u << false << "";
        QTest::newRow("windows no code") << win << 0u << 0u << 0u << false << "";
        // With no convention nothing is read, even though both codes are set.
        QTest::newRow("no convention") << NativeKeyCodes::none << 26u << 0x45u << 0u << false << "";
    }
    // Builds the NativeKey with designated initialisers in declaration order, as C++20 requires.
    void usLayoutCharacters() {
        QFETCH(NativeKeyCodes, codes);
        QFETCH(quint32, scanCode);
        QFETCH(quint32, virtualKey);
        QFETCH(quint32, modifiers);
        QFETCH(bool, shift);
        QFETCH(QString, expected);
        const auto got = usLayoutCharacter(
            codes, NativeKey{.scanCode = scanCode, .virtualKey = virtualKey, .modifiers = modifiers, .shift = shift});
        // A missing result becomes an empty string so it compares equal to the rows that expect
        // none.
        QCOMPARE(got ? QString(*got) : QString(), expected);
    }

    // Both X11 and Wayland names, including the wayland-egl variant, map to xkb codes. Any other
    // name, such as offscreen, maps to none.
    void platformConventions() {
        QCOMPARE(nativeKeyCodesOf(u"xcb"), NativeKeyCodes::xkb);
        QCOMPARE(nativeKeyCodesOf(u"wayland"), NativeKeyCodes::xkb);
        QCOMPARE(nativeKeyCodesOf(u"wayland-egl"), NativeKeyCodes::xkb);
        QCOMPARE(nativeKeyCodesOf(u"windows"), NativeKeyCodes::windows);
        QCOMPARE(nativeKeyCodesOf(u"offscreen"), NativeKeyCodes::none);
    }

    // The record page's two fields, typed into with the Thai layout active.
    void thaiLayoutScans_data() {
        // The style travels as an int because KeyCodeStyle is not registered as a metatype here;
        // it is cast back on fetch.
        QTest::addColumn<int>("style");
        QTest::newRow("X11 and Wayland key codes") << int(KeyCodeStyle::xkb);
        QTest::newRow("Windows virtual keys") << int(KeyCodeStyle::windows);
    }
    void thaiLayoutScans() {
        QFETCH(int, style);
        const auto keys = KeyCodeStyle(style);
        ControlCard card;
        // The reader's convention must match the codes the helper sends, and it must be set before
        // the first key arrives.
        card.physicalKeys()->setCodes(keys == KeyCodeStyle::xkb ? NativeKeyCodes::xkb : NativeKeyCodes::windows);
        auto* tracking = card.trackingField();
        auto* order = card.orderField();

        // Shifted Thai-layout keys still produce the Latin capitals of the same physical keys.
        test::typeWithThaiLayout(tracking, QStringLiteral("EF123456789TH"), keys);
        QCOMPARE(tracking->text(), QStringLiteral("EF123456789TH"));
        // Clearing between inputs makes each comparison see only its own keys.
        tracking->clear();
        // Without Shift the field's own upper-casing still applies.
        test::typeWithThaiLayout(tracking, QStringLiteral("ef12th"), keys);
        QCOMPARE(tracking->text(), QStringLiteral("EF12TH"));
        tracking->clear();
        // Keys with no letter or digit behind them stay out, as any other character would.
        test::typeWithThaiLayout(tracking, QStringLiteral("A-[;'/B"), keys);
        QCOMPARE(tracking->text(), QStringLiteral("AB"));

        // The order field keeps the case Shift gives, and punctuation of an order number.
        test::typeWithThaiLayout(order, QStringLiteral("So-2026/7"), keys);
        QCOMPARE(order->text(), QStringLiteral("So-2026/7"));
    }

    // A layout switched mid-scan: some keys arrive Latin, some Thai.
    void mixedLatinAndThaiKeys() {
        // Two helpers feed one field in turn. pressXkbKey sends a key whose text is already Latin,
        // and typeWithThaiLayout sends Thai-layout keys. The result keeps their order.
        ControlCard card;
        card.physicalKeys()->setCodes(NativeKeyCodes::xkb);
        auto* tracking = card.trackingField();
        // Code 26 is the same key as the "xkb e" row in the table above; the last argument asks
        // for Shift.
        test::pressXkbKey(tracking, 26, QStringLiteral("E"), true);
        test::typeWithThaiLayout(tracking, QStringLiteral("F12"));
        test::pressXkbKey(tracking, 12, QStringLiteral("3"));
        test::typeWithThaiLayout(tracking, QStringLiteral("4T"));
        test::pressXkbKey(tracking, 43, QStringLiteral("H"), true);
        // The Latin and Thai presses join without a gap or a doubled character.
        QCOMPARE(tracking->text(), QStringLiteral("EF1234TH"));
    }

    // Latin letters are taken as typed: a German layout swaps Y and Z and has its own letters.
    void latinLayoutsTypeAsBefore() {
        // Each expected character below is the event's own text, not the US character at that key;
        // code 29, for instance, gives "z".
        ControlCard card;
        card.physicalKeys()->setCodes(NativeKeyCodes::xkb);
        auto* order = card.orderField();
        test::pressXkbKey(order, 29, QStringLiteral("z"));       // the US "y" key
        test::pressXkbKey(order, 34, QStringLiteral("ü"));       // the US "[" key
        test::pressXkbKey(order, 12, QStringLiteral("§"), true); // Shift and the US "3" key
        test::pressXkbKey(order, 20, QStringLiteral("ß"));       // the US "-" key
        // The order field takes the letters that are not ASCII, as well as the section sign,
        // unchanged.
        QCOMPARE(order->text(), QStringLiteral("zü§ß"));
    }

    // Without the physical key nothing changes from before: Thai never reaches the tracking field.
    void withoutNativeKeysNothingChanges() {
        // With KeyCodeStyle::missing the events carry no native codes, so nothing can be mapped
        // back to Latin.
        ControlCard card;
        card.physicalKeys()->setCodes(NativeKeyCodes::xkb);
        test::typeWithThaiLayout(card.trackingField(), QStringLiteral("EF12"), KeyCodeStyle::missing);
        // The tracking field drops the Thai characters.
        QVERIFY(card.trackingField()->text().isEmpty());
        test::typeWithThaiLayout(card.orderField(), QStringLiteral("ef"), KeyCodeStyle::missing);
        // The order field keeps them exactly as typed.
        QCOMPARE(card.orderField()->text(), QStringLiteral("ำด"));
        card.orderField()->clear();
        // With no convention the reader maps nothing, even when native codes are present.
        card.physicalKeys()->setCodes(NativeKeyCodes::none);
        test::typeWithThaiLayout(card.orderField(), QStringLiteral("ef"));
        QCOMPARE(card.orderField()->text(), QStringLiteral("ำด"));
    }

    // Shortcuts keep their own handling (Ctrl+A selects all whatever the layout).
    void shortcutsAreLeftAlone() {
        // A Ctrl+A press built by hand with native scan code 38, a virtual key, modifier bits 0x4
        // and control character text.
        ControlCard card;
        card.physicalKeys()->setCodes(NativeKeyCodes::xkb);
        auto* order = card.orderField();
        order->setText(QStringLiteral("SO1"));
        QKeyEvent selectAll(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, 38, 0x0DDF, 0x4, QStringLiteral("\x01"));
        // The reader offers no replacement text for a shortcut.
        QVERIFY(!PhysicalKeyReader::replacementText(selectAll, NativeKeyCodes::xkb));
        // The event then reaches the field unchanged, and its own handling selects all.
        QCoreApplication::sendEvent(order, &selectAll);
        QCOMPARE(order->selectedText(), QStringLiteral("SO1"));
    }
};

// The fields are widgets, so the test needs a full application, which QTEST_MAIN creates.
QTEST_MAIN(TstPhysicalKeyReader)
#include "tst_physical_key_reader.moc"
