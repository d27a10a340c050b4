/*
 * Checks RecordingStorage::finalize and sanitizePathSegment against fixed inputs. init gives each
 * test function a new temporary profile and writes a seeded random clip at the incoming path. The
 * tests run finalize to completion through test::runTask, then check the returned Recording and
 * the files on disk. The expected library layout is root/yyyy/MM/dd/<cleaned tracking number>/,
 * holding the video and a .metadata.json that shares its base name. The failure cases check that
 * the incoming clip survives and that no finished-looking files are left.
 */
#include "core/errors/app_error.h"
#include "features/library/domain/recording_storage.h"
#include "support/run_task.h"
#include "support/temp_profile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

using namespace corvanta;

namespace {

// Fixed local finish time, so the date folder is 2025/03/01 and every base name ends in
// _20250301_140322; requests derive startedAt and the weight time from it.
const QDateTime kFinished(QDate(2025, 3, 1), QTime(14, 3, 22), Qt::LocalTime);

// Seed 42 makes the bytes depend only on size: equal sizes give equal content, while the 1000-byte
// clip in sameSecondTakesTheUuidSuffix differs from the 307207-byte one.
QByteArray randomBytes(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(42);
    for (auto& b : bytes) b = static_cast<char>(generator.bounded(256));
    return bytes;
}

// Creates missing parent folders first, so tests can plant files deep inside a library tree that
// does not exist yet.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Returns an empty array when the file cannot be opened, so a missing file never compares equal to
// non-empty content.
QByteArray readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// Paths come back relative to root and sorted, and hidden files are included, so any leftover
// temporary file makes a list comparison fail.
QStringList filesUnder(const QString& root) {
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) files << QDir(root).relativeFilePath(it.next());
    files.sort();
    return files;
}

} // namespace

class TestRecordingStorage : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempProfile> m_profile;
    // Path of the captured clip that finalize consumes; tests that finalize twice must write it
    // again.
    QString m_incoming;
    // Bytes written to m_incoming, kept to compare with the stored video.
    QByteArray m_content;

    // A fresh storage rooted at the profile's documents folder on each call, so tests share no
    // storage state.
    RecordingStorage storage() const { return RecordingStorage(m_profile->folders().documents); }
    // Where clips land when the request's storageFolder is empty or blank.
    QString defaultRoot() const { return m_profile->folders().documents + QStringLiteral("/Velmora"); }

    // Every optional field is set. startedAt is 31.5 s before the finish and the weight is
    // measured 1.75 s before it, which the metadata shows as 14:03:20.250.
    RecordingStorage::FinalizeRequest fullRequest() const {
        return {.tempVideoPath = m_incoming,
                .trackingNumber = QStringLiteral("TH123456789"),
                .orderNumber = QStringLiteral("SO-1"),
                .isReturnedProduct = false,
                .startedAt = kFinished.addMSecs(-31500),
                .finishedAt = kFinished,
                .storageFolder = QString(),
                .stationName = QStringLiteral("โต๊ะแพ็ก 1"),
                .cameraId = QStringLiteral("cam-0"),
                .cameraName = QStringLiteral("USB Cam"),
                .resolutionWidth = 1920,
                .resolutionHeight = 1080,
                .fps = 30,
                .audioEnabled = true,
                .weightValue = 2.0,
                .weightUnit = QStringLiteral("kg"),
                .weightMeasuredAt = kFinished.addMSecs(-1750)};
    }

