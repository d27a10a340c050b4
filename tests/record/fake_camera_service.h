/*
 * Scripted CameraService double for the record tests. `initialize` closes any open preview first,
 * makes a fresh CameraPreview, waits `openDelay`, and then either throws the scripted refusal for
 * that device id or marks the preview initialized. `dispose` waits `closeDelay` and then drops the
 * preview unless `closeFails` is set. `controllerChanged` is emitted when the preview appears and
 * when it is dropped. Each step appends a tag such as "initialize:0", "opened:0", "close:begin" or
 * "close:end" to `events`, which tests read in order or tally with `count`.
 */
#pragma once

#include "core/errors/app_error.h"
#include "features/record/domain/camera_preview.h"
#include "features/record/domain/camera_service.h"
#include "support/test_container.h"

#include <QCoroTimer>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <map>
#include <memory>

namespace corvanta::test {

// A camera service that follows a script: which devices exist, which refuse to open and with
// what, how long opening and closing take. It writes every call to `events` in order.
class FakeCameraService final : public CameraService {
public:
    QStringList deviceNames{QStringLiteral("Front"), QStringLiteral("Side")};
    std::map<QString, QString> refusals; // device id → error code
    std::chrono::milliseconds openDelay{0};
    std::chrono::milliseconds closeDelay{0};
    bool capturing = false;
    bool closeFails = false;
    QStringList events;

    QCoro::Task<std::vector<CameraDevice>> discoverDevices() override {
        events << QStringLiteral("discover");
        std::vector<CameraDevice> devices;
        // Device ids are the list positions as text, so the default names "Front" and "Side" yield
        // ids "0" and "1"; clearing `deviceNames` yields no device at all.
        for (qsizetype i = 0; i < deviceNames.size(); ++i) devices.push_back({QString::number(i), deviceNames[i]});
        co_return devices;
    }

    QCoro::Task<> initialize(QString deviceId, CameraConfiguration configuration) override {
        events << QStringLiteral("initialize:%1").arg(deviceId);
        lastConfiguration = configuration;
        // An open preview is closed first, so re-initializing logs close:begin and close:end
        // before the new preview appears.
        if (m_preview) co_await dispose();
        m_preview = std::make_unique<CameraPreview>();
        Q_EMIT controllerChanged();
        co_await pause(openDelay);
        // The refusal is thrown after the preview was made and the delay passed, so a refused
        // device leaves a non-null but uninitialized controller behind.
        if (auto refusal = refusals.find(deviceId); refusal != refusals.end())
            throw CameraError(refusal->second, QStringLiteral("camera %1 refused").arg(deviceId));
        m_preview->setInitialized(true);
        events << QStringLiteral("opened:%1").arg(deviceId);
    }

    QCoro::Task<> startVideoRecording(RecordingRequest request = {}) override {
        lastRequest = request;
        events << QStringLiteral("start");
        capturing = true;
        co_return;
    }

    QCoro::Task<QString> stopVideoRecording() override {
        events << QStringLiteral("stop");
        capturing = false;
        co_return QStringLiteral("/tmp/fake.mp4");
    }

    QCoro::Task<> dispose() override {
        if (!m_preview) co_return;
        events << QStringLiteral("close:begin");
        co_await pause(closeDelay);
        // A failing close throws before the reset, so `controller()` stays non-null and close:end
        // is never logged.
        if (closeFails) throw CameraError(QStringLiteral("CameraError"), QStringLiteral("close failed"));
        m_preview.reset();
        Q_EMIT controllerChanged();
        events << QStringLiteral("close:end");
    }

    [[nodiscard]] CameraPreview* controller() const override { return m_preview.get(); }
    [[nodiscard]] bool isCapturing() const override { return capturing; }

    [[nodiscard]] qsizetype count(const QString& event) const { return events.count(event); }

    CameraConfiguration lastConfiguration;
    RecordingRequest lastRequest;

private:
    static QCoro::Task<> pause(std::chrono::milliseconds delay) {
        if (delay.count() <= 0) co_return;
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(delay);
        co_await timer;
    }

    std::unique_ptr<CameraPreview> m_preview;
};

} // namespace corvanta::test
