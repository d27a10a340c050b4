/*
 * Tests how the overlay service builds ffmpeg drawtext input. Covered: escaping of special
 * characters, the exact argument lists for a clock-only band, a blank shop name, ordered items and
 * a logo graph, and lookup of the installed logo. A last test burns hostile text through a real
 * ffmpeg run and compares pixels against an empty band. burnBand assembles the same filter
 * arguments the recorder uses, and differingPixels counts strongly changed bytes.
 */
#include "core/errors/app_error.h"
#include "core/platform/installation_config.h"
#include "features/record/data/video_overlay_service.h"
#include "support/media.h"
#include "support/run_task.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace corvanta;

namespace {

// A fixed start makes the clock's localtime argument predictable; the expected filter string below
// embeds these seconds.
const QDateTime kStart = QDateTime::fromSecsSinceEpoch(1740838002); // fixed clock start

EvidenceOverlayRequest request() {
    EvidenceOverlayRequest r;
    r.trackingNumber = QStringLiteral("TH123456");
    r.startedAt = kStart;
    return r;
}

VideoOverlayService service() {
    // Uses the installation's default font and the source directory named by CORVANTA_SOURCE_DIR.
    return VideoOverlayService({InstallationConfig::defaultOverlayFontFile(), qEnvironmentVariable("CORVANTA_SOURCE_DIR")});
}

// The band burned into a copy of `input` by ffmpeg, as the live recorder's filters draw it.
test::ToolResult burnBand(const QString& input, const EvidenceOverlayRequest& r, const QString& font) {
    QStringList args{"-hide_banner", "-loglevel", "error", "-i", input};
    // The false argument builds the filters without a logo input.
    args << VideoOverlayService::filterArguments(r, VideoOverlayService::layout(r, BandFont(font), {}), font, false);
    // The output sits beside the input as "<input>.overlay.mp4", which the hostile-text test reads
    // back.
    args << QStringList{"-c:v", "libx264", "-preset", "veryfast", "-crf", "20", "-y", input + ".overlay.mp4"};
    return test::runTool("ffmpeg", args);
}

// Returns -1 when sizes differ or the data is empty. Otherwise it counts bytes that differ by more
// than 40, so 100 against 150 counts but 100 against 130 does not.
int differingPixels(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size() || a.isEmpty()) return -1;
    int n = 0;
    for (qsizetype i = 0; i < a.size(); ++i) n += std::abs(int(uchar(a[i])) - int(uchar(b[i]))) > 40 ? 1 : 0;
    return n;
}

} // namespace

