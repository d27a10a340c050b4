/*
 * Declares a start-up widget that switches between running, failed and ready faces through a
 * stacked layout, exposes the service container it owns and the application widget, and starts a
 * new start-up run on retry.
 */
#pragma once

#include "app/startup/app_bootstrap.h"

#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class QStackedLayout;

namespace corvanta {

class ServiceContainer;
class VelmoraApp;

// The window's first content: runs the start-up and shows its running, failed or ready face.
class CorvantaBootstrap final : public QWidget {
    Q_OBJECT
public:
    // face() starts as running, the initial value of m_face.
    enum class Face { running, failed, ready };

    explicit CorvantaBootstrap(AppBootstrap::Options options = {}, QWidget* parent = nullptr);
    ~CorvantaBootstrap() override;

    [[nodiscard]] Face face() const { return m_face; }
    [[nodiscard]] QString errorText() const;
    [[nodiscard]] ServiceContainer* container() const { return m_container.get(); }
    [[nodiscard]] VelmoraApp* app() const { return m_app; }
    [[nodiscard]] QPushButton* retryButton() const { return m_retryButton; }

    // Starts a complete new start-up run (the retry button).
    void retry();

Q_SIGNALS:
    void faceChanged(corvanta::CorvantaBootstrap::Face face);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    [[nodiscard]] QCoro::Task<> run(std::uint64_t generation);
    void showFace(Face face);
    QWidget* buildRunningFace();
    QWidget* buildFailedFace();

    AppBootstrap::Options m_options;
    QStackedLayout* m_stack = nullptr;
    QWidget* m_runningFace = nullptr;
    QWidget* m_failedFace = nullptr;
    QLabel* m_errorLabel = nullptr;
    QPushButton* m_retryButton = nullptr;
    // The container is owned through unique_ptr and goes with this widget; nothing declared here
    // owns the app pointer.
    VelmoraApp* m_app = nullptr;
    std::unique_ptr<ServiceContainer> m_container;
    std::uint64_t m_generation = 0;
    Face m_face = Face::running;
    bool m_shutDown = false;
};

} // namespace corvanta
