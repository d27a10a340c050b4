#pragma once

#include <QString>
#include <QWidget>

namespace corvanta {

// Text wrapped over at most `maximumLines` lines (anywhere, so long paths wrap too), the last
// one cut with an ellipsis when the text does not fit. Colour and font come from the widget.
class ElidedLabel final : public QWidget {
    Q_OBJECT
public:
    explicit ElidedLabel(int maximumLines, QWidget* parent = nullptr);

    void setText(const QString& text);
    [[nodiscard]] const QString& text() const { return m_text; }
    // The lines as drawn at the current width (the last one elided when cut).
    [[nodiscard]] QStringList visibleLines() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] QStringList linesFor(int width) const;

    int m_maximumLines;
    QString m_text;
};

} // namespace corvanta
