#include "core/platform/installation_config.h"
#include "features/record/data/video_overlay_service.h"
#include "features/record/domain/evidence_band.h"
#include "features/record/domain/evidence_band_request.h"
#include "features/scale/domain/scale_state.h"
#include "features/settings/domain/app_settings.h"
#include "features/record/presentation/band_preview.h"
#include "features/record/presentation/evidence_preview_bar.h"
#include "support/media.h"

#include <QTemporaryDir>
#include <QTest>

using namespace corvanta;

namespace {

const QDateTime kStart = QDateTime::fromSecsSinceEpoch(1740838002);

const QString kIssueShop = QStringLiteral("Mae Manee Online Fashion Wholesale Shop"); // 39 characters
const QString kThaiShop = QStringLiteral("ร้านแม่มณีออนไลน์แฟชั่นขายส่งเสื้อผ้าผู้หญิงและเครื่องประดับ สาขาตลาดโบ๊เบ๊");
const QString kLongestTracking = QStringLiteral("SPXTH0123456789012345678901234567890ABCD"); // 40, the most allowed

EvidenceOverlayRequest requestFor(const QString& shop, const QString& station, const QString& tracking,
                                  const QString& order, const QString& weight) {
    EvidenceOverlayRequest r;
    r.trackingNumber = tracking;
    r.orderNumber = order;
    r.weightText = weight;
    r.shopName = shop;
    r.stationName = station;
    r.startedAt = kStart;
    r.showShopNameOverlay = r.showStationOverlay = true;
    return r;
}

// Bright pixels of one grey frame: the band's text (white) over a black picture and dark band.
struct Ink {
    int right = -1;
    int top = -1;
    int bottom = -1;
};

Ink inkIn(const QByteArray& grey, QSize frame, int fromX, int rowFrom, int rowTo) {
    Ink ink;
    for (int y = std::max(0, rowFrom); y < std::min(frame.height(), rowTo); ++y) {
        for (int x = fromX; x < frame.width(); ++x) {
            if (uchar(grey[qsizetype(y) * frame.width() + x]) < 128) continue;
            ink.right = std::max(ink.right, x);
            if (ink.top < 0) ink.top = y;
            ink.bottom = y;
        }
    }
    return ink;
}

} // namespace

