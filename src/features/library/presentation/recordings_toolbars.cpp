/*
 * Builds the two toolbars of the recordings list: a paging bar (page-size box, count, previous,
 * next and numbered page buttons) and a bulk bar (select-all, selection count, and cancel,
 * compress, upload and delete buttons). Both derive from SplitToolbar, which keeps a left and a
 * right row widget in a grid and places them side by side or stacked. The toolbars only report
 * user choices through signals; the owner sends state back through setPaging and setShown, which
 * only redraw. Each constructor fills its rows and then calls arrange(), since the grid stays
 * empty until then.
 */
#include "features/library/presentation/recordings_toolbars.h"

#include "features/library/domain/recording_filter.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/icons.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace corvanta {

namespace {

// Each size is also stored as its item's data, so setPaging finds the current size with findData;
// a size not listed here leaves the box as it is.
constexpr int kPageSizes[] = {50, 100, 200};

QToolButton* iconButton(const QString& icon, const QColor& color, const QString& tip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    AppTheme::setVariant(button, "icon");
    button->setIcon(themedIcon(icon, color, 20));
    button->setIconSize(QSize(20, 20));
    button->setToolTip(tip);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// An empty icon name gives a text-only button; otherwise the 18-pixel pixmap is padded and shown
// in a 24 by 18 icon area.
QPushButton* actionButton(const QString& text, const QString& icon, const QColor& color, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    AppTheme::setVariant(button, "tonal");
    if (!icon.isEmpty()) {
        button->setIcon(paddedButtonIcon(iconPixmap(icon, color, 18), 6));
        button->setIconSize(QSize(24, 18));
    }
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// The row becomes the widget's layout, and leftRow and rightRow get it back by casting layout(),
// so this must stay a QHBoxLayout.
QHBoxLayout* rowIn(QWidget* widget) {
    auto* row = new QHBoxLayout(widget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    return row;
}

} // namespace

// Only creates the rows; the subclass constructor fills them and then calls arrange() to place
// them.
SplitToolbar::SplitToolbar(QWidget* parent) : QWidget(parent) {
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(8);
    m_left = new QWidget(this);
    rowIn(m_left);
    m_right = new QWidget(this);
    rowIn(m_right);
}

QHBoxLayout* SplitToolbar::leftRow() const { return static_cast<QHBoxLayout*>(m_left->layout()); }

QHBoxLayout* SplitToolbar::rightRow() const { return static_cast<QHBoxLayout*>(m_right->layout()); }

// Skips the re-layout when the width class has not changed.
void SplitToolbar::setNarrow(bool narrow) {
    if (narrow == m_narrow) return;
    m_narrow = narrow;
    arrange();
}

// Taking both rows out first lets arrange() run again without adding a widget twice. Wide: right
// row at (0,1), pushed right. Narrow: it drops to (1,0), under the left row.
void SplitToolbar::arrange() {
    m_grid->removeWidget(m_left);
    m_grid->removeWidget(m_right);
    m_grid->addWidget(m_left, 0, 0, Qt::AlignLeft);
    if (m_narrow)
        m_grid->addWidget(m_right, 1, 0, Qt::AlignLeft);
    else
        m_grid->addWidget(m_right, 0, 1, Qt::AlignRight);
}

PaginationToolbar::PaginationToolbar(QWidget* parent) : SplitToolbar(parent) {
    const auto colors = AppTheme::of(parent).colors();
    auto* left = leftRow();
    left->addWidget(new QLabel(QStringLiteral("แสดง"), m_left));
    m_pageSize = new QComboBox(m_left);
    for (const int size : kPageSizes) m_pageSize->addItem(QString::number(size), size);
    // activated fires only on a user's choice, not on the setCurrentIndex in setPaging, so syncing
    // the box never echoes back as pageSizeChosen.
    connect(m_pageSize, &QComboBox::activated, this,
            [this](int index) { Q_EMIT pageSizeChosen(m_pageSize->itemData(index).toInt()); });
    left->addWidget(m_pageSize);
    m_count = new QLabel(m_left);
    AppTheme::setRole(m_count, "muted");
    left->addWidget(m_count);

    auto* right = rightRow();
    right->setSpacing(4);
    m_previous = iconButton(QStringLiteral("chevron_left"), colors.onSurface, QStringLiteral("หน้าก่อนหน้า"), m_right);
    m_next = iconButton(QStringLiteral("chevron_right"), colors.onSurface, QStringLiteral("หน้าถัดไป"), m_right);
    // Steps from the page last passed to setPaging; the enabled states set there keep these inside
    // 1..pageCount.
    connect(m_previous, &QToolButton::clicked, this, [this] { Q_EMIT pageChosen(m_shownPage - 1); });
    connect(m_next, &QToolButton::clicked, this, [this] { Q_EMIT pageChosen(m_shownPage + 1); });
    // Holds the numbered buttons between previous and next; setPaging empties and rebuilds it.
    m_pages = new QHBoxLayout;
    m_pages->setSpacing(4);
    right->addWidget(m_previous);
    right->addLayout(m_pages);
    right->addWidget(m_next);
    arrange();
}

void PaginationToolbar::setPaging(int pageSize, int filteredCount, int shownPage, int pageCount) {
    const int index = m_pageSize->findData(pageSize);
    if (index >= 0 && index != m_pageSize->currentIndex()) m_pageSize->setCurrentIndex(index);
    m_count->setText(QStringLiteral("รายการ  •  ทั้งหมด %1 รายการ").arg(filteredCount));
    // With shownPage 1 and pageCount 1, both arrows are disabled; with pageCount 0, next is
    // disabled too.
    m_previous->setEnabled(shownPage >= 2);
    m_next->setEnabled(shownPage < pageCount);
    auto numbers = RecordingPaging::visiblePageNumbers(pageCount, shownPage);
    // The count text and arrow states above are always refreshed; the page buttons are rebuilt
    // only when the numbers, the shown page or the count changed.
    if (numbers == m_shownNumbers && shownPage == m_shownPage && pageCount == m_pageCount) return;
    m_shownNumbers = std::move(numbers);
    m_shownPage = shownPage;
    m_pageCount = pageCount;
    for (auto* widget : m_pageWidgets) {
        m_pages->removeWidget(widget);
        // Hidden at once, so an old button does not stay on screen until the deferred delete runs.
        widget->hide();
        widget->deleteLater(); // may be the clicked sender
    }
    m_pageWidgets.clear();
    for (std::size_t i = 0; i < m_shownNumbers.size(); ++i) {
        const int page = m_shownNumbers[i];
        // Each jump of more than one between neighbours gets a gap label: numbers 1, 4, 5, 6, 10
        // show as 1 … 4 5 6 … 10.
        if (i > 0 && page - m_shownNumbers[i - 1] > 1) {
            auto* gap = new QLabel(QStringLiteral("…"), m_right);
            AppTheme::setRole(gap, "muted");
            m_pages->addWidget(gap);
            m_pageWidgets.push_back(gap);
        }
        auto* button = new QPushButton(QString::number(page), m_right);
        // pageButton looks buttons up by this property, not by their text.
        button->setProperty("page", page);
        button->setMinimumWidth(40);
        button->setStyleSheet(QStringLiteral("QPushButton { min-height: 36px; padding: 0 10px; border-radius: 18px; }"));
        if (page == shownPage) {
            // Filled and inert: the page already shown.
            AppTheme::setVariant(button, "filled");
            button->setAttribute(Qt::WA_TransparentForMouseEvents);
            button->setFocusPolicy(Qt::NoFocus);
        } else {
            AppTheme::setVariant(button, "outlined");
            button->setCursor(Qt::PointingHandCursor);
            connect(button, &QPushButton::clicked, this, [this, page] { Q_EMIT pageChosen(page); });
        }
        m_pages->addWidget(button);
        m_pageWidgets.push_back(button);
    }
}

QString PaginationToolbar::countText() const { return m_count->text(); }

// Gap labels are skipped; null when the page has no button in the current row.
QPushButton* PaginationToolbar::pageButton(int page) const {
    for (auto* widget : m_pageWidgets) {
        auto* button = qobject_cast<QPushButton*>(widget);
        if (button && button->property("page").toInt() == page) return button;
    }
    return nullptr;
}

// The row as displayed, gap marks included, in order.
QStringList PaginationToolbar::pageLabels() const {
    QStringList labels;
    for (auto* widget : m_pageWidgets) {
        if (auto* button = qobject_cast<QPushButton*>(widget))
            labels << button->text();
        else if (auto* label = qobject_cast<QLabel*>(widget))
            labels << label->text();
    }
    return labels;
}

BulkToolbar::BulkToolbar(QWidget* parent) : SplitToolbar(parent) {
    const auto colors = AppTheme::of(parent).colors();
    auto* left = leftRow();
    left->setSpacing(16);
    m_selectAll = new QCheckBox(QStringLiteral("เลือกทั้งหมด"), m_left);
    // A check box's text does not follow the theme's label colour on its own.
    m_selectAll->setStyleSheet(QStringLiteral("QCheckBox { color: %1; }").arg(colors.onSurface.name()));
    // Wired to clicked rather than toggled, so the setChecked in setShown never emits
    // selectAllToggled.
    connect(m_selectAll, &QCheckBox::clicked, this, &BulkToolbar::selectAllToggled);
    m_selected = new QLabel(m_left);
    AppTheme::setRole(m_selected, "muted");
    left->addWidget(m_selectAll);
    left->addWidget(m_selected);

    auto* right = rightRow();
    m_cancel = actionButton(QStringLiteral("ยกเลิกการบีบอัด"), QStringLiteral("stop"), colors.onPrimaryContainer, m_right);
    m_compress = actionButton(QStringLiteral("บีบอัดไฟล์ที่เลือก"), QStringLiteral("compress"),
                              colors.onPrimaryContainer, m_right);
    m_upload = actionButton(QStringLiteral("อัปโหลดไฟล์ที่เลือก"), QStringLiteral("cloud_upload"),
                            colors.onPrimaryContainer, m_right);
    // Delete is an icon-only button in the error colour, unlike the three tonal text buttons
    // beside it.
    m_delete = iconButton(QStringLiteral("delete"), colors.error, QStringLiteral("ลบไฟล์ที่เลือก"), m_right);
    connect(m_cancel, &QPushButton::clicked, this, &BulkToolbar::cancelCompressionRequested);
    connect(m_compress, &QPushButton::clicked, this, &BulkToolbar::compressRequested);
    connect(m_upload, &QPushButton::clicked, this, &BulkToolbar::uploadRequested);
    connect(m_delete, &QToolButton::clicked, this, &BulkToolbar::deleteRequested);
    right->addWidget(m_cancel);
    right->addWidget(m_compress);
    right->addWidget(m_upload);
    right->addWidget(m_delete);
    arrange();
}

void BulkToolbar::setShown(const Shown& shown) {
    // An empty page never shows select-all as checked, even if the owner reports it as all
    // selected.
    m_selectAll->setChecked(!shown.pageEmpty && shown.pageAllSelected);
    m_selected->setText(QStringLiteral("เลือก %1 รายการ").arg(shown.selectedCount));
    // Visibility follows the owner's flags, but compress, upload and delete also need a selection:
    // with selectedCount 0 they stay visible and disabled. Cancel does not depend on the
    // selection.
    const bool any = shown.selectedCount > 0;
    m_cancel->setVisible(shown.cancelCompression);
    m_compress->setVisible(shown.compress);
    m_compress->setEnabled(any);
    m_upload->setVisible(shown.queueUpload);
    m_upload->setEnabled(any);
    m_delete->setVisible(shown.remove);
    m_delete->setEnabled(any);
}

QString BulkToolbar::selectedText() const { return m_selected->text(); }

} // namespace corvanta
