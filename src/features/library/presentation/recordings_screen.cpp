/*
 * Runs the library screen. A header holds the search, date, chip and station filters, and a stack
 * switches between loading, failed, empty and list faces. When the recent-recordings controller
 * changes, the screen refreshes the station list, recomputes m_filtered (indices into the loaded
 * list) and picks a face. renderPage then reuses one RecordingCard per row of the current page and
 * starts an asynchronous reachability check for the files shown. Selection is a set of uuids that
 * survives paging. Each action passes a permission check and a reachability refusal, may ask
 * through a dialog, and then calls a service. Coroutines re-check a QPointer after every await
 * because the screen may be gone.
 */
#include "features/library/presentation/recordings_screen.h"

#include "core/async/clock.h"
#include "core/async/fire_and_forget.h"
#include "core/errors/app_error.h"
#include "features/auth/domain/auth_controller.h"
#include "features/library/data/recording_file_service.h"
#include "features/library/domain/recent_recordings.h"
#include "features/library/domain/recording_journal.h"
#include "features/library/domain/recording_registry_events.h"
#include "features/library/domain/recording_repository.h"
#include "features/library/presentation/recordings_dialogs.h"
#include "features/library/presentation/recordings_toolbars.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/icons.h"
#include "ui/widgets/calendar_dialog.h"
#include "ui/widgets/dialogs.h"
#include "ui/widgets/message_bar.h"
#include "ui/widgets/progress_spinner.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvanta {

namespace {

// Drops the bool result of guarded so it can be handed to fireAndForget.
QCoro::Task<> ignoreResult(QCoro::Task<bool> task) { co_await std::move(task); }

QLabel* centredText(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    AppTheme::setRole(label, "muted");
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

// A static empty list lets loaded() always return a reference, even when the controller holds no
// value.
const std::vector<Recording>& noRecordings() {
    static const std::vector<Recording> none;
    return none;
}

} // namespace

RecordingsScreen::RecordingsScreen(Services services, QWidget* parent)
    : QWidget(parent), m_services(std::move(services)), m_recent(m_services.recent),
      m_shared(m_services.sharedRegistry) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(12);
    buildHeader(layout);
    buildListArea(layout);
    m_messageBar = new MessageBar(this);
    // A new list drops the search index and bumps the reach round, so cached reachability is
    // treated as stale and checked again on the next render.
    connect(&m_recent, &ControllerBase::changed, this, [this] {
        m_searchIndex.reset(); // a new list
        ++m_reachRound;        // files may have come or gone meanwhile
        refillStations();
        refilter();
        render();
    });
    // Compression progress and permission changes do not alter the filtered list, so they only
    // re-render.
    connect(&m_services.compression, &ControllerBase::changed, this, &RecordingsScreen::render);
    connect(&m_services.auth, &ControllerBase::changed, this, &RecordingsScreen::render);
    refillStations();
    refilter();
    render();
    // The search bar grid stays empty until applyWidth places its widgets, so this call is needed.
    applyWidth();
}

