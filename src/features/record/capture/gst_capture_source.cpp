// Cameras and microphone on Linux: GStreamer pipelines the program builds itself, delivering to
// app sinks whose callbacks run on GStreamer's streaming threads.
#include <QtGlobal>
#ifndef Q_OS_WIN

#include "features/record/capture/capture_source.h"

#include "core/async/run_on.h"
#include "core/errors/app_error.h"

#include <QPointer>
#include <QVideoFrameFormat>

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <atomic>
#include <cmath>
#include <cstring>

namespace corvanta {

namespace {

// `gst_init_check` runs once, inside a function-local static. A failed start is cached, so every
// later call throws again without retrying.
void ensureGstreamer() {
    static const bool ready = [] {
        GError* error = nullptr;
        const bool ok = gst_init_check(nullptr, nullptr, &error);
        if (error) g_error_free(error);
        return ok;
    }();
    if (!ready) throw CameraError(QStringLiteral("CameraError"), QStringLiteral("GStreamer could not be started."));
}

// A JPEG structure is reported as "MJPG" whatever its format field says; a raw structure without a
// format string gives an empty string.
QString pixelFormatOf(const GstStructure* structure, const gchar* format) {
    if (gst_structure_has_name(structure, "image/jpeg")) return QStringLiteral("MJPG");
    return format ? QString::fromLatin1(format) : QString();
}

// Folds every positive rate into the min/max pair, where a minFps of 0 means none has been seen
// yet. Lists recurse, and a range contributes both ends. For example, the list {30/1, 15/1} gives
// min 15 and max 30. Zero denominators and other value types add nothing.
void addFrameRates(const GValue* rate, double& minFps, double& maxFps) {
    auto take = [&](double fps) {
        if (fps <= 0) return;
        minFps = minFps <= 0 ? fps : std::min(minFps, fps);
        maxFps = std::max(maxFps, fps);
    };
    auto fraction = [](const GValue* v) {
        const int d = gst_value_get_fraction_denominator(v);
        return d ? double(gst_value_get_fraction_numerator(v)) / d : 0.0;
    };
    if (!rate) return;
    if (GST_VALUE_HOLDS_FRACTION(rate)) {
        take(fraction(rate));
    } else if (GST_VALUE_HOLDS_LIST(rate)) {
        for (guint i = 0; i < gst_value_list_get_size(rate); ++i) addFrameRates(gst_value_list_get_value(rate, i), minFps, maxFps);
    } else if (GST_VALUE_HOLDS_FRACTION_RANGE(rate)) {
        take(fraction(gst_value_get_fraction_range_min(rate)));
        take(fraction(gst_value_get_fraction_range_max(rate)));
    }
}

// Formats with a fixed size; ranges of sizes are left out (cameras list fixed modes).
std::vector<CaptureFormat> formatsOf(GstCaps* caps) {
    std::vector<CaptureFormat> formats;
    if (!caps) return formats;
    for (guint i = 0; i < gst_caps_get_size(caps); ++i) {
        const GstStructure* s = gst_caps_get_structure(caps, i);
        // Only raw video and JPEG structures are kept.
        if (!gst_structure_has_name(s, "video/x-raw") && !gst_structure_has_name(s, "image/jpeg")) continue;
        int width = 0;
        int height = 0;
        // A width or height given as a range fails `gst_structure_get_int`, so that structure is
        // skipped.
        if (!gst_structure_get_int(s, "width", &width) || !gst_structure_get_int(s, "height", &height)) continue;
        CaptureFormat base;
        base.size = QSize(width, height);
        addFrameRates(gst_structure_get_value(s, "framerate"), base.minFps, base.maxFps);
        const GValue* format = gst_structure_get_value(s, "format");
        // A list of pixel formats yields one entry per format, sharing size and rates; for
        // example, 640x480 with {YUY2, NV12} gives two formats.
        if (format && GST_VALUE_HOLDS_LIST(format)) {
            for (guint k = 0; k < gst_value_list_get_size(format); ++k) {
                CaptureFormat f = base;
                f.pixelFormat = pixelFormatOf(s, g_value_get_string(gst_value_list_get_value(format, k)));
                formats.push_back(f);
            }
        } else {
            base.pixelFormat = pixelFormatOf(s, format && G_VALUE_HOLDS_STRING(format) ? g_value_get_string(format) : nullptr);
            formats.push_back(base);
        }
    }
    return formats;
}

// Pops at most one queued error without waiting, and returns empty text when none is queued.
QString takeBusError(GstElement* pipeline) {
    GstBus* bus = gst_element_get_bus(pipeline);
    QString text;
    if (GstMessage* message = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR)) {
        GError* error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        if (error) {
            text = QString::fromUtf8(error->message);
            g_error_free(error);
        }
        gst_message_unref(message);
    }
    gst_object_unref(bus);
    return text;
}

// A missing element factory becomes a CameraError naming the factory instead of a null element
// being used.
GstElement* make(const char* factory) {
    GstElement* element = gst_element_factory_make(factory, nullptr);
    if (!element)
        throw CameraError(QStringLiteral("CameraError"),
                          QStringLiteral("The GStreamer element %1 is missing.").arg(QString::fromLatin1(factory)));
    return element;
}

// The filter keeps its own reference to the caps, so the parsed caps are released here.
GstElement* capsFilter(const QString& caps) {
    GstElement* filter = make("capsfilter");
    GstCaps* parsed = gst_caps_from_string(caps.toLatin1().constData());
    g_object_set(filter, "caps", parsed, nullptr);
    gst_caps_unref(parsed);
    return filter;
}

// The frame rate to ask for: the wanted one when the format allows it, else the nearest it has.
QString rateFor(const CaptureFormat& format, double wanted) {
    // A 0.01 tolerance treats rates at the bounds as inside them. When maxFps is 0 (no known
    // rates), the wanted rate passes through unchanged. For example, with a 15–30 range and 60
    // wanted, |60−15|=45 exceeds |60−30|=30, so the result is "30/1".
    double fps = wanted;
    if (format.maxFps > 0 && (fps < format.minFps - 0.01 || fps > format.maxFps + 0.01))
        fps = std::abs(fps - format.minFps) < std::abs(fps - format.maxFps) ? format.minFps : format.maxFps;
    int n = 0;
    int d = 1;
    gst_util_double_to_fraction(fps, &n, &d);
    return QStringLiteral("%1/%2").arg(n).arg(d);
}

// One pipeline with a bus watched from GStreamer's threads; errors reach the owner as `failed`.
class GstSourceBase : public CaptureSource {
public:
    using CaptureSource::CaptureSource;
    // Stops synchronously on whichever thread destroys the source, unlike `close`, which moves the
    // wait off the calling thread.
    ~GstSourceBase() override { stopNow(); }

