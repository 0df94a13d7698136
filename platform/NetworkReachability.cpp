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
    if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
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