void RecordingsScreen::buildHeader(QVBoxLayout* layout) {
    const auto colors = AppTheme::of(this).colors();
    auto* title = new QLabel(QStringLiteral("Recordings"), this);
    AppTheme::setRole(title, "headline");
    auto* subtitle = new QLabel(QStringLiteral("ค้นหา เล่น แชร์ และจัดการวิดีโอหลักฐานจากฐานข้อมูลในเครื่อง"), this);
    AppTheme::setRole(subtitle, "subtitle");
    subtitle->setWordWrap(true);
    layout->addWidget(title);
    layout->addWidget(subtitle);

    m_searchBar = new QGridLayout;
    m_searchBar->setSpacing(8);
    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(QStringLiteral("ค้นหา Tracking Number หรือเลขอ้างอิง"));
    m_search->addAction(themedIcon(QStringLiteral("search"), colors.mutedText, 20), QLineEdit::LeadingPosition);
    m_search->setClearButtonEnabled(true);
    // Every keystroke builds a new filter through changeFilter, which also returns to page 1.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        auto next = m_filter;
        next.searchText = text;
        changeFilter(next);
    });

    m_date = new QPushButton(QStringLiteral("เลือกวันที่"), this);
    AppTheme::setVariant(m_date, "outlined");
    m_date->setIcon(paddedButtonIcon(iconPixmap(QStringLiteral("calendar"), colors.primary, 18), 6));
    m_date->setIconSize(QSize(24, 18));
    m_date->setCursor(Qt::PointingHandCursor);
    // The calendar runs as a detached coroutine, so the click handler returns at once.
    connect(m_date, &QPushButton::clicked, this, [this] { fireAndForget(pickDate()); });
    m_clearDate = new QToolButton(this);
    AppTheme::setVariant(m_clearDate, "icon");
    m_clearDate->setIcon(themedIcon(QStringLiteral("close"), colors.mutedText, 20));
    m_clearDate->setIconSize(QSize(20, 20));
    m_clearDate->setToolTip(QStringLiteral("ล้างวันที่"));
    connect(m_clearDate, &QToolButton::clicked, this, [this] {
        auto next = m_filter;
        next.selectedDate.reset();
        changeFilter(next);
    });
    const auto chip = [this](const QString& text) {
        auto* button = new QPushButton(text, this);
        AppTheme::setRole(button, "chip");
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        return button;
    };
    m_returnedChip = chip(QStringLiteral("รับคืนสินค้า"));
    connect(m_returnedChip, &QPushButton::toggled, this, [this](bool on) {
        auto next = m_filter;
        next.returnedOnly = on;
        changeFilter(next);
    });
    m_compressedChip = chip(QStringLiteral("บีบอัดไฟล์วิดีโอ"));
    m_compressedChip->setIcon(paddedButtonIcon(iconPixmap(QStringLiteral("compress"), colors.onSurface, 16), 6));
    m_compressedChip->setIconSize(QSize(22, 16));
    connect(m_compressedChip, &QPushButton::toggled, this, [this](bool on) {
        auto next = m_filter;
        next.compressedOnly = on;
        changeFilter(next);
    });
    m_station = new QComboBox(this);
    m_station->setToolTip(QStringLiteral("สถานีที่บันทึก"));
    m_station->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_station->setVisible(m_shared);
    // activated fires only for user choices, not for the setCurrentIndex calls in refillStations.
    // Index 0 is the all-stations entry and clears the station filter.
    connect(m_station, &QComboBox::activated, this, [this](int index) {
        auto next = m_filter;
        next.station = index <= 0 ? QString() : m_station->itemText(index);
        changeFilter(next);
    });
    layout->addLayout(m_searchBar);
}

// Used only when the registry is shared. The combo is rebuilt only when its sorted list differs
// from what it holds, with signals blocked so the rebuild does not count as a choice; the
// all-stations entry is always at index 0.
void RecordingsScreen::refillStations() {
    if (!m_shared) return;
    QSet<QString> names;
    for (const auto& recording : loaded()) {
        if (!recording.stationName.isEmpty()) names.insert(recording.stationName);
    }
    // The chosen station stays offered while it has no rows in the list.
    if (!m_filter.station.isEmpty()) names.insert(m_filter.station);
    QStringList sorted(names.cbegin(), names.cend());
    sorted.sort(Qt::CaseInsensitive);
    sorted.prepend(allStationsText);
    QStringList current;
    for (int i = 0; i < m_station->count(); ++i) current << m_station->itemText(i);
    if (current != sorted) {
        const QSignalBlocker blocker(m_station);
        m_station->clear();
        m_station->addItems(sorted);
    }
    // Index 0 when no station is chosen; the line above guarantees that a chosen station is in the
    // list.
    m_station->setCurrentIndex(m_filter.station.isEmpty() ? 0 : static_cast<int>(sorted.indexOf(m_filter.station)));
}