    QCoro::Task<> close() override {
        // Set before the pipeline stops, so sample callbacks still running drop their data.
        // Exchanging the pointer makes a second `close` a no-op.
        m_closed.store(true);
        GstElement* pipeline = std::exchange(m_pipeline, nullptr);
        if (!pipeline) co_return;
        // Going to NULL joins the streaming threads, which can take a moment: off the UI thread.
        auto stopping = runInBackground([pipeline] {
            gst_element_set_state(pipeline, GST_STATE_NULL);
            gst_object_unref(pipeline);
        });
        co_await std::move(stopping);
    }

protected:
    void stopNow() {
        m_closed.store(true);
        if (GstElement* pipeline = std::exchange(m_pipeline, nullptr)) {
            gst_element_set_state(pipeline, GST_STATE_NULL);
            gst_object_unref(pipeline);
        }
    }

    // Builds with `build` and starts the pipeline in the background; throws CameraError(code).
    QCoro::Task<> startPipeline(std::function<GstElement*()> build, QString failureCode) {
        ensureGstreamer();
        // Cleared so a source that was closed delivers again after a later open.
        m_closed.store(false);
        // Lets the code after the background wait see that the source was destroyed meanwhile.
        QPointer<GstSourceBase> self(this);
        // `build` runs on the background thread. Anything it throws, and the CameraError below,
        // resurface at the co_await.
        auto starting = runInBackground([build = std::move(build), failureCode]() -> GstElement* {
            GstElement* pipeline = build();
            const GstStateChangeReturn result = gst_element_set_state(pipeline, GST_STATE_PLAYING);
            bool failed = result == GST_STATE_CHANGE_FAILURE;
            // An asynchronous change waits up to 5 seconds. Only FAILURE counts, so a wait that
            // times out still treats the pipeline as started.
            if (!failed && result == GST_STATE_CHANGE_ASYNC)
                failed = gst_element_get_state(pipeline, nullptr, nullptr, 5 * GST_SECOND) == GST_STATE_CHANGE_FAILURE;
            if (failed) {
                // Read before teardown; the generic text is used when the bus holds no error.
                QString text = takeBusError(pipeline);
                gst_element_set_state(pipeline, GST_STATE_NULL);
                gst_object_unref(pipeline);
                throw CameraError(failureCode, text.isEmpty() ? QStringLiteral("The device could not be started.") : text);
            }
            return pipeline;
        });
        GstElement* pipeline = co_await std::move(starting);
        // The source is gone, so the started pipeline is stopped here and the open fails with
        // StateError.
        if (!self) {
            gst_element_set_state(pipeline, GST_STATE_NULL);
            gst_object_unref(pipeline);
            throw StateError(QStringLiteral("The camera was closed while it was opening."));
        }
        m_pipeline = pipeline;
        GstBus* bus = gst_element_get_bus(pipeline);
        // The sync handler runs on whatever thread posts a message, and it drops every message.
        // From here on, errors reach `reportFailure` instead of the bus queue.
        gst_bus_set_sync_handler(bus, &GstSourceBase::onBusMessage, this, nullptr);
        gst_object_unref(bus);
        // An error posted before the handler was set.
        if (const QString early = takeBusError(pipeline); !early.isEmpty()) reportFailure(early);
    }

