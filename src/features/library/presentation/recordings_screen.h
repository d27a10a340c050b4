#pragma once

#include "features/auth/domain/app_permission.h"
#include "features/library/domain/recording.h"
#include "features/library/domain/recording_filter.h"
#include "features/library/presentation/recording_card.h"

#include <QCoroTask>
#include <QHash>
#include <QSet>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace corvanta {

class BulkToolbar;
class MessageBar;
class PaginationToolbar;
class AuthController;
class Clock;
class CompressionQueue;
class RecentRecordings;
class RecordingFileService;
class RecordingRepository;
class StationJournal;

// The library at "/recordings": search, filter and page through every recording not deleted, and
// play, share, show, copy, queue for upload, compress or move clips to the trash. Only the rows
// of the current page exist as widgets; the search runs over the loaded list. Over a registry
// several stations share it also filters by station, and marks the page's clips whose files this
// desk cannot reach (their file actions then start nothing).
class RecordingsScreen final : public QWidget {
    Q_OBJECT
public:
    static inline const QString noPermissionMessage = QStringLiteral("คุณไม่มีสิทธิ์ใช้งานฟังก์ชันนี้");
    static inline const QString failedPrefix = QStringLiteral("ดำเนินการไม่สำเร็จ: ");
    static inline const QString copiedMessage = QStringLiteral("คัดลอกตำแหน่งไฟล์แล้ว");
    // The clipboard shows nothing: the operator is told where the shared file went.
    static inline const QString sharedMessage = QStringLiteral("คัดลอกไฟล์วิดีโอไว้แล้ว วางในแชทหรือแบบฟอร์มได้เลย");
    static inline const QString allStationsText = QStringLiteral("ทุกสถานี");
    static constexpr int narrowWidth = 900;

    enum class Face { loading, failed, empty, loaded };

    struct Services {
        RecentRecordings& recent;
        CompressionQueue& compression;
        AuthController& auth;
        Clock& clock;
        // Shared: a file action may outlive the screen.
        std::shared_ptr<RecordingFileService> files;
        std::shared_ptr<RecordingRepository> repository;
        // Several stations share the registry.
        bool sharedRegistry = false;
        // Where a deletion is journaled; may be null.
        std::shared_ptr<StationJournal> journal;
    };

    explicit RecordingsScreen(Services services, QWidget* parent = nullptr);

    [[nodiscard]] Face face() const { return m_face; }
    [[nodiscard]] const RecordingFilter& filter() const { return m_filter; }
    [[nodiscard]] int currentPage() const { return m_currentPage; }
    [[nodiscard]] int shownPage() const;
    [[nodiscard]] int pageSize() const { return m_pageSize; }
    [[nodiscard]] int pageCount() const;
    [[nodiscard]] int filteredCount() const { return static_cast<int>(m_filtered.size()); }
    [[nodiscard]] const QSet<QString>& selectedIds() const { return m_selected; }
    // The cards of the page, top to bottom.
    [[nodiscard]] const std::vector<RecordingCard*>& cards() const { return m_cards; }
    [[nodiscard]] bool noMatchShown() const;
    [[nodiscard]] QString loadErrorText() const;
    // The message bar's text while it is shown; empty otherwise.
    [[nodiscard]] QString messageText() const;
    [[nodiscard]] bool isNarrow() const { return width() < narrowWidth; }

