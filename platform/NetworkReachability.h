#pragma once

#include <QObject>

// Whether the desktop says the network is up, as QNetworkInformation's backend tells it
// (NetworkManager on the system bus). Without a backend it knows nothing: online() stays true
// and onlineChanged never comes, so that only the timer counts.
class NetworkReachability : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Follows the desktop's backend from now on; false when there is none.
    bool followDesktop();
    bool online() const { return m_online; }
    // What the backend (or a test) says.
    void setOnline(bool online);

signals:
    void onlineChanged(bool online);

private:
    bool m_online = true;
};