    // Ignored once closed. The queued call moves `failed` onto the thread that owns the source;
    // with `this` as context, the call is skipped if the source is destroyed before delivery.
    void reportFailure(const QString& text) {
        if (m_closed.load()) return;
        QMetaObject::invokeMethod(
            this, [this, text] { Q_EMIT failed(QStringLiteral("CameraError"), text); }, Qt::QueuedConnection);
    }

    // Every message is released and dropped; only errors are reported, and all other message types
    // are discarded.
    static GstBusSyncReply onBusMessage(GstBus*, GstMessage* message, gpointer data) {
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
            GError* error = nullptr;
            gst_message_parse_error(message, &error, nullptr);
            static_cast<GstSourceBase*>(data)->reportFailure(error ? QString::fromUtf8(error->message)
                                                                  : QStringLiteral("The device failed."));
            if (error) g_error_free(error);
        }
        gst_message_unref(message);
        return GST_BUS_DROP;
    }

    // `m_pipeline` is only touched from the owning side. `m_closed` is atomic because streaming
    // threads read it.
    GstElement* m_pipeline = nullptr;
    std::atomic<bool> m_closed{false};
};

class GstCameraSource final : public GstSourceBase {
public:
    // The shared handle keeps the device object alive for as long as this source exists.
    GstCameraSource(std::shared_ptr<void> device, CaptureFormat format, double fps)
        : m_device(std::move(device)), m_format(std::move(format)), m_fps(fps) {}

