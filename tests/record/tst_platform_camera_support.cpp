/*
 * Tests the camera helpers that need no camera. They cover camera name cleanup, choosing a format
 * from a camera's offered modes, and mapping platform error text to error codes. They also cover
 * MP4 inspection and the usable-recording check on clips ffmpeg makes, and cutting a capture to
 * its whole fragments. initTestCase, which QTest runs first whatever its place in the class, fills
 * the temporary folder that the recording tests read. Format lists are written in a compact text
 * form and parsed into options. The fragment test builds its box sequences byte by byte.
 */
#include "features/record/data/mp4_inspection.h"
#include "features/record/data/platform_camera_support.h"
#include "support/run_task.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace corvanta;

// Registered so CameraResolution can be a QTest data column.
Q_DECLARE_METATYPE(CameraResolution)

namespace {

// "NV12 1280x720 0-30; MJPEG 1920x1080 30" → format options.
std::vector<CameraFormatOption> parseFormats(const QString& text) {
    // Each item is "NAME WxH min-max", with a single rate when min and max are equal. Splitting on
    // '-' then yields one part, which serves as both first and last. Empty text yields no options
    // because empty parts are skipped. Names not listed fall through to UYVY.
    std::vector<CameraFormatOption> formats;
    for (const auto& item : text.split(';', Qt::SkipEmptyParts)) {
        const auto parts = item.trimmed().split(' ');
        const auto size = parts[1].split('x');
        const auto rates = parts[2].split('-');
        const QString name = parts[0];
        const auto pixel = name == "NV12"    ? QVideoFrameFormat::Format_NV12
                           : name == "I420"  ? QVideoFrameFormat::Format_YUV420P
                           : name == "MJPEG" ? QVideoFrameFormat::Format_Jpeg
                           : name == "YUYV"  ? QVideoFrameFormat::Format_YUYV
                                             : QVideoFrameFormat::Format_UYVY;
        // Each option is built from the size, the pixel format, then the first and last rate of
        // the range.
        formats.push_back({QSize(size[0].toInt(), size[1].toInt()), pixel, rates.first().toFloat(),
                           rates.last().toFloat()});
    }
    return formats;
}

// "-v error" keeps output to errors, and "-y" overwrites an earlier file. The result is true only
// if ffmpeg finishes within 60 s with exit code 0. If ffmpeg cannot start, the wait fails and so
// does the result.
bool runFfmpeg(const QStringList& arguments) {
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", QStringList{"-v", "error", "-y"} + arguments);
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0;
}

} // namespace

