#include "platform/NetworkReachability.h"

#include <QNetworkInformation>

namespace {

// Only "disconnected" is offline: a network that reaches the local site alone still reaches a
// server on it, and an unknown state is no reason to hold a download back.
bool isOnline(QNetworkInformation::Reachability reachability)
{
    return reachability != QNetworkInformation::Reachability::Disconnected;
}

}

bool NetworkReachability::followDesktop()
{
    // NetworkManager's, on the system bus the program reaches anyway. Not the first backend that
    // knows reachability: without NetworkManager that is GLib's, which brings GIO, a thread of
    // its own and some 2 MiB into every window.
    if (!QNetworkInformation::loadBackendByName(u"networkmanager"))
        return false;
    QNetworkInformation *information = QNetworkInformation::instance();
    if (!information)
        return false;
    connect(information, &QNetworkInformation::reachabilityChanged, this,
            [this](QNetworkInformation::Reachability reachability) { setOnline(isOnline(reachability)); });
    setOnline(isOnline(information->reachability()));
    return true;
}

void NetworkReachability::setOnline(bool online)
{
    if (online == m_online)
        return;
    m_online = online;
    emit onlineChanged(online);
}
