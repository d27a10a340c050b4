#pragma once

#include <QWidget>

#include <vector>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;

namespace corvanta {

// A toolbar of two parts: side by side, or the right one below the left one when narrow.
class SplitToolbar : public QWidget {
    Q_OBJECT
public:
    void setNarrow(bool narrow);

protected:
    explicit SplitToolbar(QWidget* parent);
    // The parts' rows; the subclass fills them, then calls `arrange`.
    [[nodiscard]] QHBoxLayout* leftRow() const;
    [[nodiscard]] QHBoxLayout* rightRow() const;
    void arrange();

    QWidget* m_left;
    QWidget* m_right;

private:
    QGridLayout* m_grid;
    bool m_narrow = false;
};

// Above the library's rows: page size and count on the left, page buttons on the right.
class PaginationToolbar final : public SplitToolbar {
    Q_OBJECT
public:
    explicit PaginationToolbar(QWidget* parent);

    void setPaging(int pageSize, int filteredCount, int shownPage, int pageCount);

    [[nodiscard]] QComboBox* pageSizeBox() const { return m_pageSize; }
    [[nodiscard]] QString countText() const;
    [[nodiscard]] QToolButton* previousButton() const { return m_previous; }
    [[nodiscard]] QToolButton* nextButton() const { return m_next; }
    // The button of `page` while it is shown, else null.
    [[nodiscard]] QPushButton* pageButton(int page) const;
    // The page numbers and ellipses as shown, left to right.
    [[nodiscard]] QStringList pageLabels() const;
    // The page whose button is filled.
    [[nodiscard]] int filledPage() const { return m_shownPage; }

Q_SIGNALS:
    void pageSizeChosen(int pageSize);
    void pageChosen(int page);

private:
    QComboBox* m_pageSize;
    QLabel* m_count;
    QToolButton* m_previous;
    QToolButton* m_next;
    QHBoxLayout* m_pages;
    std::vector<QWidget*> m_pageWidgets;
    std::vector<int> m_shownNumbers;
    int m_shownPage = 0;
    int m_pageCount = 0;
};

// Select-all on the page, the selected count and the bulk actions the user may run.
class BulkToolbar final : public SplitToolbar {
    Q_OBJECT
public:
    struct Shown {
        bool pageEmpty = true;
        bool pageAllSelected = false;
        int selectedCount = 0;
        bool cancelCompression = false; // a compression runs and the user may compress
        bool compress = false;
        bool queueUpload = false;
        bool remove = false;
    };

    explicit BulkToolbar(QWidget* parent);

    void setShown(const Shown& shown);

    [[nodiscard]] QCheckBox* selectAllBox() const { return m_selectAll; }
    [[nodiscard]] QString selectedText() const;
    [[nodiscard]] QPushButton* cancelCompressionButton() const { return m_cancel; }
    [[nodiscard]] QPushButton* compressButton() const { return m_compress; }
    [[nodiscard]] QPushButton* uploadButton() const { return m_upload; }
    [[nodiscard]] QToolButton* deleteButton() const { return m_delete; }

Q_SIGNALS:
    void selectAllToggled(bool selected);
    void cancelCompressionRequested();
    void compressRequested();
    void uploadRequested();
    void deleteRequested();

private:
    QCheckBox* m_selectAll;
    QLabel* m_selected;
    QPushButton* m_cancel;
    QPushButton* m_compress;
    QPushButton* m_upload;
    QToolButton* m_delete;
};

} // namespace corvanta