    // Values are copied into locals so the build lambda, which runs on a background thread, owns
    // them. It still uses `this` for `configureSink`.
    QCoro::Task<> open() override {
        // The handle must come from `listCameras`, which stores a GstDevice in it.
        auto* device = static_cast<GstDevice*>(m_device.get());
        const CaptureFormat format = m_format;
        const QString rate = rateFor(format, m_fps);
        const QSize preview = previewSize(format.size);
        auto build = [this, device, format, rate, preview]() -> GstElement* {
            GstElement* pipeline = gst_pipeline_new(nullptr);
            GstElement* source = gst_device_create_element(device, nullptr);
            if (!source) {
                gst_object_unref(pipeline);
                throw CameraError(QStringLiteral("CameraError"), QStringLiteral("The camera could not be opened."));
            }
            const QString sizeCaps = QStringLiteral("width=%1,height=%2,framerate=%3")
                                         .arg(format.size.width())
                                         .arg(format.size.height())
                                         .arg(rate);
            // For example, {1280x720, YUY2} at 30 fps asks for
            // "video/x-raw,format=YUY2,width=1280,height=720,framerate=30/1"; MJPG asks for
            // image/jpeg at the same size and rate.
            GstElement* wanted = capsFilter(format.isCompressed()
                                                ? QStringLiteral("image/jpeg,") + sizeCaps
                                                : QStringLiteral("video/x-raw,format=%1,").arg(format.pixelFormat) + sizeCaps);
            GstElement* convert = make("videoconvert");
            // Forcing I420 here gives the record sink the layout that CapturedFrame describes.
            GstElement* i420 = capsFilter(QStringLiteral("video/x-raw,format=I420"));
            // Splits the converted picture into a record branch and a preview branch.
            GstElement* tee = make("tee");
            GstElement* recordQueue = make("queue");
            GstElement* recordSink = make("appsink");
            GstElement* previewQueue = make("queue");
            // The preview needs fewer and smaller pictures: fewer first, then the cheapest scaling.
            GstElement* previewRate = make("videorate");
            // Drop-only means frames are discarded to stay at 15 fps or below and are never
            // duplicated.
            g_object_set(previewRate, "max-rate", 15, "drop-only", TRUE, nullptr);
            GstElement* scale = make("videoscale");
            g_object_set(scale, "method", 0 /* nearest */, nullptr);
            GstElement* previewConvert = make("videoconvert");
            // BGRx at the preview size matches the Format_BGRX8888 frames that `onPreviewSample`
            // builds.
            GstElement* previewCaps = capsFilter(QStringLiteral("video/x-raw,format=BGRx,width=%1,height=%2")
                                                     .arg(preview.width())
                                                     .arg(preview.height()));
            GstElement* previewSink = make("appsink");
            // Each queue holds 3 buffers with no byte or time limit. Leaking downstream drops the
            // oldest, so a slow branch does not stall the other.
            for (GstElement* queue : {recordQueue, previewQueue})
                g_object_set(queue, "max-size-buffers", 3u, "max-size-bytes", 0u, "max-size-time", guint64(0), "leaky",
                             2 /* downstream */, nullptr);
            gst_bin_add_many(GST_BIN(pipeline), source, wanted, convert, i420, tee, recordQueue, recordSink, previewQueue,
                             previewRate, scale, previewConvert, previewCaps, previewSink, nullptr);
            // Linking is chained with &&, so nothing more is linked after the first failure.
            bool linked = gst_element_link(source, wanted);
            GstElement* last = wanted;
            // A JPEG stream is decoded before conversion, so both kinds of stream enter `convert`
            // as raw video.
            if (format.isCompressed()) {
                GstElement* decode = make("jpegdec");
                gst_bin_add(GST_BIN(pipeline), decode);
                linked = linked && gst_element_link(last, decode);
                last = decode;
            }
            linked = linked && gst_element_link_many(last, convert, i420, tee, nullptr) &&
                     gst_element_link_many(tee, recordQueue, recordSink, nullptr) &&
                     gst_element_link_many(tee, previewQueue, previewRate, scale, previewConvert, previewCaps, previewSink,
                                           nullptr);
            if (!linked) {
                // Unreffing the pipeline also frees the elements already added to its bin.
                gst_object_unref(pipeline);
                throw CameraError(QStringLiteral("CameraError"),
                                  QStringLiteral("The camera's picture format %1 cannot be used.").arg(format.pixelFormat));
            }
            // Both callbacks receive `this` and run on streaming threads.
            configureSink(recordSink, &GstCameraSource::onRecordSample);
            configureSink(previewSink, &GstCameraSource::onPreviewSample);
            return pipeline;
        };
        auto starting = startPipeline(build, QStringLiteral("CameraError"));
        co_await std::move(starting);
    }

private:
    // Scales the width to 640 and rounds the height down to even, at least 2. For example,
    // 1920x1080 gives 640x360, and 1280x1023 gives 640*1023/1280 = 511, rounded to 510. Widths of
    // 640 or less are kept.
    static QSize previewSize(QSize size) {
        if (size.width() <= previewWidth) return size;
        const int height = (previewWidth * size.height() / size.width()) & ~1;
        return {previewWidth, qMax(2, height)};
    }

