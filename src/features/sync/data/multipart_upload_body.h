#pragma once

#include <QByteArray>
#include <QFile>
#include <QIODevice>

#include <functional>

namespace corvanta {

// The body of a multipart upload: a head (boundary, metadata part, media part headers), the
// file's bytes read chunk by chunk as the request takes them, and a tail (closing boundary).
// The file is never held in memory. Each chunk taken reports the fraction of the file sent so
// far when it is read; an empty file reports nothing. Its size is exact, so the request carries its length.
class MultipartUploadBody final : public QIODevice {
public:
    MultipartUploadBody(QByteArray head, QString filePath, qint64 fileSize, QByteArray tail, qint64 chunkSize,
                        std::function<void(double)> progress);

    // Opens the file too; false (with errorString) when it cannot be read.
    bool open(OpenMode mode) override;
    void close() override;
    [[nodiscard]] bool isSequential() const override { return false; }
    [[nodiscard]] qint64 size() const override;
    bool seek(qint64 position) override;
    [[nodiscard]] bool atEnd() const override { return m_position >= size(); }
    [[nodiscard]] qint64 bytesAvailable() const override { return size() - m_position + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_head;
    QFile m_file;
    qint64 m_fileSize;
    QByteArray m_tail;
    qint64 m_chunkSize;
    std::function<void(double)> m_progress;
    qint64 m_position = 0;
    QByteArray m_chunk; // the chunk being handed on, read from the file at m_chunkStart
    qint64 m_chunkStart = 0;
};

} // namespace corvanta
