#pragma once

#include "features/auth/domain/app_permission.h"
#include "features/library/domain/compression_queue.h"
#include "features/library/domain/recording.h"

#include <QFrame>

#include <optional>

class QCheckBox;
class QLabel;
class QProgressBar;
class QToolButton;

namespace corvanta {

class ElidedLabel;

// What a card and a file action say about a clip this desk cannot reach.
inline const QString unreachableFileText = QStringLiteral("ไฟล์ไม่อยู่ในเครื่องนี้");

// One recording of the library's page: its selection box, the lines about the clip and the action
// buttons the user's permissions allow. The screen keeps one card per row of the page and
// re-fills them as the page changes, so no widget exists for rows that are not shown.
class RecordingCard final : public QFrame {
    Q_OBJECT
public:
    enum class Action { play, openFolder, share, copyPath, queueUpload, compress, remove };

    struct Content {
        Recording recording;
        bool selected = false;
        std::optional<CompressionJobState> job;
        AppPermissionSet permissions;
        // The clip's file is known to be out of this desk's reach.
        bool unreachable = false;

        bool operator==(const Content&) const = default;
    };

    explicit RecordingCard(QWidget* parent);

    void setContent(const Content& content);
    [[nodiscard]] const Recording& recording() const { return m_content.recording; }

    // What the operator sees and presses (hidden ones are not shown).
    [[nodiscard]] QCheckBox* selectBox() const { return m_select; }
    [[nodiscard]] QToolButton* button(Action action) const;
    [[nodiscard]] QToolButton* syncButton() const { return m_sync; }
    [[nodiscard]] QLabel* returnedIcon() const { return m_returned; }
    [[nodiscard]] QLabel* compressedIcon() const { return m_compressed; }
    [[nodiscard]] QProgressBar* progressBar() const { return m_progress; }
    // The text lines shown, top to bottom.
    [[nodiscard]] QStringList lines() const;

Q_SIGNALS:
    void selectionToggled(const QString& uuid, bool selected);
    void actionRequested(corvanta::RecordingCard::Action action, const corvanta::Recording& recording);

private:
    QToolButton* iconButton(const QString& icon, const QColor& color, const QString& tip, Action action);
    void renderSyncButton();

    Content m_content;
    bool m_filled = false;
    QCheckBox* m_select;
    QLabel* m_tracking;
    ElidedLabel* m_details;
    QLabel* m_weight;
    ElidedLabel* m_path;
    ElidedLabel* m_compressedPath;
    QProgressBar* m_progress;
    QLabel* m_progressText;
    ElidedLabel* m_error;
    QLabel* m_unreachable;
    QLabel* m_returned;
    QToolButton* m_sync;
    std::optional<SyncStatus> m_syncShown;
    QLabel* m_compressed;
    QToolButton* m_play;
    QToolButton* m_share;
    QToolButton* m_copy;
    QToolButton* m_queue;
    QToolButton* m_compress;
    QToolButton* m_delete;
};

// The cards' look, set once on the widget that holds them (one style sheet, not one per card).
[[nodiscard]] QString recordingCardStyle(const QWidget* widget);

// Why a compression left the clip as it was, with the sizes before and after.
[[nodiscard]] QString keptOriginalText(const CompressionJobState& job);

// Text colour of a finished compression (the theme has no green of its own).
[[nodiscard]] QColor successColor(const QWidget* widget);

} // namespace corvanta
