/*
 * Draws text wrapped to the widget's width over at most a fixed number of lines, the last one
 * elided. linesFor does the layout with QTextLayout. Painting, heightForWidth and visibleLines all
 * go through it, so what is measured matches what is drawn.
 */
#include "ui/widgets/elided_label.h"

#include <QPainter>
#include <QTextLayout>

namespace corvanta {

ElidedLabel::ElidedLabel(int maximumLines, QWidget* parent)
    : QWidget(parent), m_maximumLines(std::max(1, maximumLines)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void ElidedLabel::setText(const QString& text) {
    // The same text triggers no relayout or repaint.
    if (text == m_text) return;
    m_text = text;
    // updateGeometry makes layouts query heightForWidth again for the new text.
    updateGeometry();
    update();
}

QStringList ElidedLabel::linesFor(int width) const {
    QStringList lines;
    if (m_text.isEmpty() || width <= 0) return lines;
    QTextLayout layout(m_text, font());
    QTextOption option;
    // Wrapping breaks at word boundaries first, and anywhere when one word is wider than the line.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (lines.size() < m_maximumLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        // With a maximum of 2, the first line is taken as laid out. At the second, everything from
        // its start is passed to elidedText, which adds an ellipsis only when that rest is wider
        // than width.
        if (lines.size() == m_maximumLines - 1) {
            // The last line allowed takes the rest of the text, cut to the width.
            lines << fontMetrics().elidedText(m_text.mid(line.textStart()), Qt::ElideRight, width);
            break;
        }
        // trimmed drops the space a wrap leaves at the line's end.
        lines << m_text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

QStringList ElidedLabel::visibleLines() const { return linesFor(contentsRect().width()); }

int ElidedLabel::heightForWidth(int width) const {
    // Even empty text gets one line's height, so the label keeps its row.
    const auto count = std::max<qsizetype>(1, linesFor(width).size());
    return static_cast<int>(count) * fontMetrics().lineSpacing();
}

QSize ElidedLabel::sizeHint() const {
    // The preferred width is the whole text on one line, capped at 480 and at least 40. Text 600
    // px wide gives 480 and the height wrapped at 480.
    const int width = std::min(fontMetrics().horizontalAdvance(m_text), 480);
    return {std::max(width, 40), heightForWidth(std::max(width, 40))};
}

QSize ElidedLabel::minimumSizeHint() const { return {40, fontMetrics().lineSpacing()}; }

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const auto area = contentsRect();
    const auto metrics = fontMetrics();
    // The first baseline sits one ascent below the top, and each following line is lineSpacing
    // lower.
    int baseline = area.top() + metrics.ascent();
    for (const auto& line : linesFor(area.width())) {
        painter.drawText(QPoint(area.left(), baseline), line);
        baseline += metrics.lineSpacing();
    }
}

} // namespace corvanta