    void configureSink(GstElement* sink, GstFlowReturn (*onSample)(GstAppSink*, gpointer)) {
        // Samples are handed over as they arrive, without clock sync. At most 2 wait, older ones
        // are dropped when the callback lags, and no last sample is retained.
        g_object_set(sink, "sync", FALSE, "max-buffers", 2u, "drop", TRUE, "enable-last-sample", FALSE, nullptr);
        GstAppSinkCallbacks callbacks{};
        callbacks.new_sample = onSample;
        gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, this, nullptr);
    }

    static GstFlowReturn onRecordSample(GstAppSink* sink, gpointer data) {
        auto* self = static_cast<GstCameraSource*>(data);
        GstSample* sample = gst_app_sink_pull_sample(sink);
        if (!sample) return GST_FLOW_EOS;
        // Stamped right after the pull, before any copying, to sit as close to arrival as
        // possible.
        const qint64 arrived = captureClockNs();
        GstVideoInfo info;
        GstVideoFrame video;
        // A closed source, or a frame that cannot be mapped, skips delivery, but the sample is
        // still released below.
        if (!self->m_closed.load() && gst_video_info_from_caps(&info, gst_sample_get_caps(sample)) &&
            gst_video_frame_map(&video, &info, gst_sample_get_buffer(sample), GST_MAP_READ)) {
            CapturedFrame frame;
            frame.size = QSize(GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info));
            frame.capturedNs = arrived;
            // The output is tightly packed. For 640x480 that is 307200 Y bytes plus 2×76800 chroma
            // bytes, 460800 in all.
            frame.i420.resize(i420Bytes(frame.size));
            char* out = frame.i420.data();
            for (guint plane = 0; plane < 3; ++plane) {
                const int rows = GST_VIDEO_FRAME_COMP_HEIGHT(&video, plane);
                const int rowBytes = GST_VIDEO_FRAME_COMP_WIDTH(&video, plane);
                const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&video, plane);
                const auto* in = static_cast<const char*>(GST_VIDEO_FRAME_PLANE_DATA(&video, plane));
                // Source rows may be padded to `stride`; only `rowBytes` of each row is copied,
                // advancing `out` contiguously.
                for (int y = 0; y < rows; ++y, out += rowBytes) std::memcpy(out, in + qsizetype(y) * stride, size_t(rowBytes));
            }
            gst_video_frame_unmap(&video);
            // Emitted only for the first frame this object delivers; `m_seenFrame` is never reset,
            // so a reopen emits nothing.
            if (!self->m_seenFrame.exchange(true)) {
                const QSize size = frame.size;
                QMetaObject::invokeMethod(self, [self, size] { Q_EMIT self->firstFrame(size); }, Qt::QueuedConnection);
            }
            // Runs synchronously on the streaming thread while the sample is still held.
            if (self->m_handlers.frame) self->m_handlers.frame(frame);
        }
        gst_sample_unref(sample);
        return GST_FLOW_OK;
    }

    static GstFlowReturn onPreviewSample(GstAppSink* sink, gpointer data) {
        auto* self = static_cast<GstCameraSource*>(data);
        GstSample* sample = gst_app_sink_pull_sample(sink);
        if (!sample) return GST_FLOW_EOS;
        GstVideoInfo info;
        GstVideoFrame video;
        // Without a preview handler, the sample is released without being mapped.
        if (!self->m_closed.load() && self->m_handlers.preview &&
            gst_video_info_from_caps(&info, gst_sample_get_caps(sample)) &&
            gst_video_frame_map(&video, &info, gst_sample_get_buffer(sample), GST_MAP_READ)) {
            const QSize size(GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info));
            QVideoFrame frame(QVideoFrameFormat(size, QVideoFrameFormat::Format_BGRX8888));
            if (frame.map(QVideoFrame::WriteOnly)) {
                const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&video, 0);
                const auto* in = static_cast<const char*>(GST_VIDEO_FRAME_PLANE_DATA(&video, 0));
                // BGRx is 4 bytes per pixel; the copy never exceeds the destination's line length.
                const int rowBytes = qMin(frame.bytesPerLine(0), size.width() * 4);
                for (int y = 0; y < size.height(); ++y)
                    std::memcpy(frame.bits(0) + qsizetype(y) * frame.bytesPerLine(0), in + qsizetype(y) * stride,
                                size_t(rowBytes));
                frame.unmap();
                // Handed over after unmapping, so the handler receives a complete picture.
                self->m_handlers.preview(frame);
            }
            gst_video_frame_unmap(&video);
        }
        gst_sample_unref(sample);
        return GST_FLOW_OK;
    }

    std::shared_ptr<void> m_device;
    CaptureFormat m_format;
    double m_fps;
    std::atomic<bool> m_seenFrame{false};
};