void RecordingsScreen::buildListArea(QVBoxLayout* layout) {
    const auto colors = AppTheme::of(this).colors();
    m_faces = new QStackedWidget(this);

    auto* loading = new QWidget(m_faces);
    auto* loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addWidget(new ProgressSpinner(48, loading), 0, Qt::AlignCenter);

    auto* failed = new QWidget(m_faces);
    auto* failedLayout = new QVBoxLayout(failed);
    failedLayout->addStretch();
    auto* errorIcon = new QLabel(failed);
    errorIcon->setPixmap(iconPixmap(QStringLiteral("error"), colors.error, 40));
    failedLayout->addWidget(errorIcon, 0, Qt::AlignCenter);
    m_loadError = new QLabel(failed);
    m_loadError->setTextFormat(Qt::PlainText); // the registry server's own words
    AppTheme::setRole(m_loadError, "error");
    m_loadError->setAlignment(Qt::AlignCenter);
    m_loadError->setWordWrap(true);
    m_loadError->setTextInteractionFlags(Qt::TextSelectableByMouse);
    failedLayout->addWidget(m_loadError);
    m_retry = new QPushButton(QStringLiteral("ลองอีกครั้ง"), failed);
    AppTheme::setVariant(m_retry, "filled");
    // Invalidates the loaded list; the screen updates again through the controller's changed
    // signal.
    connect(m_retry, &QPushButton::clicked, this, [this] { m_recent.invalidate(); });
    failedLayout->addWidget(m_retry, 0, Qt::AlignCenter);
    failedLayout->addStretch();

    auto* empty = centredText(QStringLiteral("ยังไม่มีวิดีโอที่บันทึกเสร็จ"), m_faces);

    auto* list = new QWidget(m_faces);
    auto* listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(10);
    m_pagination = new PaginationToolbar(list);
    // A new page size sends the user back to page 1.
    connect(m_pagination, &PaginationToolbar::pageSizeChosen, this, [this](int size) {
        m_pageSize = size;
        setCurrentPage(1);
    });
    connect(m_pagination, &PaginationToolbar::pageChosen, this, &RecordingsScreen::setCurrentPage);
    m_bulk = new BulkToolbar(list);
    connect(m_bulk, &BulkToolbar::selectAllToggled, this, &RecordingsScreen::selectPage);
    connect(m_bulk, &BulkToolbar::cancelCompressionRequested, this,
            [this] { m_services.compression.cancel(); });
    connect(m_bulk, &BulkToolbar::compressRequested, this,
            [this] { fireAndForget(compressFlow(selectedRecordings())); });
    connect(m_bulk, &BulkToolbar::uploadRequested, this, [this] { fireAndForget(uploadFlow(selectedRecordings())); });
    connect(m_bulk, &BulkToolbar::deleteRequested, this, [this] { fireAndForget(deleteSelected()); });
    m_scroll = new QScrollArea(list);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget#recordingRows { background: transparent; }"
                       "QScrollBar:vertical { background: transparent; width: 8px; margin: 2px; }"
                       "QScrollBar::handle:vertical { background: %1; border-radius: 2px; min-height: 24px; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
            .arg(colors.inputBorder.name()));
    auto* rows = new QWidget(m_scroll);
    rows->setObjectName(QStringLiteral("recordingRows"));
    // One sheet on the rows container styles every card inside it.
    rows->setStyleSheet(recordingCardStyle(this));
    m_rows = new QVBoxLayout(rows);
    m_rows->setContentsMargins(0, 0, 4, 0);
    m_rows->setSpacing(8);
    // Sits after the cards in the layout, because each new card is inserted at index
    // m_cards.size(); it is shown only when the page has no rows.
    m_noMatch = centredText(QStringLiteral("ไม่พบคลิปที่ตรงกับเงื่อนไข"), rows);
    m_noMatch->setContentsMargins(0, 48, 0, 0);
    m_rows->addWidget(m_noMatch);
    m_rows->addStretch();
    m_scroll->setWidget(rows);
    listLayout->addWidget(m_pagination);
    listLayout->addWidget(m_bulk);
    listLayout->addWidget(m_scroll, 1);

    // In the order of Face.
    m_faces->addWidget(loading);
    m_faces->addWidget(failed);
    m_faces->addWidget(empty);
    m_faces->addWidget(list);
    layout->addWidget(m_faces, 1);
}

// Returns the controller's list when it has one, otherwise the shared empty list.
const std::vector<Recording>& RecordingsScreen::loaded() const {
    const auto& value = m_recent.state().value();
    return value ? *value : noRecordings();
}

