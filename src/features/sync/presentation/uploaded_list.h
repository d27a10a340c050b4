#pragma once

#include "features/library/domain/recording.h"

#include <QFrame>
#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace corvanta {

struct CardColumn;

// One clip in Drive: the tick box, its link buttons (when the operator may share) and its delete
// button (when the operator may delete).
class UploadedCard final : public QFrame {
    Q_OBJECT
public:
    UploadedCard(const Recording& recording, bool selected, bool mayShare, bool mayDelete, QWidget* parent);

    [[nodiscard]] const Recording& recording() const { return m_recording; }
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString subtitle() const;
    [[nodiscard]] QCheckBox* tickBox() const { return m_tick; }
    // Each absent when the operator lacks its permission.
    [[nodiscard]] QToolButton* openButton() const { return m_open; }
    [[nodiscard]] QToolButton* shareButton() const { return m_share; }
    [[nodiscard]] QToolButton* copyButton() const { return m_copy; }
    [[nodiscard]] QToolButton* deleteButton() const { return m_delete; }

Q_SIGNALS:
    void selectionToggled(const QString& uuid, bool selected);
    void openRequested(const QString& link);
    void shareRequested(const QString& link, const QString& title);
    void copyRequested(const QString& link);
    void deleteRequested(const Recording& recording);

private:
    Recording m_recording;
    QLabel* m_title;
    QLabel* m_subtitle;
    QCheckBox* m_tick;
    QToolButton* m_open = nullptr;
    QToolButton* m_share = nullptr;
    QToolButton* m_copy = nullptr;
    QToolButton* m_delete = nullptr;
};

// The uploaded tab: search, one page of 50 cards, the page footer and deleting the ticked clips.
// The search text, the selection and the page belong to the workspace, which hands them in.
class UploadedList final : public QWidget {
    Q_OBJECT
public:
    static inline const QString emptyText = QStringLiteral("ยังไม่มีวิดีโอที่อัปโหลดแล้ว");

    explicit UploadedList(QWidget* parent);
    ~UploadedList() override;

    void setList(std::vector<Recording> uploaded, QString search, QSet<QString> selected, int page, bool mayShare,
                 bool mayDelete);

    [[nodiscard]] QLineEdit* searchField() const { return m_search; }
    // Absent when the operator may not delete.
    [[nodiscard]] QToolButton* deleteSelectedButton() const { return m_deleteSelected; }
    [[nodiscard]] QToolButton* previousButton() const { return m_previous; }
    [[nodiscard]] QToolButton* nextButton() const { return m_next; }
    [[nodiscard]] QString footerText() const;
    [[nodiscard]] bool isEmptyShown() const;
    [[nodiscard]] QList<UploadedCard*> cards() const { return m_cards; }

Q_SIGNALS:
    void searchChanged(const QString& text);
    void pageChanged(int page);
    void selectionChanged(const QSet<QString>& selected);
    void deleteRequested(const std::vector<Recording>& recordings);
    void openRequested(const QString& link);
    void shareRequested(const QString& link, const QString& title);
    void copyRequested(const QString& link);

private:
    void render();

    std::vector<Recording> m_uploaded;
    QString m_searchText;
    QSet<QString> m_selected;
    int m_page = 1;
    int m_shownPage = 1;
    bool m_mayShare = false;
    bool m_mayDelete = false;

    QLineEdit* m_search;
    QToolButton* m_deleteSelected;
    std::unique_ptr<CardColumn> m_column;
    QLabel* m_footer;
    QToolButton* m_previous;
    QToolButton* m_next;
    QList<UploadedCard*> m_cards;
};

} // namespace corvanta
