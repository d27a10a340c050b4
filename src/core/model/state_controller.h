#pragma once

#include <QObject>

#include <utility>

namespace corvanta {

// moc cannot handle templates, so the one signal lives in a plain base class.
class ControllerBase : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    // Emitted after every published state; observers re-read `state()`.
    void changed();
};

// A holder of one immutable state value. Every change replaces the whole value and notifies.
template <class State>
class StateController : public ControllerBase {
public:
    explicit StateController(State initial, QObject* parent = nullptr)
        : ControllerBase(parent), m_state(std::move(initial)) {}

    [[nodiscard]] const State& state() const { return m_state; }

protected:
    void publish(State next) {
        m_state = std::move(next);
        Q_EMIT changed();
    }

private:
    State m_state;
};

} // namespace corvanta
