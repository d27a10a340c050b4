#pragma once

#include "core/model/enum_names.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>

namespace corvanta {

class RecordingRepository;

// What the check says about one clip.
enum class EvidenceVerdict { intact, altered, missing, notRegistered };

template <>
struct EnumNames<EvidenceVerdict> {
    static constexpr std::array<std::string_view, 4> names{"intact", "altered", "missing", "not registered"};
};

struct EvidenceFinding {
    QString clipPath;
    EvidenceVerdict verdict = EvidenceVerdict::intact;
    QString reason; // empty when intact

    bool operator==(const EvidenceFinding&) const = default;
};

// Proves that clips are the ones recorded at the desk: each clip's SHA-256 and size against its
// metadata file and its database row. Intact: all three agree. Altered: any of them differs or the
// metadata file is unreadable. Missing: a registered clip or its metadata file is gone. Not
// registered: a clip with no database row. Hashing streams and runs off the calling thread.
class EvidenceCheck final {
public:
    explicit EvidenceCheck(std::shared_ptr<RecordingRepository> repository);

    // The clip at `path`, or every clip in and under the folder `path` together with every row
    // registered there. Derived files (".compressed.mp4", ".partial") and ".trash" folders are
    // not evidence and are skipped. Throws FileSystemError when `path` is neither a file, a
    // folder nor a registered clip.
    [[nodiscard]] QCoro::Task<QList<EvidenceFinding>> check(QString path);

    // For scripts: 0 all intact (or nothing to check), 1 something altered, 2 something missing,
    // 3 something not registered; the first that applies, in that order.
    [[nodiscard]] static int exitCode(const QList<EvidenceFinding>& findings);
    // "<verdict>\t<path>[\t<reason>]"
    [[nodiscard]] static QString reportLine(const EvidenceFinding& finding);
    // "<n> clips: <a> intact, <b> altered, <c> missing, <d> not registered"
    [[nodiscard]] static QString summaryLine(const QList<EvidenceFinding>& findings);

private:
    std::shared_ptr<RecordingRepository> m_repository;
};

} // namespace corvanta