    [[nodiscard]] QLineEdit* searchField() const { return m_search; }
    [[nodiscard]] QPushButton* dateButton() const { return m_date; }
    [[nodiscard]] QToolButton* clearDateButton() const { return m_clearDate; }
    [[nodiscard]] QPushButton* returnedChip() const { return m_returnedChip; }
    [[nodiscard]] QPushButton* compressedChip() const { return m_compressedChip; }
    [[nodiscard]] QPushButton* retryButton() const { return m_retry; }
    // The station filter; shown only when several stations share the registry.
    [[nodiscard]] QComboBox* stationBox() const { return m_station; }
    // Whether the clip at `path` is known to be out of this desk's reach (shared registry only).
    [[nodiscard]] bool isUnreachable(const QString& path) const;
    [[nodiscard]] PaginationToolbar* pagination() const { return m_pagination; }
    [[nodiscard]] BulkToolbar* bulk() const { return m_bulk; }

Q_SIGNALS:
    // Go to another page of the frame ("/sync" after queueing uploads).
    void navigationRequested(const QString& path);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildHeader(QVBoxLayout* layout);
    void buildListArea(QVBoxLayout* layout);
    [[nodiscard]] const std::vector<Recording>& loaded() const;
    void refilter();
    void render();
    void renderPage();
    void setCurrentPage(int page);
    void changeFilter(RecordingFilter next);
    [[nodiscard]] QCoro::Task<> pickDate();
    void onCardAction(RecordingCard::Action action, const Recording& recording);
    void selectPage(bool selected);
    [[nodiscard]] std::vector<Recording> selectedRecordings() const;
    // The file that play, share and copy act on.
    [[nodiscard]] QString actionPath(const Recording& recording) const;

    // Shows the refusal and returns false when the user lacks `permission`.
    bool allowed(AppPermission permission);
    // Runs `action`; a failure shows "ดำเนินการไม่สำเร็จ: " and its text. False when it failed.
    [[nodiscard]] QCoro::Task<bool> guarded(QCoro::Task<> action);
    void runGuarded(QCoro::Task<> action);
    [[nodiscard]] QCoro::Task<> share(QString path);
    void copyPath(const Recording& recording);
    [[nodiscard]] QCoro::Task<> deleteOne(Recording recording);
    [[nodiscard]] QCoro::Task<> deleteSelected();
    [[nodiscard]] QCoro::Task<> compressFlow(std::vector<Recording> recordings);
    [[nodiscard]] QCoro::Task<> uploadFlow(std::vector<Recording> recordings);
    // Asks for moving `count` clips to the trash; true when confirmed.
    [[nodiscard]] QCoro::Task<bool> confirmTrash(int count);
    [[nodiscard]] QCoro::Task<> moveToTrash(Recording recording);
    void reload();
    void refillStations();
    // Finds out, off the UI thread, which files of the page this desk cannot reach.
    void checkReachability(const std::vector<const Recording*>& shown);
    // Says so and returns true when the action's file is out of reach.
    bool refuseUnreachable(const QString& path);
    // The same for a selection: nothing starts when one of its files is out of reach.
    bool refuseUnreachable(const std::vector<Recording>& recordings);
    void showMessage(const QString& text);
    void applyWidth();

    Services m_services;
    RecentRecordings& m_recent;
    RecordingFilter m_filter;
    QSet<QString> m_selected;
    int m_pageSize = 50;
    int m_currentPage = 1;
    // Indexes into the loaded list of the recordings that pass the filter.
    std::vector<int> m_filtered;
    // Made on the first text search over each loaded list.
    std::optional<RecordingSearchIndex> m_searchIndex;
    const std::vector<Recording>* m_indexedList = nullptr;
    Face m_face = Face::loading;
    // Several stations share the registry: station filter, and files that may lie elsewhere.
    bool m_shared = false;
    struct Reach {
        bool reachable = true;
        quint64 round = 0;
    };
    // What was found per file path, and in which list's round; a newer list checks again.
    QHash<QString, Reach> m_reach;
    QSet<QString> m_checking;
    quint64 m_reachRound = 1;

    QGridLayout* m_searchBar = nullptr;
    QLineEdit* m_search = nullptr;
    QPushButton* m_date = nullptr;
    QToolButton* m_clearDate = nullptr;
    QPushButton* m_returnedChip = nullptr;
    QPushButton* m_compressedChip = nullptr;
    QComboBox* m_station = nullptr;
    QStackedWidget* m_faces = nullptr;
    QLabel* m_loadError = nullptr;
    QPushButton* m_retry = nullptr;
    PaginationToolbar* m_pagination = nullptr;
    BulkToolbar* m_bulk = nullptr;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QLabel* m_noMatch = nullptr;
    std::vector<RecordingCard*> m_cards;
    int m_renderedPage = 0;
    MessageBar* m_messageBar = nullptr;
};

} // namespace corvanta
