#pragma once

#include <QList>
#include <QProcessEnvironment>
#include <QString>

#include "platform/ProxyFromEnvironment.h"

// The proxy KDE Plasma's settings choose for a destination, read from kioslaverc's
// [Proxy Settings] as Plasma's own programs read it: none, manual proxies (the scheme's own, then
// the SOCKS proxy as an alternative), a PAC script, WPAD, or variables the settings name. Where no
// proxy is chosen, or NoProxyFor exempts the host (ReversedException turning the list around), the
// answer is direct.
class KdeProxySettings
{
public:
    enum class Kind { Direct, Proxies, Script, Discover };

    struct Answer
    {
        Kind kind = Kind::Direct;
        QList<ProxyRoute> proxies;  // Proxies: tried in order, direct only when all fail to connect
        QString scriptUrl;          // Script: the PAC file's URL
        QString error;              // not empty: a proxy named cannot be read
    };

    // The file's own place: $XDG_CONFIG_HOME/kioslaverc, else ~/.config/kioslaverc.
    static QString path(const QProcessEnvironment &environment);
    // True when XDG_CURRENT_DESKTOP names KDE.
    static bool isCurrentDesktop(const QProcessEnvironment &environment);

    // text: the file's contents; environment: where ProxyType 4 reads the variables it names.
    static Answer read(const QString &text, const QProcessEnvironment &environment, bool https,
                       const QString &host, quint16 port);
};
