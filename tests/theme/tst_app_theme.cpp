#include "ui/theme/app_theme.h"
#include "app/startup/startup_window.h"
#include "core/errors/app_error.h"
#include "core/platform/preferences_store.h"
#include "support/temp_profile.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRawFont>
#include <QTest>
#include <QTextLayout>
#include <QVBoxLayout>

using namespace corvanta;

namespace {

// WCAG contrast ratio of two opaque colours.
double contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a) + 0.05;
    const double lb = luminance(b) + 0.05;
    return la > lb ? la / lb : lb / la;
}

QStringList familiesDrawing(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList families;
    for (const auto& run : layout.glyphRuns()) families << run.rawFont().familyName();
    families.removeDuplicates();
    return families;
}

QColor pixelAt(const QImage& image, QPoint point) { return image.pixelColor(point * image.devicePixelRatio()); }

void saveScreenshot(const QImage& image, const QString& name) {
    const auto folder = qEnvironmentVariable("CORVANTA_SCREENSHOT_DIR");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    QVERIFY(image.save(QDir(folder).filePath(name)));
}

} // namespace

class TestAppTheme : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // As the program does at start.
    void initTestCase() { QApplication::setFont(AppTheme::font()); }

    void thaiIsDrawnWithTheChosenFamily() {
        const auto thai = AppTheme::thaiFamily();
        QVERIFY2(!thai.isEmpty(), "no installed family with Thai glyphs was found");
        QVERIFY(QFontDatabase::writingSystems(thai).contains(QFontDatabase::Thai));
        const auto font = AppTheme::font();
        QCOMPARE(font.families(), (QStringList{AppTheme::latinFamily(), thai}));
        // Marks above and below the line come from the same family as the letters they sit on.
        QCOMPARE(familiesDrawing(QStringLiteral("เข้าสู่ระบบเพื่อใช้งานสถานีบันทึกวิดีโอ"), font), QStringList{thai});
        QCOMPARE(familiesDrawing(QStringLiteral("Corvanta"), font), QStringList{AppTheme::latinFamily()});
    }

    void textRolesAreReadable_data() {
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QColor>("background");
        for (const auto& theme : {AppTheme::light(), AppTheme::dark()}) {
            const auto& c = theme.colors();
            const auto tag = theme.brightness() == ThemeBrightness::light ? "light" : "dark";
            QTest::addRow("%s text on page", tag) << c.onSurface << c.background;
            QTest::addRow("%s text on tinted page", tag) << c.onSurface << c.tintedBackground;
            QTest::addRow("%s text in a field", tag) << c.onSurface << c.inputFill;
            QTest::addRow("%s muted text on card", tag) << c.mutedText << c.card;
            QTest::addRow("%s error on card", tag) << c.error << c.card;
            QTest::addRow("%s on-primary on primary", tag) << c.onPrimary << c.primary;
            QTest::addRow("%s on-primary-container", tag) << c.onPrimaryContainer << c.primaryContainer;
        }
    }

    void textRolesAreReadable() {
        QFETCH(QColor, text);
        QFETCH(QColor, background);
        const double ratio = contrast(text, background);
        QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("contrast %1 of %2 on %3")
                                             .arg(ratio, 0, 'f', 2)
                                             .arg(text.name(), background.name())));
    }

    void styleSheetPaintsTheProductSurfaces_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void styleSheetPaintsTheProductSurfaces() {
        QFETCH(bool, dark);
        const auto theme = dark ? AppTheme::dark() : AppTheme::light();
        const auto& c = theme.colors();
        QWidget host;
        theme.applyTo(&host);
        AppTheme::setRole(&host, "page");
        auto* layout = new QVBoxLayout(&host);
        layout->setContentsMargins(40, 40, 40, 40);
        layout->setSpacing(24);
        auto* card = new QFrame(&host);
        AppTheme::setRole(card, "card");
        card->setFixedSize(200, 120);
        layout->addWidget(card);
        auto* field = new QLineEdit(&host);
        auto* focused = new QLineEdit(&host);
        layout->addWidget(field);
        layout->addWidget(focused);
        auto* filled = new QPushButton(QStringLiteral("บันทึก"), &host);
        AppTheme::setVariant(filled, "filled");
        layout->addWidget(filled);
        auto* chip = new QPushButton(QString(), &host);
        AppTheme::setRole(chip, "chip");
        chip->setFixedSize(80, 32);
        layout->addWidget(chip);
        host.resize(400, 420);
        host.show();
        QApplication::setActiveWindow(&host);
        QVERIFY(QTest::qWaitForWindowActive(&host));
        focused->setFocus();
        QTRY_VERIFY(focused->hasFocus());
        const auto image = host.grab().toImage();

        QCOMPARE(pixelAt(image, {4, 4}), c.background);
        QCOMPARE(pixelAt(image, card->geometry().center()), c.card);
        const auto fieldBox = field->geometry();
        QCOMPARE(pixelAt(image, fieldBox.center()), c.inputFill);
        QCOMPARE(pixelAt(image, {fieldBox.left(), fieldBox.center().y()}), c.inputBorder);
        const auto focusedBox = focused->geometry();
        QCOMPARE(pixelAt(image, {focusedBox.left() + 1, focusedBox.center().y()}), c.primary);
        QCOMPARE(pixelAt(image, filled->geometry().topLeft() + QPoint(filled->width() / 2, 3)), c.primary);
        // Chips are pills of the theme's own colour: no light button on the dark page.
        QCOMPARE(pixelAt(image, chip->geometry().center()), c.chip);
        saveScreenshot(image, QStringLiteral("theme-%1.png").arg(QLatin1String(QTest::currentDataTag())));
    }

    void widgetsFindTheThemeOfTheirAncestor() {
        QWidget outer;
        auto* inner = new QWidget(&outer);
        auto* leaf = new QLabel(inner);
        QCOMPARE(AppTheme::of(leaf).brightness(), ThemeBrightness::light);
        AppTheme::dark().applyTo(&outer);
        QCOMPARE(AppTheme::of(leaf).brightness(), ThemeBrightness::dark);
        AppTheme::light().applyTo(inner);
        QCOMPARE(AppTheme::of(leaf).brightness(), ThemeBrightness::light);
    }

    void startUpViewIsDark() {
        test::TempProfile profile;
        CompositionRoot::Options options;
        options.folders = profile.folders();
        options.openPreferences = [](const AppFolders&) -> QCoro::Task<std::shared_ptr<PreferencesStore>> {
            throw FileSystemError(QStringLiteral("อ่านไฟล์การตั้งค่าไม่ได้"));
            co_return std::shared_ptr<PreferencesStore>();
        };
        StartupWindow view(options);
        view.show();
        QTRY_COMPARE(view.face(), StartupWindow::Face::failed);
        QTest::qWait(20);
        const auto image = view.grab().toImage();
        const auto theme = AppTheme::dark();
        const auto& c = theme.colors();
        QCOMPARE(pixelAt(image, {4, 4}), c.background);
        auto* retry = view.retryButton();
        QCOMPARE(pixelAt(image, retry->mapTo(&view, QPoint(retry->width() / 2, 3))), c.primary);
        saveScreenshot(image, QStringLiteral("startup-failed.png"));
    }
};

QTEST_MAIN(TestAppTheme)
#include "tst_app_theme.moc"
