#pragma once

#include "features/library/domain/recording.h"

#include <QDialog>

#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace corvanta {

// The library's questions. Each answers Accepted only through its confirm button; any other way
// of closing it answers no.
class RecordingsDialog : public QDialog {
    Q_OBJECT
public:
    [[nodiscard]] QString title() const;
    [[nodiscard]] QPushButton* cancelButton() const { return m_cancel; }
    [[nodiscard]] QPushButton* confirmButton() const { return m_confirm; }

protected:
    RecordingsDialog(const QString& title, const QString& confirmText, const QString& confirmIcon, QWidget* parent);
    // Between the title and the buttons.
    [[nodiscard]] QVBoxLayout* body() const { return m_body; }

private:
    QVBoxLayout* m_body;
    QLabel* m_title;
    QPushButton* m_cancel;
    QPushButton* m_confirm;
};

// "ย้ายคลิปไปถังขยะ?" for `count` clips.
class TrashConfirmDialog final : public RecordingsDialog {
    Q_OBJECT
public:
    TrashConfirmDialog(int count, QWidget* parent);
    [[nodiscard]] QString text() const;

private:
    QLabel* m_text;
};

// Lists the clips about to be compressed.
class CompressDialog final : public RecordingsDialog {
    Q_OBJECT
public:
    CompressDialog(const std::vector<Recording>& recordings, QWidget* parent);
    // Each listed clip's lines: tracking number, "ไฟล์: …", "ขนาด: …".
    [[nodiscard]] QList<QStringList> rows() const { return m_rows; }

private:
    QList<QStringList> m_rows;
};

// Asks whether to compress before the clips join the upload queue.
class UploadQueueDialog final : public RecordingsDialog {
    Q_OBJECT
public:
    UploadQueueDialog(int count, QWidget* parent);
    [[nodiscard]] QCheckBox* compressFirstBox() const { return m_compressFirst; }

private:
    QCheckBox* m_compressFirst;
};

} // namespace corvanta
