#pragma once

#include <QObject>
#include <QStringList>

namespace corvanta {

// What the recordings registry tells the screens beyond its rows: rows other stations changed
// (a shared registry only) and how many of this station's rows still wait to be sent to it.
class RecordingRegistryEvents final : public QObject {
    Q_OBJECT
public:
    explicit RecordingRegistryEvents(bool shared = false) : m_shared(shared) {}

    // Several stations write to the registry (their rows carry the station name).
    [[nodiscard]] bool isShared() const { return m_shared; }
    // Rows kept on this desk until the registry's server can be reached again.
    [[nodiscard]] int backlog() const { return m_backlog; }

    void setBacklog(int count);
    void announceRowsChanged(const QStringList& uuids) { Q_EMIT rowsChanged(uuids); }

Q_SIGNALS:
    // Rows another station inserted or changed, by uuid. An empty list: changes may have been
    // missed (the link to the server was lost for a while); read the list again.
    void rowsChanged(const QStringList& uuids);
    void backlogChanged(int count);

private:
    bool m_shared;
    int m_backlog = 0;
};

} // namespace corvanta
