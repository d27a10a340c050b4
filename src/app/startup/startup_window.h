#pragma once

#include "app/startup/composition_root.h"

#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class QStackedLayout;

namespace corvanta {

class ServiceContainer;
class AppRoot;
class RecordingController;

// The window's first content: runs the start-up and shows its running, failed or ready face.
class StartupWindow final : public QWidget {
    Q_OBJECT
public:
    enum class Face { running, failed, ready };

    explicit StartupWindow(CompositionRoot::Options options = {}, QWidget* parent = nullptr);
    ~StartupWindow() override;

    [[nodiscard]] Face face() const { return m_face; }
    [[nodiscard]] QString errorText() const;
    [[nodiscard]] ServiceContainer* container() const { return m_container.get(); }
    [[nodiscard]] AppRoot* app() const { return m_app; }
    [[nodiscard]] QPushButton* retryButton() const { return m_retryButton; }

    // Starts a complete new start-up run (the retry button).
    void retry();

Q_SIGNALS:
    void faceChanged(corvanta::StartupWindow::Face face);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    [[nodiscard]] QCoro::Task<> run(std::uint64_t generation);
    void showFace(Face face);
    QWidget* buildRunningFace();
    QWidget* buildFailedFace();
    // The recording workflow, once it is in use.
    [[nodiscard]] RecordingController* recording() const;
    void askToStopRecording();
    void finishRecordingForSessionEnd();

    CompositionRoot::Options m_options;
    QStackedLayout* m_stack = nullptr;
    QWidget* m_runningFace = nullptr;
    QWidget* m_failedFace = nullptr;
    QLabel* m_errorLabel = nullptr;
    QPushButton* m_retryButton = nullptr;
    AppRoot* m_app = nullptr;
    std::unique_ptr<ServiceContainer> m_container;
    std::uint64_t m_generation = 0;
    Face m_face = Face::running;
    bool m_shutDown = false;
    bool m_askingToClose = false;
};

} // namespace corvanta