int RecordingsScreen::pageCount() const { return RecordingPaging::pageCount(filteredCount(), m_pageSize); }

int RecordingsScreen::shownPage() const { return RecordingPaging::shownPage(m_currentPage, pageCount()); }

// The search index belongs to one list object. It is dropped when loaded() returns a different
// object or a list of a different size, and built lazily only while the trimmed search text is not
// empty. m_filtered holds positions into loaded().
void RecordingsScreen::refilter() {
    const auto& list = loaded();
    if (m_indexedList != &list || (m_searchIndex && m_searchIndex->size() != list.size())) {
        m_searchIndex.reset();
        m_indexedList = &list;
    }
    if (!m_filter.searchText.trimmed().isEmpty() && !m_searchIndex) m_searchIndex.emplace(list);
    m_filtered = m_filter.apply(list, m_searchIndex ? &*m_searchIndex : nullptr);
}

// Every filter change returns to page 1 and updates the date button's label and its clear button
// before recomputing the list.
void RecordingsScreen::changeFilter(RecordingFilter next) {
    m_filter = std::move(next);
    m_currentPage = 1;
    m_date->setText(m_filter.selectedDate ? m_filter.selectedDate->toString(QStringLiteral("dd/MM/yyyy"))
                                          : QStringLiteral("เลือกวันที่"));
    m_clearDate->setVisible(m_filter.selectedDate.has_value());
    refilter();
    render();
}

void RecordingsScreen::setCurrentPage(int page) {
    m_currentPage = page;
    renderPage();
}

// An error outranks a value, no value means loading, an empty list gets its own face, and only the
// loaded face renders a page.
void RecordingsScreen::render() {
    const auto& state = m_recent.state();
    if (state.hasError())
        m_face = Face::failed;
    else if (!state.hasValue())
        m_face = Face::loading;
    else if (state.value()->empty())
        m_face = Face::empty;
    else
        m_face = Face::loaded;
    m_faces->setCurrentIndex(static_cast<int>(m_face));
    if (m_face == Face::failed) m_loadError->setText(state.errorMessage());
    if (m_face == Face::loaded) renderPage();
}

// With 45 filtered rows, a page size of 20 and page 3: first is 40 and rows is clamp(5, 0, 20), so
// 5 cards show.
void RecordingsScreen::renderPage() {
    if (m_face != Face::loaded) return;
    const int count = pageCount();
    const int page = shownPage();
    m_pagination->setPaging(m_pageSize, filteredCount(), page, count);

    const auto& auth = m_services.auth.state();
    const auto permissions = auth.currentUser ? auth.currentUser->permissions : AppPermissionSet{};
    const auto& jobs = m_services.compression.state();
    const auto& list = loaded();
    const int first = (page - 1) * m_pageSize;
    const int rows = std::clamp(filteredCount() - first, 0, m_pageSize);

    // Surplus cards are taken from the end, so the cards that stay keep their place and their
    // widgets.
    while (static_cast<int>(m_cards.size()) > rows) {
        auto* card = m_cards.back();
        m_cards.pop_back();
        m_rows->removeWidget(card);
        card->hide();
        card->deleteLater(); // may hold the sender of what brought us here
    }
    // New cards are wired once here; later renders only refill them with setContent.
    while (static_cast<int>(m_cards.size()) < rows) {
        auto* card = new RecordingCard(m_rows->parentWidget());
        // A toggle re-renders the page so that the bulk toolbar's select-all state and count
        // follow the selection.
        connect(card, &RecordingCard::selectionToggled, this, [this](const QString& uuid, bool selected) {
            if (selected)
                m_selected.insert(uuid);
            else
                m_selected.remove(uuid);
            renderPage();
        });
        connect(card, &RecordingCard::actionRequested, this, &RecordingsScreen::onCardAction);
        m_rows->insertWidget(static_cast<int>(m_cards.size()), card);
        m_cards.push_back(card);
    }
    // An empty page never counts as all selected.
    bool allSelected = rows > 0;
    std::vector<const Recording*> shown;
    shown.reserve(static_cast<std::size_t>(rows));
    for (int i = 0; i < rows; ++i) {
        // m_filtered maps the page position to an index in the loaded list.
        const auto& recording = list[static_cast<std::size_t>(m_filtered[static_cast<std::size_t>(first + i)])];
        shown.push_back(&recording);
        const bool selected = m_selected.contains(recording.uuid);
        allSelected = allSelected && selected;
        const auto job = jobs.find(recording.uuid);
        m_cards[static_cast<std::size_t>(i)]->setContent(
            {.recording = recording,
             .selected = selected,
             .job = job != jobs.end() ? std::optional<CompressionJobState>(*job) : std::nullopt,
             .permissions = permissions,
             .unreachable = isUnreachable(actionPath(recording))});
        m_cards[static_cast<std::size_t>(i)]->show();
    }
    // Runs after the cards are filled; any change it finds triggers another renderPage.
    checkReachability(shown);
    m_noMatch->setVisible(rows == 0);

    // Any running job in the queue, on this page or not, offers the cancel button to users allowed
    // to compress.
    const bool compressing = std::any_of(jobs.cbegin(), jobs.cend(), [](const CompressionJobState& job) {
        return job.status == CompressionStatus::compressing;
    });
    const bool canCompress = permissions.contains(AppPermission::recordingsCompress);
    m_bulk->setShown({.pageEmpty = rows == 0,
                      .pageAllSelected = allSelected,
                      .selectedCount = static_cast<int>(m_selected.size()),
                      .cancelCompression = compressing && canCompress,
                      .compress = canCompress,
                      .queueUpload = permissions.contains(AppPermission::recordingsQueueUpload),
                      .remove = permissions.contains(AppPermission::recordingsDelete)});
    // Scrolls to the top only when the page number changes, so re-renders on the same page keep
    // the scroll position.
    if (page != m_renderedPage) {
        m_renderedPage = page;
        m_scroll->verticalScrollBar()->setValue(0);
    }
}

