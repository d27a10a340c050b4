/*
 * Shows one page of uploaded recordings as UploadedCard rows under a search field, with a footer
 * for paging and a button that deletes the ticked clips. setList replaces the stored list, search
 * text, selection, page and permissions, then render rebuilds every card from scratch. The page's
 * entries and counts come from uploadedPageOf. Cards never change the stored state themselves:
 * ticks, page moves and deletes only emit signals, and what is shown changes only when setList is
 * called again.
 */
#include "features/sync/presentation/uploaded_list.h"

#include "features/sync/presentation/card_column.h"
#include "features/sync/presentation/sync_lists.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/icons.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvanta {

namespace {

// Builds a 22-pixel themed tool button with the "icon" variant, owned by the given parent.
QToolButton* iconButton(const QString& icon, const QString& tip, const QColor& color, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setIcon(themedIcon(icon, color, 22));
    button->setIconSize(QSize(22, 22));
    button->setToolTip(tip);
    button->setCursor(Qt::PointingHandCursor);
    AppTheme::setVariant(button, "icon");
    return button;
}

} // namespace

UploadedCard::UploadedCard(const Recording& recording, bool selected, bool mayShare, bool mayDelete, QWidget* parent)
    : QFrame(parent), m_recording(recording) {
    const auto colors = AppTheme::of(parent).colors();
    AppTheme::setRole(this, "card");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(12);
    m_tick = new QCheckBox(this);
    m_tick->setChecked(selected);
    // The card keeps no selection of its own; each toggle only reports the recording's uuid and
    // the new state upward.
    connect(m_tick, &QCheckBox::toggled, this,
            [this](bool on) { Q_EMIT selectionToggled(m_recording.uuid, on); });
    layout->addWidget(m_tick);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new QLabel(recording.trackingNumber, this);
    m_title->setTextFormat(Qt::PlainText); // a scanned code is never markup
    AppTheme::setRole(m_title, "strong");
    // Shows the upload time, or the finish time when there is none. An order number is appended
    // after a bullet only when it is present and non-empty.
    const QDateTime when = recording.uploadedAt.value_or(recording.finishedAt);
    QString subtitle = when.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    if (recording.orderNumber && !recording.orderNumber->isEmpty()) subtitle += QStringLiteral("  •  ") + *recording.orderNumber;
    m_subtitle = new QLabel(subtitle, this);
    m_subtitle->setTextFormat(Qt::PlainText);
    AppTheme::setRole(m_subtitle, "muted");
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    layout->addLayout(texts, 1);

    // The link is looked up once, and the lambdas below capture its text at construction, or an
    // empty string when there is none.
    const auto link = linkOf(recording);
    if (mayShare) {
        m_open = iconButton(QStringLiteral("open_in_new"), QStringLiteral("เปิดวิดีโอ"), colors.primary, this);
        m_share = iconButton(QStringLiteral("share"), QStringLiteral("แชร์ลิงก์"), colors.primary, this);
        m_copy = iconButton(QStringLiteral("content_copy"), QStringLiteral("คัดลอกลิงก์"), colors.primary, this);
        for (auto* button : {m_open, m_share, m_copy}) {
            // The buttons exist whenever sharing is allowed but stay disabled when the recording
            // has no link, so the empty captured text is never sent.
            button->setEnabled(link.has_value());
            layout->addWidget(button);
        }
        const QString text = link.value_or(QString());
        connect(m_open, &QToolButton::clicked, this, [this, text] { Q_EMIT openRequested(text); });
        connect(m_share, &QToolButton::clicked, this,
                [this, text] { Q_EMIT shareRequested(text, m_recording.trackingNumber); });
        connect(m_copy, &QToolButton::clicked, this, [this, text] { Q_EMIT copyRequested(text); });
    }
    if (mayDelete) {
        m_delete = iconButton(QStringLiteral("delete"), QStringLiteral("ลบจาก Google Drive"), colors.error, this);
        // Emits the whole recording rather than its uuid, matching what the list forwards for a
        // multi-delete.
        connect(m_delete, &QToolButton::clicked, this, [this] { Q_EMIT deleteRequested(m_recording); });
        layout->addWidget(m_delete);
    }
}

QString UploadedCard::title() const { return m_title->text(); }
QString UploadedCard::subtitle() const { return m_subtitle->text(); }

UploadedList::~UploadedList() = default;

