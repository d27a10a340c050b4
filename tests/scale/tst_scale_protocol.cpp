/*
 * Tests the scale line parser and reading formatting. The parse table feeds single lines with a
 * default unit and states whether a reading comes out and, if so, its weight, unit and stability.
 * Its rows pin down the rules for status words, unit words, signs, separators and unusual
 * characters. The format table pins the rounding of the weight text, and a last test pins the
 * clock form of the measurement time.
 */
#include "features/scale/domain/scale_protocol_parser.h"

#include <QTest>

#include <cmath>

using namespace corvanta;

class TestScaleProtocol : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parse_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<ScaleWeightUnit>("defaultUnit");
        QTest::addColumn<bool>("hasReading");
        QTest::addColumn<double>("weight");
        QTest::addColumn<ScaleWeightUnit>("unit");
        QTest::addColumn<bool>("stable");

        const auto kg = ScaleWeightUnit::kg;
        const auto g = ScaleWeightUnit::g;
        const auto lb = ScaleWeightUnit::lb;
        QTest::newRow("stable status word") << "ST,GS,+  1.250kg" << kg << true << 1.25 << kg << true;
        QTest::newRow("unstable status word") << "US,GS,+  1.250kg" << kg << true << 1.25 << kg << false;
        QTest::newRow("unit in capitals") << "ST,NT,  0.850 LB" << kg << true << 0.85 << lb << true;
        QTest::newRow("bare number takes configured unit") << "12.5" << g << true << 12.5 << g << false;
        // Only the last number in the line is the weight; the W1 before it changes nothing.
        QTest::newRow("earlier number ignored") << "W1 12.5 kg" << g << true << 12.5 << kg << false;
        // The kg follows 12.5, not the last number 3, so the default unit g applies.
        QTest::newRow("trailing number wins") << "12.5 kg 3" << g << true << 3.0 << g << false;
        // A comma is never taken as a thousands separator: the table expects 5, the digits after
        // the last separator, as in the "two points" row where 1.2.3 gives 3.
        QTest::newRow("no thousands separators") << "1,234.5 kg" << g << true << 5.0 << kg << false;
        QTest::newRow("decimal comma") << "12,75 g" << kg << true << 12.75 << g << false;
        QTest::newRow("negative weight") << "-0.40kg" << g << true << -0.4 << kg << false;
        // Spaces may stand between a sign and its digits, as the "plus and spaces" and "spaced
        // sign and comma" rows show, but a tab there leaves the line without any reading.
        QTest::newRow("tab after sign") << "+\t5.0 kg" << kg << false << 0.0 << kg << false;
        QTest::newRow("empty line") << "" << kg << false << 0.0 << kg << false;
        QTest::newRow("only spaces") << "     " << kg << false << 0.0 << kg << false;
        QTest::newRow("overload, no digits") << "OL" << kg << false << 0.0 << kg << false;
        QTest::newRow("two points") << "1.2.3" << lb << true << 3.0 << lb << false;
        QTest::newRow("spaced sign and comma") << "- 12,5" << kg << true << -12.5 << kg << false;
        QTest::newRow("plus and spaces") << "+  1.250" << g << true << 1.25 << g << false;
        // A unit word with a trailing s still sets the unit, in any letter case.
        QTest::newRow("kgs keeps kg") << "5 kgs" << g << true << 5.0 << kg << false;
        QTest::newRow("LBS keeps lb") << "5LBS" << kg << true << 5.0 << lb << false;
        QTest::newRow("marker after the number") << "2.0kg st" << kg << true << 2.0 << kg << true;
        QTest::newRow("STABLE counts") << "STABLE 2 g" << kg << true << 2.0 << g << true;
        QTest::newRow("surrounding white space") << "\t 7 kg \t" << g << true << 7.0 << kg << false;
        QTest::newRow("no-break space before unit") << QStringLiteral("5\u00A0kg") << g << true << 5.0 << kg << false;
        // U+212A only looks like a capital K, so the word here is no unit and the default lb
        // stays.
        QTest::newRow("Kelvin sign is no k") << QStringLiteral("5 \u212Ag") << lb << true << 5.0 << lb << false;
        QTest::newRow("replacement character in line") << QStringLiteral("ST\uFFFDGS 1.5 kg") << g << true << 1.5 << kg
                                                      << true;
        // Four hundred nines exceed the largest double, and such a line gives no reading.
        QTest::newRow("overflowing digits") << QString(400, QLatin1Char('9')) << kg << false << 0.0 << kg << false;
    }

    void parse() {
        QFETCH(QString, line);
        QFETCH(ScaleWeightUnit, defaultUnit);
        QFETCH(bool, hasReading);

        // The two stamps bracket the call, so the time check below holds whatever the clock reads.
        const auto before = QDateTime::currentDateTime();
        const auto reading = ScaleProtocolParser::shared().parse(line, defaultUnit);
        const auto after = QDateTime::currentDateTime();
        QCOMPARE(reading.has_value(), hasReading);
        // Only the first three columns are checked when no reading is expected, because the test
        // returns before fetching the rest.
        if (!reading) return;

        QFETCH(double, weight);
        QFETCH(ScaleWeightUnit, unit);
        QFETCH(bool, stable);
        QCOMPARE(reading->weight, weight);
        QCOMPARE(reading->unit, unit);
        QCOMPARE(reading->stable, stable);
        QVERIFY2(reading->measuredAt >= before && reading->measuredAt <= after, "stamped with the time of parsing");
    }

    void format_data() {
        QTest::addColumn<double>("weight");
        QTest::addColumn<ScaleWeightUnit>("unit");
        QTest::addColumn<int>("places");
        QTest::addColumn<QString>("expected");

        QTest::newRow("padded") << 1.25 << ScaleWeightUnit::kg << 3 << "1.250 kg";
        QTest::newRow("no point at 0 places") << 1.25 << ScaleWeightUnit::kg << 0 << "1 kg";
        // Ties round away from zero in both directions: 2.5 gives 3 and -2.5 gives -3.
        QTest::newRow("tie away from zero") << 2.5 << ScaleWeightUnit::kg << 0 << "3 kg";
        QTest::newRow("negative tie away from zero") << -2.5 << ScaleWeightUnit::kg << 0 << "-3 kg";
        QTest::newRow("exact quarter ties up") << 0.25 << ScaleWeightUnit::kg << 1 << "0.3 kg";
        QTest::newRow("exact eighth ties up") << 0.125 << ScaleWeightUnit::g << 2 << "0.13 g";
        // 1.005 has no exact double and the stored value lies just under it, so two places give
        // 1.00; 2.675 likewise gives 2.67, while 0.25 and 0.125 are exact and round up.
        QTest::newRow("1.005 is stored below") << 1.005 << ScaleWeightUnit::kg << 2 << "1.00 kg";
        QTest::newRow("2.675 is stored below") << 2.675 << ScaleWeightUnit::lb << 2 << "2.67 lb";
        // Rounding 9.9996 to three places carries into a new integer digit, giving 10.000.
        QTest::newRow("carry into new digit") << 9.9996 << ScaleWeightUnit::g << 3 << "10.000 g";
        QTest::newRow("zero") << 0.0 << ScaleWeightUnit::lb << 2 << "0.00 lb";
        QTest::newRow("negative") << -0.4 << ScaleWeightUnit::kg << 3 << "-0.400 kg";
        QTest::newRow("large") << 123456.5 << ScaleWeightUnit::g << 0 << "123457 g";
    }

    void format() {
        QFETCH(double, weight);
        QFETCH(ScaleWeightUnit, unit);
        QFETCH(int, places);
        QFETCH(QString, expected);
        const ScaleReading reading{.weight = weight, .unit = unit};
        QCOMPARE(reading.format(places), expected);
    }

    // Times are zero-padded on a 24-hour clock, so 9:05:03 gives "09:05:03" and 14:03:07 keeps the
    // hour 14.
    void measuredTimeIsTwentyFourHourClock() {
        const QDate day(2026, 3, 14);
        QCOMPARE((ScaleReading{.measuredAt = QDateTime(day, QTime(9, 5, 3))}.measuredTime()), "09:05:03");
        QCOMPARE((ScaleReading{.measuredAt = QDateTime(day, QTime(14, 3, 7))}.measuredTime()), "14:03:07");
    }
};

QTEST_GUILESS_MAIN(TestScaleProtocol)
#include "tst_scale_protocol.moc"
