/*
 * Renders named icons from the bundled resources into pixmaps at the screen's device pixel ratio
 * and tints them one flat colour. iconPixmap draws the SVG, or the PNG in builds without Qt Svg,
 * then fills over it so only the icon's shape survives. themedIcon wraps that pixmap in a QIcon,
 * and paddedButtonIcon adds empty space to a glyph's right. Resource registration runs lazily
 * before the first lookup.
 */
#include "ui/theme/icons.h"

#include <QGuiApplication>
#include <QPainter>
#if CORVANTA_SVG_ICONS
#include <QSvgRenderer>
#endif

// Resources of a static library must be registered by hand; done once, on first use.
static void registerAssets() { Q_INIT_RESOURCE(assets); }

namespace corvanta {

void ensureAssetsRegistered() {
    // The function-local static's initialiser runs once, thread-safely by C++ rules, so
    // Q_INIT_RESOURCE is not repeated however many icons are requested.
    static const bool registered = [] {
        registerAssets();
        return true;
    }();
    (void)registered;
}

QPixmap iconPixmap(const QString& name, const QColor& color, int size) {
    // Without an application object the ratio is 1. At ratio 2 and size 24 the backing pixmap is
    // 48×48, while painting coordinates stay 24×24.
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    ensureAssetsRegistered();
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
#if CORVANTA_SVG_ICONS
    QSvgRenderer renderer(QStringLiteral(":/icons/%1.svg").arg(name));
    renderer.render(&painter, QRectF(0, 0, size, size));
#else
    // Builds without Qt Svg carry each icon drawn large; it only ever shrinks.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(0, 0, size, size), QImage(QStringLiteral(":/icons/%1.png").arg(name)));
#endif
    // SourceIn keeps each pixel's alpha and replaces its colour, so the fill tints only the drawn
    // shape and the background stays transparent.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(0, 0, size, size), color);
    return pixmap;
}

QIcon themedIcon(const QString& name, const QColor& color, int size) { return QIcon(iconPixmap(name, color, size)); }

QIcon paddedButtonIcon(const QPixmap& glyph, int gap) {
    const qreal ratio = glyph.devicePixelRatio();
    // Sizes are in device-independent pixels: a 40×40 glyph at ratio 2 with gap 8 gives a 28×20
    // logical canvas, with the glyph at the left.
    const QSize glyphSize = glyph.size() / ratio;
    QPixmap padded(QSize(glyphSize.width() + gap, glyphSize.height()) * ratio);
    padded.setDevicePixelRatio(ratio);
    padded.fill(Qt::transparent);
    QPainter painter(&padded);
    painter.drawPixmap(0, 0, glyph);
    return QIcon(padded);
}

} // namespace corvanta