class TestVideoOverlayService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void escaping_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("plain") << "TH123" << "TH123";
        QTest::newRow("colon") << "A:B" << "A\\:B";
        // Percent gains two backslashes, and a single backslash becomes four.
        QTest::newRow("per-cent") << "50%" << "50\\\\%";
        // A quote is written as \'\'' inside the quoted text.
        QTest::newRow("quote") << "it's" << "it\\'\\''s";
        QTest::newRow("backslash") << "a\\b" << "a\\\\\\\\b";
        // Thai characters pass through unchanged; only the colon is escaped.
        QTest::newRow("thai") << "ร้าน:ดี" << "ร้าน\\:ดี";
    }
    void escaping() {
        QFETCH(QString, text);
        QFETCH(QString, escaped);
        QCOMPARE(VideoOverlayService::escapeDrawText(text), escaped);
    }

    void argumentLists() {
        const QString font = QStringLiteral("/fonts/Loma.ttf");
        // Only the clock with the bar off: one drawtext, black, no boxes.
        auto clock = request();
        clock.showTrackingOverlay = clock.showOrderOverlay = clock.showWeightOverlay = false;
        clock.showEvidenceBarOverlay = false;
        // Each line is placed by its baseline (ffmpeg's y is the top of the tallest glyph drawn).
        const BandFont bandFont(font);
        const auto clockBand = VideoOverlayService::layout(clock, bandFont, {});
        // Lines are placed by baseline, so each expected y is the layout's baseline minus ascent.
        const int baseline = clockBand.lines.first().baseline;
        QCOMPARE(VideoOverlayService::filterArguments(clock, clockBand, font, false),
                 (QStringList{"-vf", QStringLiteral("drawtext=fontfile='/fonts/Loma.ttf':text='%{pts\\:localtime\\:1740838002}'"
                                                    ":x=50:y=%1-ascent:fontsize=14:fontcolor=black")
                                         .arg(baseline)}));

        // A blank shop name alone still runs, with an empty text on the band.
        auto blank = request();
        blank.showTrackingOverlay = blank.showOrderOverlay = blank.showWeightOverlay = blank.showDateTimeOverlay = false;
        blank.showShopNameOverlay = true;
        blank.shopName = QStringLiteral("   ");
        // A whitespace-only shop name still counts as a text item, so the filter chain is built.
        QVERIFY(VideoOverlayService::hasTextItems(blank));
        // With the bar on: a 54 px dark band, a 2 px line at y=52, then white text.
        QCOMPARE(VideoOverlayService::filterChain(blank, VideoOverlayService::layout(blank, bandFont, {}), font),
                 (QStringList{"drawbox=x=0:y=0:w=iw:h=54:color=0x071725@0.55:t=fill",
                              "drawbox=x=0:y=52:w=iw:h=2:color=0x55DFA0@0.65:t=fill",
                              QStringLiteral("drawtext=fontfile='/fonts/Loma.ttf':text='':x=50:y=%1-ascent:fontsize=14:"
                                             "fontcolor=white")
                                  .arg(baseline)}));

        // Missing order and weight show "-"; items in order with their separators.
        auto items = request();
        items.showShopNameOverlay = items.showStationOverlay = true;
        items.shopName = QStringLiteral(" ร้านดี ");
        items.stationName = QStringLiteral("Desk 1");
        items.trackingNumber = QStringLiteral("TH:1%");
        items.showDateTimeOverlay = false;
        // The shop name is trimmed, the tracking number escaped, and missing order and weight
        // become "-".
        QCOMPARE(VideoOverlayService::overlayText(items),
                 QStringLiteral("ร้านดี  |  Desk 1  |  TRACKING  TH\\:1\\\\%  |  ORDER  -  |  WEIGHT  -"));
        items.orderNumber = QStringLiteral("SO-9");
        items.weightText = QStringLiteral("1.250 kg");
        QVERIFY(VideoOverlayService::overlayText(items).endsWith("ORDER  SO-9  |  WEIGHT  1.250 kg"));
        // A returned parcel is marked beside its tracking number, the item that is never cut.
        auto returned = items;
        returned.returnedProduct = true;
        QVERIFY(VideoOverlayService::overlayText(returned).contains("TRACKING  TH\\:1\\\\% (RETURN)  |  ORDER"));

        // With a logo (input 1): the filter graph lays it over the band, then the recorder's tail.
        const auto withLogo = VideoOverlayService::filterArguments(items, VideoOverlayService::layout(items, bandFont, {}),
                                                                   font, true, QStringLiteral("format=yuv420p"));
        // With a logo the output is -filter_complex, the graph, -map and [v]. The logo is scaled
        // to 28x28, laid at 10,13, and the recorder's tail ends the graph.
        QCOMPARE(withLogo.size(), 4);
        QCOMPARE(withLogo[0], QStringLiteral("-filter_complex"));
        QVERIFY(withLogo[1].startsWith("[0:v]drawbox="));
        QVERIFY(withLogo[1].endsWith("fontcolor=white[bar];[1:v]scale=28:28[logo];[bar][logo]overlay=10:13:"
                                     "eof_action=repeat,format=yuv420p[v]"));
        QCOMPARE(withLogo.mid(2), (QStringList{"-map", "[v]"}));
    }

    void theInstalledLogoIsFound() { QVERIFY(test::runTask(service().resolveLogoPath()).has_value()); }

    // Free text with every character the filter parsers treat specially must burn literally:
    // ffmpeg exits 0, reports nothing, and the band carries text.
    void hostileTextRendersLiterally() {
        QTemporaryDir dir;
        const auto source = dir.filePath("grey.mp4");
        // A 1 s grey 480x120 clip at 10 fps is the base each band is burned into.
        QVERIFY(test::makeClip(source, 1.0, QStringLiteral("color=c=gray:size=480x120:rate=10"), false));
        auto base = request();
        base.showTrackingOverlay = base.showOrderOverlay = base.showWeightOverlay = base.showDateTimeOverlay = false;
        base.showShopNameOverlay = true;
        base.showEvidenceBarOverlay = false;
        const auto font = InstallationConfig::defaultOverlayFontFile();

        auto burn = [&](const QString& shopName, const QString& out) {
            QFile::copy(source, out);
            auto r = base;
            r.shopName = shopName;
            return burnBand(out, r, font);
        };
        // An empty shop name gives the baseline band with no ink.
        const auto empty = burn(QString(), dir.filePath("empty.mp4"));
        QCOMPARE(empty.exitCode, 0);
        const auto hostile = burn(QStringLiteral("' : % \\ , ; [ ] = %{ ร้านค้า"), dir.filePath("hostile.mp4"));
        QVERIFY2(hostile.exitCode == 0, hostile.err.constData());
        QVERIFY2(hostile.err.trimmed().isEmpty(), hostile.err.constData());
        // More than 200 changed pixels in the band region show the hostile text was actually
        // drawn.
        const int changed = differingPixels(test::greyBand(dir.filePath("empty.mp4.overlay.mp4"), 54),
                                            test::greyBand(dir.filePath("hostile.mp4.overlay.mp4"), 54));
        QVERIFY2(changed > 200, qPrintable(QString::number(changed)));
    }
};

QTEST_MAIN(TestVideoOverlayService)
#include "tst_video_overlay_service.moc"