class GstMicrophoneSource final : public GstSourceBase {
public:
    QCoro::Task<> open() override {
        auto build = [this]() -> GstElement* {
            GError* error = nullptr;
            // Converts and resamples to 16-bit mono at 48000 Hz, matching CapturedAudio and
            // `captureAudioRate`.
            GstElement* pipeline = gst_parse_launch(
                "autoaudiosrc name=microphone ! audioconvert ! audioresample ! "
                "audio/x-raw,format=S16LE,rate=48000,channels=1,layout=interleaved ! appsink name=sound",
                &error);
            // Any parse error counts as failure, even when a pipeline was returned, and is
            // reported as "NoMicrophone".
            if (error) {
                const QString text = QString::fromUtf8(error->message);
                g_error_free(error);
                if (pipeline) gst_object_unref(pipeline);
                throw CameraError(QStringLiteral("NoMicrophone"), text);
            }
            // This lookup adds a reference, released after configuring; the bin keeps its own.
            GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sound");
            // Unlike the camera sinks, no buffer limit or dropping is set, so audio samples queue
            // instead of being discarded.
            g_object_set(sink, "sync", FALSE, "enable-last-sample", FALSE, nullptr);
            GstAppSinkCallbacks callbacks{};
            callbacks.new_sample = &GstMicrophoneSource::onSample;
            gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, this, nullptr);
            gst_object_unref(sink);
            return pipeline;
        };
        // Start failures of the microphone also report the "NoMicrophone" code.
        auto starting = startPipeline(build, QStringLiteral("NoMicrophone"));
        co_await std::move(starting);
    }

private:
    static GstFlowReturn onSample(GstAppSink* sink, gpointer data) {
        auto* self = static_cast<GstMicrophoneSource*>(data);
        GstSample* sample = gst_app_sink_pull_sample(sink);
        if (!sample) return GST_FLOW_EOS;
        const qint64 arrived = captureClockNs();
        GstMapInfo map;
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        if (!self->m_closed.load() && self->m_handlers.audio && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            // Two bytes make one sample. For example, 1920 bytes are 960 samples, giving
            // 960×1e9/48000 = 20,000,000 ns, so the stamp falls 20 ms before arrival.
            CapturedAudio audio;
            // Copies out of the mapped buffer, so the data outlives the unmap below.
            audio.pcm = QByteArray(reinterpret_cast<const char*>(map.data), qsizetype(map.size));
            // The buffer ends about when it arrives; its first sample is one buffer earlier.
            audio.capturedNs = arrived - qint64(map.size / 2) * 1'000'000'000 / captureAudioRate;
            gst_buffer_unmap(buffer, &map);
            self->m_handlers.audio(audio);
        }
        gst_sample_unref(sample);
        return GST_FLOW_OK;
    }
};

} // namespace

namespace platform_capture {

// Lists video sources on a background thread. Each entry holds its own reference to the device,
// released by the shared_ptr's deleter, while the list's own references are freed by
// `g_list_free_full`.
QCoro::Task<std::vector<CaptureDevice>> listCameras() {
    ensureGstreamer();
    auto listing = runInBackground([] {
        std::vector<CaptureDevice> devices;
        GstDeviceMonitor* monitor = gst_device_monitor_new();
        gst_device_monitor_add_filter(monitor, "Video/Source", nullptr);
        GList* found = gst_device_monitor_get_devices(monitor);
        for (GList* item = found; item; item = item->next) {
            auto* device = GST_DEVICE(item->data);
            CaptureDevice entry;
            gchar* name = gst_device_get_display_name(device);
            entry.name = QString::fromUtf8(name);
            g_free(name);
            GstCaps* caps = gst_device_get_caps(device);
            entry.formats = formatsOf(caps);
            if (caps) gst_caps_unref(caps);
            // `gst_object_ref` returns the same device with one more reference, which the deleter
            // later drops.
            entry.handle = std::shared_ptr<void>(gst_object_ref(device), [](void* d) { gst_object_unref(d); });
            devices.push_back(std::move(entry));
        }
        g_list_free_full(found, gst_object_unref);
        gst_object_unref(monitor);
        return devices;
    });
    co_return co_await std::move(listing);
}

// Only constructs the source; nothing starts until `open()`. The copied handle shares ownership of
// the device.
std::unique_ptr<CaptureSource> openCamera(const CaptureDevice& device, const CaptureFormat& format, double fps) {
    return std::make_unique<GstCameraSource>(device.handle, format, fps);
}

// No device is chosen here; the platform's default microphone is picked when the pipeline starts
// in `open()`.
std::unique_ptr<CaptureSource> openMicrophone() { return std::make_unique<GstMicrophoneSource>(); }

} // namespace platform_capture

} // namespace corvanta

#endif