private Q_SLOTS:
    // Runs before each test function: 300*1024+7 = 307207 bytes, so the size is not a round
    // number.
    void init() {
        m_profile = std::make_unique<test::TempProfile>();
        m_incoming = m_profile->file(QStringLiteral("temp/capture.mp4"));
        m_content = randomBytes(300 * 1024 + 7);
        writeFile(m_incoming, m_content);
    }

    // Each row pairs a raw segment with its expected cleaned form; a run of replaced characters
    // collapses to one underscore.
    void sanitizePathSegment_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("trimmed, separators") << QStringLiteral("  AB:12/34  ") << QStringLiteral("AB_12_34");
        QTest::newRow("run of reserved") << QStringLiteral("a<>b") << QStringLiteral("a_b");
        QTest::newRow("trailing points and spaces") << QStringLiteral("name. . ") << QStringLiteral("name");
        QTest::newRow("points only") << QStringLiteral("...") << QStringLiteral("unknown");
        QTest::newRow("empty") << QString() << QStringLiteral("unknown");
        QTest::newRow("blanks") << QStringLiteral("   ") << QStringLiteral("unknown");
        // "../.." turns into ".._..": the slash becomes "_" and leading points stay. The trailing
        // points are then stripped, leaving ".._".
        QTest::newRow("climbing out") << QStringLiteral("../..") << QStringLiteral(".._");
        QTest::newRow("drive path") << QStringLiteral("C:\\x") << QStringLiteral("C_x");
        QTest::newRow("every reserved character") << QStringLiteral("a\"b|c?d*e\\f") << QStringLiteral("a_b_c_d_e_f");
        // The tab becomes "_", and the adjacent \x01\x1f run becomes a single "_", giving "a_b_".
        QTest::newRow("control characters") << QStringLiteral("a\tb\x01\x1f") << QStringLiteral("a_b_");
        QTest::newRow("nul") << QString(QStringLiteral("x") + QChar(0) + QStringLiteral("y")) << QStringLiteral("x_y");
        QTest::newRow("Thai kept") << QStringLiteral("พัสดุ 1") << QStringLiteral("พัสดุ 1");
        // Segments are capped at 80 characters.
        QTest::newRow("100 letters") << QString(100, u'a') << QString(80, u'a');
        // 78 letters plus " .bc" is 82 characters. The cut at 80 leaves 78 letters plus " .", and
        // that trailing space and point are then stripped.
        QTest::newRow("cut leaves no trailing point") << QString(78, u'a') + QStringLiteral(" .bc")
                                                     << QString(78, u'a');
        // 79 letters plus an emoji (two UTF-16 units) plus "b". A cut at 80 would split the pair,
        // so the whole emoji is dropped along with the "b".
        QTest::newRow("cut never splits a character")
            << QString(79, u'a') + QStringLiteral("😀b") << QString(79, u'a');
        // A reserved device base name gets "_" appended to it, and the extension is kept after
        // that.
        QTest::newRow("device name") << QStringLiteral("CON") << QStringLiteral("CON_");
        QTest::newRow("device name, any case, extension") << QStringLiteral("lpt1.x") << QStringLiteral("lpt1_.x");
        // "CON." plus 80 letters becomes "CON_." plus 80 letters, 85 in all, and the cut brings it
        // to 80. The device suffix is therefore added before the length cut.
        QTest::newRow("device name at the limit")
            << QStringLiteral("CON.") + QString(80, u'a') << QStringLiteral("CON_.") + QString(75, u'a');
        // Found by fuzz_path_segment.
        QTest::newRow("lone surrogates")
            << QString(3, QChar(0xD9D9)) + QStringLiteral("A") + QChar(0xDC00) << QStringLiteral("_A_");
        // Cutting 81 points plus "x" at 80 leaves only points. Stripping them empties the name, so
        // the "unknown" fallback is applied after the cut.
        QTest::newRow("points cut at the limit") << QString(81, u'.') + QStringLiteral("x") << QStringLiteral("unknown");
        // Only a whole base name matches a device name, not a prefix of a longer code.
        QTest::newRow("device name inside a code") << QStringLiteral("CONSOLE1") << QStringLiteral("CONSOLE1");
        QTest::newRow("COM0 is no device") << QStringLiteral("COM0") << QStringLiteral("COM0");
        // Any blank a trim would take, not only the space: the name must come out the same when
        // cleaned a second time.
        QTest::newRow("cut leaves no trailing blank")
            << QString(79, u'a') + QChar(0x2000) + QStringLiteral("bc") << QString(79, u'a');
        // Trailing blanks and points are stripped repeatedly, in any mix, until neither one ends
        // the name.
        QTest::newRow("point behind a blank") << QStringLiteral("a") + QChar(0x2000) + QStringLiteral(".")
                                              << QStringLiteral("a");
    }

    void sanitizePathSegment() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(corvanta::sanitizePathSegment(text), expected);
    }

    // The whole evidence file set for a clip with every value present, byte for byte.
    void finalizeBuildsTheLibraryEntry() {
        // finalize is asynchronous; runTask blocks until it yields the Recording or throws.
        const auto recording = test::runTask(storage().finalize(fullRequest()));

        // The folder comes from finishedAt's local date plus the cleaned tracking number; the file
        // name adds _yyyyMMdd_HHmmss from the same time.
        const QString folder = defaultRoot() + QStringLiteral("/2025/03/01/TH123456789");
        const QString video = folder + QStringLiteral("/TH123456789_20250301_140322.mp4");
        QCOMPARE(recording.localPath, video);
        QCOMPARE(recording.fileName, QStringLiteral("TH123456789_20250301_140322.mp4"));
        QCOMPARE(readFile(video), m_content);
        QVERIFY2(!QFile::exists(m_incoming), "the incoming file is deleted once the clip is in place");
        // Exactly two files: no .partial or .tmp names survive a successful finalize.
        QCOMPARE(filesUnder(defaultRoot()),
                 QStringList({QStringLiteral("2025/03/01/TH123456789/TH123456789_20250301_140322.metadata.json"),
                              QStringLiteral("2025/03/01/TH123456789/TH123456789_20250301_140322.mp4")}));

        // Lowercase hex SHA-256 of the bytes, which is the form the Recording and the metadata are
        // expected to carry.
        const QString digest = QString::fromLatin1(QCryptographicHash::hash(m_content, QCryptographicHash::Sha256).toHex());
        QCOMPARE(recording.sha256, digest);
        QCOMPARE(recording.fileSize, m_content.size());
        QCOMPARE(recording.durationSeconds, 31); // 31.5 s, fraction dropped
        // 36 characters is the hyphenated text form of a UUID.
        QCOMPARE(recording.uuid.size(), 36);
        QCOMPARE(recording.recordingStatus, StoredRecordingStatus::completed);
        QCOMPARE(recording.syncStatus, SyncStatus::localOnly);
        QCOMPARE(recording.compressionStatus, CompressionStatus::none);
        QCOMPARE(recording.orderNumber, std::optional<QString>(QStringLiteral("SO-1")));
        QCOMPARE(recording.cameraId, std::optional<QString>(QStringLiteral("cam-0")));
        QCOMPARE(recording.weightValue, std::optional<double>(2.0));
        QCOMPARE(recording.startedAt, kFinished.addMSecs(-31500));
        QVERIFY(!recording.compressedPath && !recording.syncProgress && !recording.uploadedAt);

        // Byte-exact metadata. It uses two-space indentation and a fixed key order. recordedAt is
        // finishedAt to the millisecond with no zone. camera is cameraName (cameraId is not
        // written), resolution is "WxH", and 2.0 keeps its decimal point.
        const QByteArray expected = QStringLiteral(
                                        "{\n"
                                        "  \"uuid\": \"%1\",\n"
                                        "  \"trackingNumber\": \"TH123456789\",\n"
                                        "  \"orderNumber\": \"SO-1\",\n"
                                        "  \"recordedAt\": \"2025-03-01T14:03:22.000\",\n"
                                        "  \"durationSeconds\": 31,\n"
                                        "  \"fileName\": \"TH123456789_20250301_140322.mp4\",\n"
                                        "  \"fileSize\": %2,\n"
                                        "  \"camera\": \"USB Cam\",\n"
                                        "  \"resolution\": \"1920x1080\",\n"
                                        "  \"fps\": 30,\n"
                                        "  \"audioEnabled\": true,\n"
                                        "  \"weightValue\": 2.0,\n"
                                        "  \"weightUnit\": \"kg\",\n"
                                        "  \"weightMeasuredAt\": \"2025-03-01T14:03:20.250\",\n"
                                        "  \"station\": \"โต๊ะแพ็ก 1\",\n"
                                        "  \"sha256\": \"%3\",\n"
                                        "  \"isReturnedProduct\": false\n"
                                        "}")
                                        .arg(recording.uuid)
                                        .arg(m_content.size())
                                        .arg(digest)
                                        .toUtf8();
        // The comparison is byte for byte, so formatting and key order are part of what finalize
        // must produce.
        QCOMPARE(readFile(folder + QStringLiteral("/TH123456789_20250301_140322.metadata.json")), expected);
    }

    // A simulated weight is marked in a last key; without a weight there is nothing to mark.
    void simulatedWeightIsMarked() {
        auto request = fullRequest();
        request.weightSimulated = true;
        const auto marked = test::runTask(storage().finalize(request));
        // chopped(4) removes ".mp4"; the metadata shares the video's base name.
        const QString metadata = marked.localPath.chopped(4) + QStringLiteral(".metadata.json");
        // weightSimulated is appended after isReturnedProduct, the last key in the unmarked
        // layout.
        QVERIFY2(readFile(metadata).endsWith("  \"isReturnedProduct\": false,\n  \"weightSimulated\": true\n}"),
                 readFile(metadata).constData());

        // The first finalize consumed the incoming clip, so it is rewritten. Moving the finish 5 s
        // gives a new base name instead of a same-second collision.
        writeFile(m_incoming, m_content);
        request.finishedAt = kFinished.addSecs(5);
        request.weightValue.reset();
        const auto unweighed = test::runTask(storage().finalize(request));
        // With weightSimulated still true but no weightValue, the key must not appear at all.
        QVERIFY(!readFile(unweighed.localPath.chopped(4) + QStringLiteral(".metadata.json")).contains("weightSimulated"));
    }

    // Absent values are written as null, never left out; a returned product is "returned".
    void finalizeWritesNullsForAbsentValues() {
        auto request = fullRequest();
        // " a/b " is cleaned to a_b for the folder and file name, but stays raw in trackingNumber
        // and in the JSON.
        request.trackingNumber = QStringLiteral(" a/b ");
        request.orderNumber = QString();
        request.isReturnedProduct = true;
        // 900 ms truncates to durationSeconds 0.
        request.startedAt = kFinished.addMSecs(-900);
        // Only blanks counts as no folder, so the documents default is used.
        request.storageFolder = QStringLiteral("   ");
        request.stationName = QString();
        request.cameraId.reset();
        request.cameraName.reset();
        request.resolutionWidth.reset();
        request.resolutionHeight.reset();
        request.fps = 15;
        request.audioEnabled = false;
        request.weightValue.reset();
        request.weightUnit.reset();
        request.weightMeasuredAt.reset();

        const auto recording = test::runTask(storage().finalize(request));

        QVERIFY2(recording.localPath.startsWith(defaultRoot() + QStringLiteral("/2025/03/01/a_b/")),
                 "a storage folder of blanks means the Documents default");
        // An empty orderNumber string becomes nullopt in the Recording and null in the JSON.
        QCOMPARE(recording.orderNumber, std::nullopt);
        QCOMPARE(recording.durationSeconds, 0);
        QCOMPARE(recording.recordingStatus, StoredRecordingStatus::returned);
        QVERIFY(recording.isReturnedProduct);
        // station stays "" for an empty stationName, while the unset optionals are written as
        // null.
        const QByteArray expected =
            QStringLiteral("{\n"
                           "  \"uuid\": \"%1\",\n"
                           "  \"trackingNumber\": \" a/b \",\n"
                           "  \"orderNumber\": null,\n"
                           "  \"recordedAt\": \"2025-03-01T14:03:22.000\",\n"
                           "  \"durationSeconds\": 0,\n"
                           "  \"fileName\": \"a_b_20250301_140322.mp4\",\n"
                           "  \"fileSize\": %2,\n"
                           "  \"camera\": null,\n"
                           "  \"resolution\": null,\n"
                           "  \"fps\": 15,\n"
                           "  \"audioEnabled\": false,\n"
                           "  \"weightValue\": null,\n"
                           "  \"weightUnit\": null,\n"
                           "  \"weightMeasuredAt\": null,\n"
                           "  \"station\": \"\",\n"
                           "  \"sha256\": \"%3\",\n"
                           "  \"isReturnedProduct\": true\n"
                           "}")
                .arg(recording.uuid)
                .arg(m_content.size())
                .arg(recording.sha256)
                .toUtf8();
        QCOMPARE(readFile(defaultRoot() + QStringLiteral("/2025/03/01/a_b/a_b_20250301_140322.metadata.json")),
                 expected);
    }

    // A second clip of the same parcel in the same second gets its own name; the first is untouched.
    void sameSecondTakesTheUuidSuffix() {
        // Both requests share the tracking number and finish second, so the second clip gets _
        // plus the first 8 characters of its own uuid.
        const auto first = test::runTask(storage().finalize(fullRequest()));
        const QByteArray second = randomBytes(1000);
        writeFile(m_incoming, second);
        const auto next = test::runTask(storage().finalize(fullRequest()));

        const QString expectedName = QStringLiteral("TH123456789_20250301_140322_%1.mp4").arg(next.uuid.left(8));
        QCOMPARE(next.fileName, expectedName);
        QCOMPARE(readFile(first.localPath), m_content);
        QCOMPARE(readFile(next.localPath), second);
        // completeBaseName drops ".mp4", so the metadata follows the suffixed name.
        QVERIFY(QFile::exists(QFileInfo(next.localPath).absolutePath() + QStringLiteral("/") +
                              QFileInfo(expectedName).completeBaseName() + QStringLiteral(".metadata.json")));
        QVERIFY(first.uuid != next.uuid);
    }

    // A stale file at the final metadata name is overwritten with the new content, and no .tmp
    // sibling remains.
    void leftoverMetadataIsReplaced() {
        const QString metadata =
            defaultRoot() + QStringLiteral("/2025/03/01/TH123456789/TH123456789_20250301_140322.metadata.json");
        writeFile(metadata, "stale");
        const auto recording = test::runTask(storage().finalize(fullRequest()));
        QVERIFY(readFile(metadata).contains(recording.uuid.toUtf8()));
        QVERIFY(!QFile::exists(metadata + QStringLiteral(".tmp")));
    }

    // Blanks around an explicit storage folder are trimmed before it is used as the root.
    void explicitStorageFolderIsTrimmed() {
        auto request = fullRequest();
        const QString root = m_profile->file(QStringLiteral("library"));
        request.storageFolder = QStringLiteral("  ") + root + QStringLiteral("  ");
        const auto recording = test::runTask(storage().finalize(request));
        QVERIFY2(recording.localPath.startsWith(root + QStringLiteral("/2025/03/01/TH123456789/")),
                 qPrintable(recording.localPath));
    }

    // Tracking numbers are scanned from labels: none may place a clip outside root/yyyy/MM/dd/.
    void trackingNumberStaysInsideTheLibrary_data() {
        QTest::addColumn<QString>("trackingNumber");
        QTest::newRow("parent folders") << QStringLiteral("../..");
        QTest::newRow("deep climb") << QStringLiteral("../../../../../../tmp/x");
        QTest::newRow("nested") << QStringLiteral("a/b");
        QTest::newRow("drive") << QStringLiteral("C:\\x");
        QTest::newRow("absolute") << QStringLiteral("/etc/passwd");
        QTest::newRow("control characters") << QStringLiteral("\n\r\x01TH1\x1f");
        // 200 characters exceed the 80-character cap.
        QTest::newRow("200 characters") << QString(200, u'9');
        // A lone point cleans to "unknown".
        QTest::newRow("point") << QStringLiteral(".");
    }

    void trackingNumberStaysInsideTheLibrary() {
        QFETCH(QString, trackingNumber);
        auto request = fullRequest();
        request.trackingNumber = trackingNumber;
        const auto recording = test::runTask(storage().finalize(request));

        const QFileInfo video(recording.localPath);
        const QDir clipFolder = video.absoluteDir();
        // The clip folder's name must equal the sanitizer's output for the same text.
        QCOMPARE(clipFolder.dirName(), corvanta::sanitizePathSegment(trackingNumber));
        // Canonical paths resolve ".." and links, so the parent must truly be the date folder.
        QCOMPARE(QFileInfo(clipFolder.absolutePath()).canonicalPath(),
                 QFileInfo(defaultRoot() + QStringLiteral("/2025/03/01")).canonicalFilePath());
        QVERIFY(video.canonicalFilePath().startsWith(QFileInfo(defaultRoot()).canonicalFilePath() + u'/'));
        // The Recording keeps the unmodified tracking number.
        QCOMPARE(recording.trackingNumber, trackingNumber);
    }

    void missingOrEmptyIncomingChangesNothing_data() {
        QTest::addColumn<bool>("exists");
        QTest::newRow("missing") << false;
        QTest::newRow("empty") << true;
    }

    // Missing and empty incoming clips must both raise FileSystemError with this exact message,
    // before any library folder is created.
    void missingOrEmptyIncomingChangesNothing() {
        QFETCH(bool, exists);
        QFile::remove(m_incoming);
        if (exists) writeFile(m_incoming, QByteArray());
        try {
            (void)test::runTask(storage().finalize(fullRequest()));
            QFAIL("finalize accepted a missing or empty file");
        } catch (const FileSystemError& e) {
            QCOMPARE(e.message(), QStringLiteral("Recorded video is missing or empty."));
        }
        QVERIFY2(!QFileInfo::exists(defaultRoot()), "nothing is created for a missing clip");
        // The incoming file is left as it was, so an empty one still exists afterwards.
        QCOMPARE(QFile::exists(m_incoming), exists);
    }

    // A regular file at the library root path makes folder creation fail, and the incoming clip
    // must stay byte-identical.
    void folderThatCannotBeMadeKeepsTheIncomingFile() {
        const QString blocker = m_profile->file(QStringLiteral("library"));
        writeFile(blocker, "a file where the library root should be");
        auto request = fullRequest();
        request.storageFolder = blocker;
        QVERIFY_THROWS_EXCEPTION(FileSystemError, test::runTask(storage().finalize(request)));
        QCOMPARE(readFile(m_incoming), m_content);
    }

    // On the library's volume the clip is moved, not copied (the same file, no room needed); when
    // the save fails after the clip got its library name, it stays where it was, to be saved later.
    void aClipOnTheLibrarysVolumeIsMovedAndKeptOnFailure() {
#ifdef Q_OS_WIN
        QSKIP("file identity by inode");
#else
        // Returns 0 when stat fails, so a nonzero value proves the path exists.
        const auto inode = [](const QString& path) {
            struct stat status {};
            return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : ino_t(0);
        };
        const auto incomingInode = inode(m_incoming);
        QVERIFY(incomingInode != 0);

        // The metadata's name is taken by a folder: the save fails after the clip got its name.
        auto request = fullRequest();
        // The clip folder, built the same way finalize lays it out.
        const QString folder = defaultRoot() + kFinished.toString(QStringLiteral("/yyyy/MM/dd/")) + request.trackingNumber;
        const QString metadataName =
            request.trackingNumber + kFinished.toString(QStringLiteral("_yyyyMMdd_HHmmss")) + QStringLiteral(".metadata.json");
        // A non-empty folder sitting at the metadata name makes the metadata save fail after the
        // video has its final name.
        QVERIFY(QDir().mkpath(folder + QLatin1Char('/') + metadataName + QStringLiteral("/inside")));
        QVERIFY_THROWS_EXCEPTION(FileSystemError, test::runTask(storage().finalize(request)));
        // The same inode and the same bytes mean the clip is back at the incoming path and was not
        // copied.
        QCOMPARE(inode(m_incoming), incomingInode);
        QCOMPARE(readFile(m_incoming), m_content);
        // No files remain under the root; empty folders may.
        QCOMPARE(filesUnder(defaultRoot()), QStringList());

        // With the blocker removed, the retry succeeds. The stored clip then has the incoming
        // inode, which shows it was renamed rather than copied.
        QVERIFY(QDir(folder + QLatin1Char('/') + metadataName).removeRecursively());
        const Recording saved = test::runTask(storage().finalize(request));
        QCOMPARE(inode(saved.localPath), incomingInode);
        QVERIFY(!QFileInfo::exists(m_incoming));
        QCOMPARE(readFile(saved.localPath), m_content);
#endif
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestRecordingStorage)
#include "tst_recording_storage.moc"