// Uses the same first/rows arithmetic as renderPage, so only the rows of the shown page change;
// selections on other pages are kept.
void RecordingsScreen::selectPage(bool selected) {
    const auto& list = loaded();
    const int first = (shownPage() - 1) * m_pageSize;
    const int rows = std::clamp(filteredCount() - first, 0, m_pageSize);
    for (int i = 0; i < rows; ++i) {
        const auto& uuid = list[static_cast<std::size_t>(m_filtered[static_cast<std::size_t>(first + i)])].uuid;
        if (selected)
            m_selected.insert(uuid);
        else
            m_selected.remove(uuid);
    }
    renderPage();
}

// Returns selected clips in loaded order, including those filtered off the current view; uuids no
// longer in the loaded list are skipped.
std::vector<Recording> RecordingsScreen::selectedRecordings() const {
    std::vector<Recording> chosen;
    if (m_selected.isEmpty()) return chosen;
    for (const auto& recording : loaded()) {
        if (m_selected.contains(recording.uuid)) chosen.push_back(recording);
    }
    return chosen;
}

// With the compressed-only filter on, play, share and copy act on the compressed copy when it has
// one.
QString RecordingsScreen::actionPath(const Recording& recording) const {
    if (m_filter.compressedOnly && recording.compressedPath) return *recording.compressedPath;
    return recording.localPath;
}

// A path not yet checked counts as reachable.
bool RecordingsScreen::isUnreachable(const QString& path) const {
    const auto found = m_reach.constFind(path);
    return found != m_reach.constEnd() && !found->reachable;
}