UploadedList::UploadedList(QWidget* parent) : QWidget(parent) {
    const auto colors = AppTheme::of(parent).colors();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 12, 0, 0);
    layout->setSpacing(10);

    auto* top = new QHBoxLayout;
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("uploadedSearchField"));
    m_search->setPlaceholderText(QStringLiteral("ค้นหา Tracking หรือ Order"));
    m_search->addAction(themedIcon(QStringLiteral("search"), colors.mutedText, 20), QLineEdit::LeadingPosition);
    m_search->setClearButtonEnabled(true);
    connect(m_search, &QLineEdit::textChanged, this, &UploadedList::searchChanged);
    m_deleteSelected = iconButton(QStringLiteral("delete"), QStringLiteral("ลบที่เลือกจาก Google Drive"), colors.error, this);
    connect(m_deleteSelected, &QToolButton::clicked, this, [this] {
        // Every ticked one, also those the search or the page hides.
        std::vector<Recording> chosen;
        // The chosen recordings follow the order of m_uploaded. A selected uuid with no matching
        // recording in the list is left out.
        for (const auto& recording : m_uploaded)
            if (m_selected.contains(recording.uuid)) chosen.push_back(recording);
        Q_EMIT deleteRequested(chosen);
    });
    top->addWidget(m_search, 1);
    top->addWidget(m_deleteSelected);
    layout->addLayout(top);

    m_column = std::make_unique<CardColumn>(emptyText, QStringLiteral("uploadedList"), this, layout);

    auto* footer = new QHBoxLayout;
    m_footer = new QLabel(this);
    AppTheme::setRole(m_footer, "muted");
    m_previous = iconButton(QStringLiteral("chevron_left"), QStringLiteral("หน้าก่อนหน้า"), colors.onSurface, this);
    m_next = iconButton(QStringLiteral("chevron_right"), QStringLiteral("หน้าถัดไป"), colors.onSurface, this);
    // Both buttons step from m_shownPage, the page uploadedPageOf actually returned, not the
    // requested m_page. If page 9 was requested but page 3 came back, Previous asks for 2, not 8.
    connect(m_previous, &QToolButton::clicked, this, [this] { Q_EMIT pageChanged(m_shownPage - 1); });
    connect(m_next, &QToolButton::clicked, this, [this] { Q_EMIT pageChanged(m_shownPage + 1); });
    footer->addStretch();
    footer->addWidget(m_footer);
    footer->addWidget(m_previous);
    footer->addWidget(m_next);
    layout->addLayout(footer);
    // Renders once with the empty list, so the empty state and the disabled paging buttons show
    // before any setList.
    render();
}

// Every field is overwritten rather than merged, so a caller must pass the full state each time.
void UploadedList::setList(std::vector<Recording> uploaded, QString search, QSet<QString> selected, int page,
                           bool mayShare, bool mayDelete) {
    m_uploaded = std::move(uploaded);
    m_searchText = std::move(search);
    m_selected = std::move(selected);
    m_page = page;
    m_mayShare = mayShare;
    m_mayDelete = mayDelete;
    render();
}

QString UploadedList::footerText() const { return m_footer->text(); }
bool UploadedList::isEmptyShown() const { return !m_column->empty->isHidden(); }

void UploadedList::render() {
    // Drops the previous render's cards, so each render builds its cards from none.
    m_column->clear(m_cards);

    const auto page = uploadedPageOf(m_uploaded, m_searchText, m_page);
    m_shownPage = page.page;
    m_deleteSelected->setVisible(m_mayDelete);
    // Enabled by any selection at all, including recordings on other pages or hidden by the
    // search.
    m_deleteSelected->setEnabled(!m_selected.isEmpty());
    m_column->showCards(!page.entries.empty());
    m_footer->setText(page.footerText());
    m_previous->setEnabled(page.page > 1);
    m_next->setEnabled(page.page < page.pageCount);

    for (const auto& recording : page.entries) {
        auto* card = new UploadedCard(recording, m_selected.contains(recording.uuid), m_mayShare, m_mayDelete, m_column->list);
        connect(card, &UploadedCard::selectionToggled, this, [this](const QString& uuid, bool on) {
            // Works on a copy: m_selected stays as handed in until setList delivers the new set.
            // Until then, the tick box and m_selected can disagree.
            QSet<QString> next = m_selected;
            if (on)
                next.insert(uuid);
            else
                next.remove(uuid);
            Q_EMIT selectionChanged(next);
        });
        connect(card, &UploadedCard::deleteRequested, this,
                [this](const Recording& recording) { Q_EMIT deleteRequested({recording}); });
        connect(card, &UploadedCard::openRequested, this, &UploadedList::openRequested);
        connect(card, &UploadedCard::shareRequested, this, &UploadedList::shareRequested);
        connect(card, &UploadedCard::copyRequested, this, &UploadedList::copyRequested);
        m_column->add(card);
        m_cards.append(card);
    }
}

} // namespace corvanta
