/*
 * Streams a multipart request body as one seekable device: head bytes, then the file, then the
 * tail, chosen by where m_position falls. File bytes pass through a single cached chunk, so
 * rereading after a seek back into it costs no file read and reports no progress. open must run
 * before any read, since it opens the file and resets the position.
 */
#include "features/sync/data/multipart_upload_body.h"

#include <algorithm>
#include <cstring>

namespace corvanta {

MultipartUploadBody::MultipartUploadBody(QByteArray head, QString filePath, qint64 fileSize, QByteArray tail,
                                         qint64 chunkSize, std::function<void(double)> progress)
    : m_head(std::move(head)), m_file(filePath), m_fileSize(fileSize), m_tail(std::move(tail)),
      m_chunkSize(std::max<qint64>(1, chunkSize)), m_progress(std::move(progress)) {}

bool MultipartUploadBody::open(OpenMode mode) {
    if (!m_file.open(QIODevice::ReadOnly)) {
        setErrorString(m_file.errorString());
        return false;
    }
    m_position = 0;
    // Unbuffered hands every read straight to readData, so QIODevice's position stays equal to
    // m_position.
    return QIODevice::open(mode | QIODevice::Unbuffered);
}

void MultipartUploadBody::close() {
    m_file.close();
    QIODevice::close();
}

qint64 MultipartUploadBody::size() const {
    return m_head.size() + m_fileSize + m_tail.size();
}

bool MultipartUploadBody::seek(qint64 position) {
    // A position equal to size is allowed and puts the device at its end.
    if (position < 0 || position > size()) return false;
    m_position = position;
    return QIODevice::seek(position);
}

qint64 MultipartUploadBody::readData(char* data, qint64 maxSize) {
    const qint64 headSize = m_head.size();
    if (m_position < headSize) {
        const qint64 n = std::min(maxSize, headSize - m_position);
        std::memcpy(data, m_head.constData() + m_position, static_cast<size_t>(n));
        m_position += n;
        return n;
    }
    const qint64 fileOffset = m_position - headSize;
    if (fileOffset < m_fileSize) {
        // Example with a 100-byte head, a 1000-byte file and 256-byte chunks: position 100 is file
        // offset 0, which reads bytes 0 to 255 and reports 0.256; a 64-byte read there leaves
        // offset 64 inside the chunk, served without touching the file.
        if (fileOffset < m_chunkStart || fileOffset >= m_chunkStart + m_chunk.size()) {
            // The next chunk leaves the file: that is when it counts as sent.
            if (m_file.pos() != fileOffset && !m_file.seek(fileOffset)) {
                setErrorString(m_file.errorString());
                return -1;
            }
            m_chunk.resize(std::min(m_chunkSize, m_fileSize - fileOffset));
            const qint64 n = m_file.read(m_chunk.data(), m_chunk.size());
            if (n <= 0) {
                // A file that shrank or failed mid-way ends the body with an error.
                m_chunk.clear();
                setErrorString(n < 0 ? m_file.errorString() : QStringLiteral("The file ended before its size."));
                return -1;
            }
            m_chunk.resize(n);
            m_chunkStart = fileOffset;
            if (m_progress) m_progress(static_cast<double>(fileOffset + n) / static_cast<double>(m_fileSize));
        }
        const qint64 n = std::min(maxSize, m_chunkStart + m_chunk.size() - fileOffset);
        std::memcpy(data, m_chunk.constData() + (fileOffset - m_chunkStart), static_cast<size_t>(n));
        m_position += n;
        return n;
    }
    const qint64 tailOffset = fileOffset - m_fileSize;
    const qint64 n = std::min(maxSize, m_tail.size() - tailOffset);
    // With the tail used up, -1 tells the reader the body has ended.
    if (n <= 0) return -1;
    std::memcpy(data, m_tail.constData() + tailOffset, static_cast<size_t>(n));
    m_position += n;
    return n;
}

} // namespace corvanta