class TestPlatformCameraSupport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The name shown is the text before the first '<', trimmed. Text that is empty or blank after
    // that becomes "Camera".
    void cameraNames_data() {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("shown");
        QTest::newRow("path behind the name") << "Integrated Webcam <1234>" << "Integrated Webcam";
        QTest::newRow("only a path") << "  <device-path>" << "Camera";
        QTest::newRow("empty") << "" << "Camera";
        QTest::newRow("blanks") << "   " << "Camera";
        QTest::newRow("plain, trimmed") << "  HD Pro Webcam C920 " << "HD Pro Webcam C920";
        QTest::newRow("cut at the first <") << "USB Camera <a> <b>" << "USB Camera";
    }
    void cameraNames() {
        QFETCH(QString, platform);
        QFETCH(QString, shown);
        QCOMPARE(cleanCameraName(platform), shown);
    }

    // The expected value is an index into the parsed list, or -1 for no choice. In the webcam
    // list, 0 is YUYV Full HD at 5 fps, 1 MJPEG Full HD at 30, 2 YUYV 640x480, 3 MJPEG 1280x720
    // and 4 NV12 1280x720 at 10 fps. So veryHigh at 30 fps skips 0 for 1.
    void formatChoice_data() {
        QTest::addColumn<QString>("formats");
        QTest::addColumn<CameraResolution>("resolution");
        QTest::addColumn<int>("fps");
        QTest::addColumn<int>("expected");
        const QString webcam = "YUYV 1920x1080 5-5; MJPEG 1920x1080 30-30; YUYV 640x480 30-30; "
                               "MJPEG 1280x720 30-30; NV12 1280x720 10-10";
        QTest::newRow("full HD: MJPEG, not slow YUY2") << webcam << CameraResolution::veryHigh << 30 << 1;
        QTest::newRow("HD at 30: MJPEG beats 10 fps NV12") << webcam << CameraResolution::high << 30 << 3;
        QTest::newRow("HD at 10: raw NV12 preferred") << webcam << CameraResolution::high << 10 << 4;
        // YUY2 is converted to 4:2:0 on its way to the encoder: the exact size wins.
        QTest::newRow("SD: exact size in raw YUY2 over a larger MJPEG")
            << webcam << CameraResolution::medium << 30 << 2;
        QTest::newRow("only YUY2 exists") << "YUYV 640x480 30-30; YUYV 1280x720 30-30" << CameraResolution::high << 30 << 1;
        QTest::newRow("raw over MJPEG at equal size and rate")
            << "MJPEG 1280x720 30-30; NV12 1280x720 30-30" << CameraResolution::high << 30 << 1;
        QTest::newRow("max takes the largest")
            << "I420 320x240 0-30; MJPEG 3840x2160 30-30; I420 1280x720 0-30" << CameraResolution::max << 30 << 1;
        // Only the second range holds 60, so index 1 is chosen although both have the same size.
        QTest::newRow("frame rate range holding the request")
            << "I420 1280x720 0-15; I420 1280x720 30-60" << CameraResolution::high << 60 << 1;
        // With nothing offered there is no choice at all, rather than a default.
        QTest::newRow("nothing offered") << "" << CameraResolution::high << 30 << -1;
    }
    void formatChoice() {
        QFETCH(QString, formats);
        QFETCH(CameraResolution, resolution);
        QFETCH(int, fps);
        QFETCH(int, expected);
        const auto choice = chooseCameraFormat(parseFormats(formats), resolution, fps);
        // A missing choice compares as -1.
        QCOMPARE(choice ? int(*choice) : -1, expected);
    }

    // Each row gives the platform text, whether the device is still present, and the expected
    // code. Wording about access, permission or a busy device gives CameraAccessDenied, and other
    // text gives CameraError. A device that is gone gives CameraNotFound whatever the text says.
    void platformErrors_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("code");
        QTest::newRow("in use") << "Camera is in use by another application" << true << "CameraAccessDenied";
        QTest::newRow("permission") << "Permission denied" << true << "CameraAccessDenied";
        QTest::newRow("busy") << "Could not open device: Device or resource busy" << true << "CameraAccessDenied";
        QTest::newRow("access is denied") << "Access is denied." << true << "CameraAccessDenied";
        QTest::newRow("not authorized") << "The app is not authorized to use the camera" << true << "CameraAccessDenied";
        QTest::newRow("other failure") << "Internal data stream error." << true << "CameraError";
        QTest::newRow("unplugged wins") << "Permission denied" << false << "CameraNotFound";
    }
    void platformErrors() {
        QFETCH(QString, text);
        QFETCH(bool, present);
        QFETCH(QString, code);
        const CameraError error = cameraErrorFromPlatform(text, present);
        QCOMPARE(error.code(), code);
        // The description keeps the platform's text unchanged.
        QCOMPARE(error.description(), text);
    }

    void emptyPlatformTextStillDescribesTheFailure() {
        // Empty platform text still yields a non-empty description, so the user sees some reason.
        QVERIFY(!cameraErrorFromPlatform("", true).description().isEmpty());
        QCOMPARE(cameraErrorFromPlatform("", false).code(), QStringLiteral("CameraNotFound"));
    }

    // recordedSeconds -1 stands for an unknown recording time, and reason is a fragment the
    // returned reason must contain. For example, good.mp4 lasts 3 s, so checking it against 0.5 s
    // recorded fails as longer than recorded.
    void recordingCheck_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<double>("recordedSeconds");
        QTest::addColumn<QString>("reason"); // empty: usable
        QTest::newRow("complete clip") << "good.mp4" << 3.0 << "";
        QTest::newRow("no recording time known") << "good.mp4" << -1.0 << "";
        QTest::newRow("cut off before the index") << "truncated.mp4" << 3.0 << "no index";
        QTest::newRow("sound only") << "audio.mp4" << 3.0 << "no video stream";
        QTest::newRow("empty sound track") << "empty-audio.mp4" << 3.0 << "soun stream is empty";
        QTest::newRow("longer than recorded") << "good.mp4" << 0.5 << "recorded for 0.5 s";
    }
    void recordingCheck() {
        QFETCH(QString, file);
        QFETCH(double, recordedSeconds);
        QFETCH(QString, reason);
        const QString path = m_dir.filePath(file);
        // A negative time becomes an empty optional, meaning no length check.
        const auto recorded = recordedSeconds < 0 ? std::nullopt : std::optional<double>(recordedSeconds);
        const auto found = unusableRecordingReason(inspectMp4File(path), recorded);
        // For a usable clip, the pure check finds no reason and the async check completes without
        // throwing.
        if (reason.isEmpty()) {
            QVERIFY2(!found, qPrintable(found.value_or(QString())));
            test::runTask(ensureUsableRecording(path, recorded));
            return;
        }
        // For an unusable clip, the pure check must name the reason. The async check must then
        // throw RecordingUnusable with the file's path in its description.
        QVERIFY2(found && found->contains(reason), qPrintable(found.value_or("usable")));
        try {
            test::runTask(ensureUsableRecording(path, recorded));
            QFAIL("an unusable clip was accepted");
        } catch (const CameraError& e) {
            QCOMPARE(e.code(), QStringLiteral("RecordingUnusable"));
            QVERIFY2(e.description().contains(path), "the kept file is named");
        }
    }

    void completeClipIndexMatchesTheClip() {
        // good.mp4 comes from initTestCase: 3 s of video at 10 fps plus a sine sound track.
        const auto summary = inspectMp4File(m_dir.filePath("good.mp4"));
        QVERIFY(summary.hasIndex);
        QCOMPARE(summary.tracks.size(), std::size_t(2));
        QCOMPARE(summary.tracks[0].handler, QByteArray("vide"));
        QCOMPARE(summary.tracks[0].sampleCount, 30u); // 3 s at 10 fps
        // The track's duration must be within 0.05 s of the 3 s asked from ffmpeg.
        QVERIFY(qAbs(summary.tracks[0].durationSeconds() - 3.0) < 0.05);
        QCOMPARE(summary.tracks[1].handler, QByteArray("soun"));
    }

    // A capture's usable beginning: the index and whole fragments only; an index alone holds no picture.
    void captureCutToWholeFragments_data() {
        QTest::addColumn<QStringList>("boxes"); // type:payload bytes; a trailing "!" leaves the box cut short
        QTest::addColumn<int>("wholeBoxes");    // how many boxes the usable beginning holds
        QTest::newRow("index only") << QStringList{"ftyp:8", "moov:40"} << 0;
        QTest::newRow("one fragment") << QStringList{"ftyp:8", "moov:40", "moof:16", "mdat:100"} << 4;
        QTest::newRow("fragment cut in its data") << QStringList{"ftyp:8", "moov:40", "moof:16", "mdat:100", "moof:16", "mdat:100!"} << 4;
        QTest::newRow("fragment without its data") << QStringList{"ftyp:8", "moov:40", "moof:16", "mdat:100", "moof:16"} << 4;
        QTest::newRow("no index") << QStringList{"ftyp:8", "moof:16", "mdat:100"} << 0;
    }
    // Each box is a 4-byte big-endian size covering its 8 header bytes plus payload, then its
    // 4-byte type, then filler bytes. A box marked cut keeps only its first half. For "fragment
    // cut in its data", the first four boxes take 16+48+24+108 = 196 bytes; a further 24 and 54
    // follow, but 196 is expected.
    void captureCutToWholeFragments() {
        QFETCH(QStringList, boxes);
        QFETCH(int, wholeBoxes);
        QByteArray bytes;
        qint64 expected = 0;
        for (int i = 0; i < boxes.size(); ++i) {
            const auto parts = boxes[i].split(QLatin1Char(':'));
            const bool cut = parts[1].endsWith(QLatin1Char('!'));
            const int payload = QString(parts[1]).remove(QLatin1Char('!')).toInt();
            QByteArray box(8 + payload, '\x5a');
            qToBigEndian<quint32>(quint32(box.size()), box.data());
            box.replace(4, 4, parts[0].toLatin1());
            bytes += cut ? box.left(box.size() / 2) : box;
            // The expected length is the byte count after the last whole box; with no whole boxes
            // it stays 0.
            if (i < wholeBoxes) expected = bytes.size();
        }
        const QString path = m_dir.filePath(QStringLiteral("boxes.mp4"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        // The file name is reused, and Truncate clears the previous row's bytes.
        QCOMPARE(completeFragmentsLength(path), expected);
    }

    void unreadableFileIsAFileSystemError() {
        // A file that cannot be read raises a FileSystemError rather than returning an empty
        // summary.
        QVERIFY_THROWS_EXCEPTION(FileSystemError, (void)inspectMp4File(m_dir.filePath("missing.mp4")));
    }

    // Needs ffmpeg with the lavfi test sources and libx264. If it fails, every test that reads
    // these files loses its input.
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QVERIFY(runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=10", "-f", "lavfi", "-i",
                           "sine=frequency=440:sample_rate=8000", "-t", "3", "-c:v", "libx264", "-preset",
                           "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", m_dir.filePath("good.mp4")}));
        QVERIFY(runFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=8000", "-t", "3", "-c:a", "aac",
                           m_dir.filePath("audio.mp4")}));
        QFile good(m_dir.filePath("good.mp4"));
        QVERIFY(good.open(QIODevice::ReadOnly));
        const QByteArray bytes = good.readAll();
        // ffmpeg writes the index last, so the first half has none.
        QFile truncated(m_dir.filePath("truncated.mp4"));
        QVERIFY(truncated.open(QIODevice::WriteOnly));
        // Keeping the first half of the complete clip gives a file with video data but no index.
        truncated.write(bytes.left(bytes.size() / 2));
        // A sound track without a codec description, as a failed platform recording leaves it.
        QByteArray emptyAudio = bytes;
        const auto firstStsd = emptyAudio.indexOf("stsd");
        // The second "stsd" match is the one changed. In the MP4 layout, the four bytes 8 to 11
        // after a sample description box's type hold its entry count. Zeroing them leaves that
        // track with no codec description.
        const auto secondStsd = emptyAudio.indexOf("stsd", firstStsd + 4);
        QVERIFY(secondStsd > 0);
        for (int i = 0; i < 4; ++i) emptyAudio[secondStsd + 8 + i] = 0;
        QFile broken(m_dir.filePath("empty-audio.mp4"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write(emptyAudio);
    }

private:
    // Holds every generated file for the class's lifetime and is removed with it.
    QTemporaryDir m_dir;
};

// Nothing here needs a GUI, so a core application is enough.
QTEST_GUILESS_MAIN(TestPlatformCameraSupport)
#include "tst_platform_camera_support.moc"