class TestEvidenceBand : public QObject {
    Q_OBJECT
    QString m_fontFile = InstallationConfig::defaultOverlayFontFile();

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(BandFont(m_fontFile).isValid(), qPrintable("the band's font must load: " + m_fontFile));
    }

    // Resolutions × text lengths, drawn by ffmpeg with the exact filter the recorder runs: every
    // line ends where the layout measured it, inside the frame and inside the band, and the
    // tracking number, order, weight and clock are whole.
    void bandFitsTheFrame_data() {
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QString>("shop");
        QTest::addColumn<QString>("tracking");
        QTest::addColumn<QString>("weight");
        const QList<QSize> frames{{320, 240}, {640, 480}, {1280, 720}, {1920, 1080}};
        const struct {
            const char* name;
            QString shop;
            QString tracking;
            QString weight;
        } texts[] = {
            {"short", QStringLiteral("ร้านดี"), QStringLiteral("TH123456"), QStringLiteral("1.250 kg")},
            {"issue shop", kIssueShop, QStringLiteral("SPXTH0123456"), QStringLiteral("12.345 kg")},
            {"long thai shop", kThaiShop, QStringLiteral("SPXTH0123456789"), QStringLiteral("12.345 kg (SIMULATED)")},
            {"longest tracking", kThaiShop + kIssueShop, kLongestTracking, QStringLiteral("123.456 kg (SIMULATED)")},
        };
        for (const auto& frame : frames) {
            for (const auto& t : texts) {
                QTest::addRow("%dx%d %s", frame.width(), frame.height(), t.name) << frame << t.shop << t.tracking << t.weight;
            }
        }
    }
    void bandFitsTheFrame() {
        QFETCH(QSize, frame);
        QFETCH(QString, shop);
        QFETCH(QString, tracking);
        QFETCH(QString, weight);
        const BandFont font(m_fontFile);
        const auto request = requestFor(shop, QStringLiteral("โต๊ะแพ็ก 3 ชั้นสอง"), tracking,
                                        QStringLiteral("250301-ORD-99887766"), weight);
        const auto band = VideoOverlayService::layout(request, font, frame);
        QVERIFY(band.fits);

        // Essentials whole, names whole or a prefix with the ellipsis.
        const auto items = band.items();
        const auto wanted = VideoOverlayService::bandItems(request);
        QCOMPARE(items.size(), wanted.size());
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (!items[i].isName()) {
                QCOMPARE(items[i].text, wanted[i].text);
            } else if (items[i].text != wanted[i].text) {
                QVERIFY2(items[i].text.endsWith(font.ellipsis()), qPrintable(items[i].text));
                QVERIFY(wanted[i].text.startsWith(items[i].text.chopped(font.ellipsis().size())));
            }
        }
        QCOMPARE(band.namesShortened, items != wanted);

        // ffmpeg draws it on a black frame; nothing may be cut at the right or below the band.
        const QStringList filter = VideoOverlayService::filterArguments(request, band, m_fontFile, false);
        QStringList args{"-v", "error", "-f", "lavfi", "-i",
                         QStringLiteral("color=c=black:size=%1x%2:rate=1").arg(frame.width()).arg(frame.height()),
                         "-frames:v", "1"};
        args << filter << QStringList{"-f", "rawvideo", "-pix_fmt", "gray", "-"};
        const auto drawn = test::runTool("ffmpeg", args);
        QVERIFY2(drawn.exitCode == 0 && drawn.err.trimmed().isEmpty(), drawn.err.constData());
        QCOMPARE(drawn.out.size(), qsizetype(frame.width()) * frame.height());

        const Ink all = inkIn(drawn.out, frame, band.textX, 0, frame.height());
        QVERIFY2(all.right >= 0, "the band carries text");
        QVERIFY2(all.right < band.textRight, qPrintable(QStringLiteral("text reaches x %1 of %2").arg(all.right).arg(frame.width())));
        QVERIFY2(all.bottom < band.bandHeight - band.ruleHeight,
                 qPrintable(QStringLiteral("text reaches row %1 of a %2 px band").arg(all.bottom).arg(band.bandHeight)));
        // Each line ends where it was measured: what ffmpeg draws is what the layout made room for.
        const int step = font.ascent(band.fontSize) + font.descent(band.fontSize);
        for (const auto& line : band.lines) {
            const Ink ink = inkIn(drawn.out, frame, band.textX, line.baseline - font.ascent(band.fontSize),
                                  line.baseline - font.ascent(band.fontSize) + step);
            const int expected = band.textX + line.width;
            QVERIFY2(ink.right <= expected && ink.right >= expected - 4,
                     qPrintable(QStringLiteral("line drawn to x %1, measured to %2").arg(ink.right).arg(expected)));
        }
    }

    // What gives way, in order: the names, then the size down to its floor, then a second line.
    void whatGivesWay() {
        const BandFont font(m_fontFile);
        const auto plain = requestFor(QStringLiteral("ร้านดี"), QStringLiteral("โต๊ะ 1"), QStringLiteral("TH123456"),
                                      QStringLiteral("SO-1"), QStringLiteral("1.250 kg"));
        // The classic band where everything fits.
        auto classic = VideoOverlayService::layout(plain, font, {1280, 720});
        QVERIFY(!classic.gaveWay());
        QCOMPARE(classic.fontSize, 14);
        QCOMPARE(classic.bandHeight, 54);
        QCOMPARE(classic.lines.size(), 1);
        // A larger frame draws a proportionally larger band.
        QCOMPARE(VideoOverlayService::layout(plain, font, {1920, 1080}).fontSize, 21);

        // A very long name at 1280×720: the name is shortened, at full size on one line.
        auto longName = plain;
        longName.shopName = kThaiShop + kIssueShop;
        const auto shortened = VideoOverlayService::layout(longName, font, {1280, 720});
        QVERIFY(shortened.namesShortened);
        QVERIFY(!shortened.wrapped);
        QCOMPARE(shortened.fontSize, 14);
        QVERIFY(shortened.lines.first().items.first().text.endsWith(font.ellipsis()));

        // The issue's shop at 640×480: shortened names do not suffice, so the size goes down too,
        // still on one line, and never below the floor.
        auto issue = plain;
        issue.shopName = kIssueShop;
        issue.trackingNumber = QStringLiteral("SPXTH0123456");
        const auto smallFrame = VideoOverlayService::layout(issue, font, {640, 480});
        QVERIFY(smallFrame.namesShortened);
        QVERIFY(!smallFrame.wrapped);
        QVERIFY2(smallFrame.fontSize < 14 && smallFrame.fontSize >= 10, qPrintable(QString::number(smallFrame.fontSize)));
        const QString shop = smallFrame.lines.first().items.first().text;
        QVERIFY2(shop.startsWith(QStringLiteral("Mae Man")) && shop.endsWith(font.ellipsis()), qPrintable(shop));

        // Without names, a line a little too long for the base size: the size gives way, one step.
        auto essentials = plain;
        essentials.showShopNameOverlay = essentials.showStationOverlay = false;
        essentials.trackingNumber = QStringLiteral("SPXTH0123456789");
        QStringList texts;
        for (const auto& item : VideoOverlayService::bandItems(essentials)) texts << item.text;
        const QString line = texts.join(EvidenceBandLayout::separator);
        QVERIFY(font.width(line, 13) < font.width(line, 14));
        const int width = 50 + 10 + font.width(line, 13) + 2;
        const auto smaller = VideoOverlayService::layout(essentials, font, {width, 480});
        QCOMPARE(smaller.fontSize, 13);
        QVERIFY(smaller.fontReduced);
        QVERIFY(!smaller.wrapped);

        // Essentials alone too long for one line at the floor: a second line, names whole when
        // they fit there.
        auto longest = plain;
        longest.trackingNumber = kLongestTracking;
        longest.weightText = QStringLiteral("123.456 kg (SIMULATED)");
        const auto wrapped = VideoOverlayService::layout(longest, font, {640, 480});
        QVERIFY(wrapped.wrapped);
        // As large as two lines allow (which size that is depends on the font's letters), never
        // below the floor.
        QVERIFY(!wrapped.belowFloor);
        QVERIFY2(wrapped.fontSize >= 10, qPrintable(QString::number(wrapped.fontSize)));
        QVERIFY(!wrapped.namesShortened);
        // Both lines lie inside the band, above its rule.
        QVERIFY(wrapped.lines.last().baseline + font.descent(wrapped.fontSize) <= wrapped.bandHeight - wrapped.ruleHeight);
        QVERIFY(wrapped.gaveWay());
    }

    // The record page shows the clip's lines with the clip's shortened names, in its own words,
    // and draws a line smaller rather than cutting it; the settings page warns what gave way.
    void pagesShowTheWholeBand() {
        const BandFont font(m_fontFile);
        auto request = requestFor(kIssueShop, QStringLiteral("โต๊ะ 1"), kLongestTracking, QStringLiteral("SO-1"),
                                  QStringLiteral("1.250 kg"));
        const auto band = VideoOverlayService::layout(request, font, {640, 480});
        QVERIFY(band.wrapped || band.namesShortened);
        const QStringList pageItems{kIssueShop, "โต๊ะ 1", "TRACKING  " + kLongestTracking, "ORDER  SO-1",
                                    "WEIGHT  1.250 kg", "15/12/2026 08:05:09"};
        const auto lines = evidencePreviewLines(pageItems, band);
        QCOMPARE(lines.size(), band.lines.size());
        for (qsizetype i = 0; i < lines.size(); ++i) QCOMPARE(lines[i].size(), band.lines[i].items.size());
        QCOMPARE(lines.first().first(), band.lines.first().items.first().text); // the clip's shop name
        QStringList all;
        for (const auto& line : lines) all << line;
        QVERIFY(all.contains("TRACKING  " + kLongestTracking));

        // However narrow the bar, every item is drawn whole: smaller, then wrapped between items.
        for (const int width : {900, 560, 400}) {
            EvidencePreviewBar bar;
            bar.resize(width, 44);
            bar.setContent(lines, true);
            QFont drawn = bar.font();
            drawn.setPixelSize(bar.textPixelSize());
            QStringList shown;
            for (const auto& line : bar.lines()) {
                QVERIFY2(QFontMetrics(drawn).horizontalAdvance(line) <= EvidencePreviewBar::textWidthAt(width),
                         qPrintable(line));
                shown << line.split(EvidencePreviewBar::separator);
            }
            QStringList expected;
            for (const auto& line : lines) expected << line;
            QCOMPARE(shown, expected);
            QVERIFY(bar.heightForWidth(width) >= EvidencePreviewBar::barHeight);
        }

        auto fitting = request;
        fitting.shopName = QStringLiteral("ร้านดี");
        fitting.trackingNumber = QStringLiteral("TH123456");
        QCOMPARE(bandGaveWayText(VideoOverlayService::layout(fitting, font, {1920, 1080})), QString());
        const QString warning = bandGaveWayText(band);
        QVERIFY2(warning.contains(QStringLiteral("640×480")), qPrintable(warning));
        const QImage image = renderEvidenceBand(band, font, true);
        QCOMPARE(image.width(), 640);
        QVERIFY(image.height() > band.bandHeight);
    }

    // The weight item while recording, from the scale's state.
    void liveWeightText_data() {
        QTest::addColumn<bool>("hasReading");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("simulated");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no reading yet") << false << true << false << QStringLiteral("WEIGHT  -");
        QTest::newRow("no reading, no scale") << false << false << false << QStringLiteral("WEIGHT  -");
        QTest::newRow("live") << true << true << false << QStringLiteral("WEIGHT  2.500 kg");
        QTest::newRow("scale lost since") << true << false << false << QStringLiteral("WEIGHT  2.500 kg (STALE)");
        QTest::newRow("simulator") << true << true << true << QStringLiteral("WEIGHT  2.500 kg (SIMULATED)");
        QTest::newRow("simulator stopped") << true << false << true
                                           << QStringLiteral("WEIGHT  2.500 kg (SIMULATED) (STALE)");
    }
    void liveWeightText() {
        QFETCH(bool, hasReading);
        QFETCH(bool, connected);
        QFETCH(bool, simulated);
        QFETCH(QString, expected);
        ScaleState scale;
        scale.connected = connected;
        if (hasReading) scale.reading = ScaleReading{.weight = 2.5, .measuredAt = kStart, .simulated = simulated};
        QCOMPARE(bandLiveWeightItemText(AppSettings{}, scale), expected);
        // The room kept is at least as wide as any of these.
        const BandFont font(m_fontFile);
        AppSettings settings;
        settings.scaleSettings.enabled = true;
        if (simulated) settings.scaleSettings.connectionType = ScaleConnectionType::simulator;
        const QString reserve = bandWeightReserve(settings, scale.reading);
        QVERIFY2(font.width(reserve, 14) >= font.width(expected, 14), qPrintable(reserve + " / " + expected));
    }

    // While recording the weight is drawn from its file, in the room kept for the widest weight:
    // what follows it stays where the layout put it whatever the weight says, and the weight never
    // runs into it. Drawn by ffmpeg with the recorder's filter.
    void liveWeightKeepsItsRoom() {
        QTemporaryDir folder;
        const QSize frame(1280, 720);
        const BandFont font(m_fontFile);
        auto request = requestFor(QStringLiteral("ร้านดี"), QStringLiteral("โต๊ะ 1"), QStringLiteral("TH123456"),
                                  QStringLiteral("SO-1"), QStringLiteral("1.000 kg"));
        AppSettings withScale;
        withScale.scaleSettings.enabled = true;
        QVERIFY(bandWeightReserve(AppSettings{}, std::nullopt).isEmpty()); // no scale: a fixed weight
        request.weightReserve = bandWeightReserve(withScale, std::nullopt);
        request.liveWeightFile = folder.filePath(QStringLiteral("weight's file: 100%.txt"));
        const auto band = VideoOverlayService::layout(request, font, frame);
        QCOMPARE(band.lines.size(), 1);
        const auto& line = band.lines.first();
        qsizetype weight = -1;
        for (qsizetype i = 0; i < line.items.size(); ++i)
            if (line.items[i].kind == BandItemKind::weight) weight = i;
        QVERIFY(weight >= 0 && weight + 1 < line.items.size());
        const int roomEnd = band.textX + line.offsets[weight] + line.widths[weight];
        const int rowsFrom = line.baseline - font.ascent(band.fontSize);
        const int rowsTo = line.baseline + font.descent(band.fontSize);

        QByteArray after;
        for (const QString& text : {QStringLiteral("WEIGHT  -"), QStringLiteral("WEIGHT  1.000 kg"),
                                    QStringLiteral("WEIGHT  9999.999 kg (STALE)")}) {
            QFile file(*request.liveWeightFile);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(text.toUtf8());
            file.close();
            QStringList args{"-v", "error", "-f", "lavfi", "-i",
                             QStringLiteral("color=c=black:size=%1x%2:rate=1").arg(frame.width()).arg(frame.height()),
                             "-frames:v", "1"};
            args << VideoOverlayService::filterArguments(request, band, m_fontFile, false)
                 << QStringList{"-f", "rawvideo", "-pix_fmt", "gray", "-"};
            const auto drawn = test::runTool("ffmpeg", args);
            QVERIFY2(drawn.exitCode == 0 && drawn.err.trimmed().isEmpty(), drawn.err.constData());
            // The weight's own ink ends inside its room, where the layout measured the text.
            const Ink ink = inkIn(drawn.out, frame, band.textX + line.offsets[weight], rowsFrom, rowsTo);
            QByteArray weightOnly;
            for (int y = rowsFrom; y < rowsTo; ++y)
                weightOnly += drawn.out.mid(qsizetype(y) * frame.width() + band.textX + line.offsets[weight],
                                            line.widths[weight]);
            int right = -1;
            for (qsizetype i = 0; i < weightOnly.size(); ++i)
                if (quint8(weightOnly[i]) >= 128) right = std::max<int>(right, int(i % line.widths[weight]));
            const int measured = font.width(text, band.fontSize);
            QVERIFY2(right <= measured && right >= measured - 4,
                     qPrintable(QStringLiteral("%1: drawn to %2, measured %3").arg(text).arg(right).arg(measured)));
            QVERIFY(ink.right > roomEnd); // the clock follows
            // Everything right of the room is the same whatever the weight says.
            QByteArray rest;
            for (int y = rowsFrom; y < rowsTo; ++y)
                rest += drawn.out.mid(qsizetype(y) * frame.width() + roomEnd, frame.width() - roomEnd);
            if (after.isEmpty()) after = rest;
            QVERIFY2(rest == after, qPrintable(text + ": the items after the weight moved"));
        }
    }
};

QTEST_MAIN(TestEvidenceBand)
#include "tst_evidence_band.moc"