// Only a shared registry is checked. For each shown clip both the local path and the action path
// are considered. A path is skipped when it is already checked in the current round, still in
// flight, or already queued, and queued paths are marked in flight before the await.
void RecordingsScreen::checkReachability(const std::vector<const Recording*>& shown) {
    if (!m_shared) return;
    QStringList paths;
    for (const auto* recording : shown) {
        for (const auto& path : {recording->localPath, actionPath(*recording)}) {
            const auto found = m_reach.constFind(path);
            const bool current = found != m_reach.constEnd() && found->round == m_reachRound;
            if (!current && !m_checking.contains(path) && !paths.contains(path)) paths << path;
        }
    }
    if (paths.isEmpty()) return;
    for (const auto& path : paths) m_checking.insert(path);
    auto files = m_services.files;
    const quint64 round = m_reachRound;
    QPointer<RecordingsScreen> self(this);
    // The lambda captures nothing and takes its inputs as parameters, so they live in the
    // coroutine frame instead of a lambda object that is gone before the coroutine finishes.
    auto check = [](std::shared_ptr<RecordingFileService> files, QStringList paths, quint64 round,
                    QPointer<RecordingsScreen> self) -> QCoro::Task<> {
        QSet<QString> missing;
        try {
            // If the service throws, missing stays empty and every path is stored as reachable.
            missing = co_await files->unreachable(paths);
        } catch (...) {
            // Not known: the actions find out for themselves.
        }
        // The screen may have closed during the await; none of its members may be touched then.
        if (!self) co_return;
        bool changed = false;
        for (const auto& path : paths) {
            self->m_checking.remove(path);
            const bool reachable = !missing.contains(path);
            const auto before = self->m_reach.value(path);
            changed = changed || before.reachable != reachable;
            // Stored with the round captured at the start, so a result finished after a list
            // change is still rechecked on the next render.
            self->m_reach.insert(path, {reachable, round});
        }
        // Re-renders only when some path's reachability changed.
        if (changed) self->renderPage();
    };
    fireAndForget(check(std::move(files), std::move(paths), round, std::move(self)));
}

bool RecordingsScreen::refuseUnreachable(const QString& path) {
    if (!isUnreachable(path)) return false;
    showMessage(unreachableFileText);
    return true;
}

// Checks only each clip's local path and stops at the first unreachable one, so one message is
// shown.
bool RecordingsScreen::refuseUnreachable(const std::vector<Recording>& recordings) {
    for (const auto& recording : recordings) {
        if (refuseUnreachable(recording.localPath)) return true;
    }
    return false;
}

QCoro::Task<> RecordingsScreen::pickDate() {
    QPointer<RecordingsScreen> self(this);
    const auto now = m_services.clock.now();
    QPointer<CalendarDialog> dialog = new CalendarDialog(
        QDate(2020, 1, 1), now.addSecs(24 * 3600).date(), m_filter.selectedDate.value_or(now.date()), this);
    const int result = co_await openDialog(dialog);
    // Read before deleteLater, and only if the dialog still exists after the await.
    const QDate chosen = dialog ? dialog->selectedDate() : QDate();
    if (dialog) dialog->deleteLater();
    if (!self || result != QDialog::Accepted || !chosen.isValid()) co_return;
    auto next = m_filter;
    next.selectedDate = chosen;
    changeFilter(next);
}

void RecordingsScreen::onCardAction(RecordingCard::Action action, const Recording& recording) {
    auto& files = *m_services.files;
    // Nothing starts on a file this desk cannot reach; copying its path still works.
    const bool onShownFile = action == RecordingCard::Action::play || action == RecordingCard::Action::share;
    if (action != RecordingCard::Action::copyPath &&
        refuseUnreachable(onShownFile ? actionPath(recording) : recording.localPath))
        return;
    switch (action) {
    case RecordingCard::Action::play: runGuarded(files.play(actionPath(recording))); break;
    case RecordingCard::Action::share: runGuarded(share(actionPath(recording))); break;
    case RecordingCard::Action::openFolder: runGuarded(files.openFolder(recording.localPath)); break;
    case RecordingCard::Action::copyPath: copyPath(recording); break;
    case RecordingCard::Action::queueUpload: fireAndForget(uploadFlow({recording})); break;
    case RecordingCard::Action::compress: fireAndForget(compressFlow({recording})); break;
    case RecordingCard::Action::remove: fireAndForget(deleteOne(recording)); break;
    }
}

// Shows the no-permission message when the check fails, so callers just return.
bool RecordingsScreen::allowed(AppPermission permission) {
    if (m_services.auth.state().has(permission)) return true;
    showMessage(noPermissionMessage);
    return false;
}

// Any exception from the awaited action becomes a message; the message shows only if the screen
// still exists and is visible. Returns true only when the action finished without throwing.
QCoro::Task<bool> RecordingsScreen::guarded(QCoro::Task<> action) {
    QPointer<RecordingsScreen> self(this);
    std::optional<QString> failure;
    try {
        co_await std::move(action);
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (!failure) co_return true;
    if (self && self->isVisible()) self->showMessage(failedPrefix + *failure);
    co_return false;
}

void RecordingsScreen::runGuarded(QCoro::Task<> action) { fireAndForget(ignoreResult(guarded(std::move(action)))); }

QCoro::Task<> RecordingsScreen::share(QString path) {
    QPointer<RecordingsScreen> self(this);
    auto files = m_services.files;
    const std::optional<QString> folderNotShown = co_await files->share(std::move(path));
    // The message is skipped when the screen has closed or is hidden.
    if (!self || !self->isVisible()) co_return;
    // When a folder-not-shown reason comes back, it is appended to the success message after a
    // joining word.
    self->showMessage(folderNotShown ? sharedMessage + QStringLiteral(" แต่") + *folderNotShown : sharedMessage);
}

void RecordingsScreen::copyPath(const Recording& recording) {
    if (!allowed(AppPermission::recordingsCopyPath)) return;
    QGuiApplication::clipboard()->setText(actionPath(recording));
    showMessage(copiedMessage);
}

// Answers true only for Accepted; a dialog destroyed during the await does not count as accepted.
QCoro::Task<bool> RecordingsScreen::confirmTrash(int count) {
    QPointer<TrashConfirmDialog> dialog = new TrashConfirmDialog(count, this);
    const int result = co_await openDialog(dialog);
    if (dialog) dialog->deleteLater();
    co_return result == QDialog::Accepted;
}

QCoro::Task<> RecordingsScreen::moveToTrash(Recording recording) {
    // Only shared services from here on: the screen may close while the files move.
    auto files = m_services.files;
    auto repository = m_services.repository;
    auto journal = m_services.journal;
    // The steps run in order; if one throws, the steps after it do not run, so the row is
    // soft-deleted only after its file has moved.
    const QString trashed = co_await files->moveToTrash(recording.localPath);
    // The compressed copy goes too; where it went is not kept.
    if (recording.compressedPath) co_await files->moveToTrash(*recording.compressedPath);
    co_await repository->softDelete(recording.uuid, trashed);
    // The journal is optional and recorded only when present.
    if (journal) journal->record(JournalKind::clipDeleted, journalDetailsOf(recording));
}

// Reachability is not checked here, because onCardAction has already checked the local path before
// calling this.
QCoro::Task<> RecordingsScreen::deleteOne(Recording recording) {
    if (!allowed(AppPermission::recordingsDelete)) co_return;
    QPointer<RecordingsScreen> self(this);
    if (!co_await confirmTrash(1) || !self) co_return;
    // The list is reloaded even when the move fails; guarded has already shown the failure.
    co_await guarded(moveToTrash(recording));
    if (!self) co_return;
    m_selected.remove(recording.uuid);
    reload();
    renderPage();
}

// Deletes the whole selection across pages after one confirmation counting all of it.
QCoro::Task<> RecordingsScreen::deleteSelected() {
    if (!allowed(AppPermission::recordingsDelete)) co_return;
    auto chosen = selectedRecordings();
    if (chosen.empty() || refuseUnreachable(chosen)) co_return;
    QPointer<RecordingsScreen> self(this);
    if (!co_await confirmTrash(static_cast<int>(chosen.size())) || !self) co_return;
    // One after the other; a failure shows its message and the next one goes on.
    for (auto& recording : chosen) {
        if (!self) co_return;
        // Goes through self because the screen may have closed during an earlier await.
        co_await self->guarded(self->moveToTrash(std::move(recording)));
    }
    if (!self) co_return;
    // Clears the whole selection, including clips whose move failed.
    m_selected.clear();
    reload();
    renderPage();
}

QCoro::Task<> RecordingsScreen::compressFlow(std::vector<Recording> recordings) {
    if (!allowed(AppPermission::recordingsCompress) || recordings.empty() || refuseUnreachable(recordings)) co_return;
    auto& compression = m_services.compression;
    QPointer<CompressDialog> dialog = new CompressDialog(recordings, this);
    const int result = co_await openDialog(dialog);
    if (dialog) dialog->deleteLater();
    // Only Accepted enqueues; the compression queue takes the recordings, and the screen does not
    // wait for it.
    if (result != QDialog::Accepted) co_return;
    fireAndForget(compression.enqueue(std::move(recordings)));
}

QCoro::Task<> RecordingsScreen::uploadFlow(std::vector<Recording> recordings) {
    if (!allowed(AppPermission::recordingsQueueUpload) || recordings.empty() || refuseUnreachable(recordings))
        co_return;
    QPointer<RecordingsScreen> self(this);
    auto& compression = m_services.compression;
    auto repository = m_services.repository;
    QPointer<UploadQueueDialog> dialog = new UploadQueueDialog(static_cast<int>(recordings.size()), this);
    const int result = co_await openDialog(dialog);
    // The checkbox is read before deleteLater; a dialog that is already gone means no compression
    // first.
    const bool compressFirst = dialog && dialog->compressFirstBox()->isChecked();
    if (dialog) dialog->deleteLater();
    if (!self || result != QDialog::Accepted) co_return;
    if (compressFirst) {
        // Each clip joins the upload queue once its compression has succeeded.
        fireAndForget(compression.enqueue(std::move(recordings), true));
    } else {
        QStringList uuids;
        for (const auto& recording : recordings) uuids << recording.uuid;
        // Without compression, the clips are marked pending in the repository before leaving for
        // the sync page.
        const bool marked = co_await guarded(repository->updateSyncStatus(uuids, SyncStatus::pending));
        // A failure stays on this page, where its message shows.
        if (!self || !marked) co_return;
    }
    reload();
    // Both branches reload and ask to navigate to the sync route, except when marking failed or
    // the screen closed.
    Q_EMIT navigationRequested(QStringLiteral("/sync"));
}

void RecordingsScreen::reload() { m_recent.invalidate(); }

// Uses isHidden, so the result follows renderPage even while the screen is not on screen.
bool RecordingsScreen::noMatchShown() const { return m_face == Face::loaded && !m_noMatch->isHidden(); }

QString RecordingsScreen::loadErrorText() const { return m_face == Face::failed ? m_loadError->text() : QString(); }

QString RecordingsScreen::messageText() const { return m_messageBar->isVisible() ? m_messageBar->text() : QString(); }

void RecordingsScreen::showMessage(const QString& text) {
    m_messageBar->showMessage(text);
}

void RecordingsScreen::applyWidth() {
    const bool narrow = isNarrow();
    // Wide: one line. Narrow: the search field above the date and the chips.
    for (auto* widget :
         std::initializer_list<QWidget*>{m_search, m_date, m_clearDate, m_returnedChip, m_compressedChip, m_station})
        m_searchBar->removeWidget(widget);
    // Narrow: the search field spans six columns of row 0 and the other widgets fill row 1 from
    // column 0. Wide: everything sits on row 0, with the search in column 0 and the others in
    // columns 1 to 5.
    m_searchBar->addWidget(m_search, 0, 0, 1, narrow ? 6 : 1);
    const int row = narrow ? 1 : 0;
    const int column = narrow ? 0 : 1;
    m_searchBar->addWidget(m_date, row, column);
    m_searchBar->addWidget(m_clearDate, row, column + 1);
    m_searchBar->addWidget(m_returnedChip, row, column + 2);
    m_searchBar->addWidget(m_compressedChip, row, column + 3);
    // The station combo is placed only for a shared registry, matching its visibility.
    if (m_shared) m_searchBar->addWidget(m_station, row, column + 4);
    // Every stretch is reset first, because an earlier layout may have stretched a different
    // column.
    for (int c = 0; c < 7; ++c) m_searchBar->setColumnStretch(c, 0);
    m_searchBar->setColumnStretch(narrow ? 5 : 0, 1);
    // Re-applied after the widgets are placed again, so the clear button shows only while a date
    // is chosen.
    m_clearDate->setVisible(m_filter.selectedDate.has_value());
    m_pagination->setNarrow(narrow);
    m_bulk->setNarrow(narrow);
}

void RecordingsScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Every resize re-places the header widgets and updates the toolbars' narrow mode.
    applyWidth();
}

} // namespace corvanta
