/*
 * Works out from the settings text which proxies, if any, apply to one destination. read()
 * collects the entries of one group and lets ProxyType decide: a script or discovery is answered
 * at once, without a look at the host, while manual and variable-named proxies are parsed only
 * after the loopback and exemption checks. Nothing is kept between calls, and host names are
 * compared as text, without a lookup.
 */
#include "platform/KdeProxySettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QHostAddress>
#include <QRegularExpression>

namespace {

// One group of a KConfig file: "key=value" lines, "key[$e]=value" read as key, comments and other
// groups left out. Values stay as written.
QHash<QString, QString> group(const QString &text, const QString &name)
{
    QHash<QString, QString> entries;
    bool inside = false;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // A group that appears twice is read as one, and a key given again replaces the
            // earlier value.
            inside = line == QLatin1Char('[') + name + QLatin1Char(']');
            continue;
        }
        if (!inside)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        QString key = line.left(eq).trimmed();
        // "ProxyType[$e]" is cut at the bracket, index 9, to "ProxyType".
        if (const qsizetype marker = key.indexOf(QLatin1Char('[')); marker > 0)
            key.truncate(marker);
        // Only the first equals sign separates, so a URL with "?a=b" in it stays whole.
        entries.insert(key, line.mid(eq + 1).trimmed());
    }
    return entries;
}

// "http://proxy.example 3128", as Plasma's settings write a proxy, is "http://proxy.example:3128";
// a value after the last blank that is not a port leaves no proxy, as in Plasma.
QString joinedPort(QString value)
{
    const qsizetype blank = value.lastIndexOf(QLatin1Char(' '));
    if (blank < 0)
        return value;
    bool ok = false;
    const int port = value.mid(blank + 1).toInt(&ok);
    if (!ok)
        return {};
    return value.left(blank).trimmed() + QLatin1Char(':') + QString::number(port);
}

// Plasma's exemptions: names ("kde.org", ".kde.org", "*.kde.org" for it and below), addresses,
// address ranges ("10.0.0.0/8"), "host:port", separated by commas or blanks.
bool listed(const QString &list, const QString &host, quint16 port)
{
    const QString name = host.toLower();
    // Null when the host is a name rather than an address; the two are matched by different rules
    // below.
    const QHostAddress address(name);
    const QStringList entries = list.split(QRegularExpression(QStringLiteral("[,\\s]+")), Qt::SkipEmptyParts);
    for (QString entry : entries) {
        entry = entry.toLower();
        if (entry.contains(QLatin1Char('/'))) {
            const auto subnet = QHostAddress::parseSubnet(entry);
            if (subnet.second >= 0 && !address.isNull() && address.isInSubnet(subnet))
                return true;
            continue;
        }
        // An entry that is an address itself skips the port split, which would otherwise cut "::1"
        // at its last colon. "kde.org:8080" goes on as "kde.org" for port 8080 and is passed over
        // for other ports.
        if (QHostAddress(entry).isNull()) {
            const qsizetype colon = entry.lastIndexOf(QLatin1Char(':'));
            if (colon > 0 && !entry.contains(QLatin1Char(']'))) {
                if (entry.mid(colon + 1).toInt() != port)
                    continue;
                entry.truncate(colon);
            }
        }
        // An address is compared as a whole and never by its ending, or an entry ".1" would exempt
        // 10.0.0.1.
        if (!address.isNull()) {
            if (QHostAddress(entry) == address)
                return true;
            continue;
        }
        if (entry.startsWith(QLatin1String("*.")))
            entry.remove(0, 1);
        if (entry.startsWith(QLatin1Char('.'))) {
            if (name.endsWith(entry) || name == entry.mid(1))
                return true;
        } else if (name == entry || name.endsWith(QLatin1Char('.') + entry)) {
            return true;
        }
    }
    return false;
}

}

QString KdeProxySettings::path(const QProcessEnvironment &environment)
{
    QString config = environment.value(QStringLiteral("XDG_CONFIG_HOME"));
    // A relative XDG_CONFIG_HOME counts as unset, as the XDG base directory specification asks.
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = environment.value(QStringLiteral("HOME")) + QStringLiteral("/.config");
    return config + QStringLiteral("/kioslaverc");
}

bool KdeProxySettings::isCurrentDesktop(const QProcessEnvironment &environment)
{
    // The variable is a colon-separated list, so KDE has to be a whole item of it.
    const QStringList desktops = environment.value(QStringLiteral("XDG_CURRENT_DESKTOP")).split(QLatin1Char(':'));
    return desktops.contains(QStringLiteral("KDE"), Qt::CaseInsensitive);
}

KdeProxySettings::Answer KdeProxySettings::read(const QString &text, const QProcessEnvironment &environment,
                                                bool https, const QString &host, quint16 port)
{
    const QHash<QString, QString> settings = group(text, QStringLiteral("Proxy Settings"));
    const int type = settings.value(QStringLiteral("ProxyType")).toInt();
    const bool fromVariables = type == 4;
    // With ProxyType 4 each entry names the variable that holds its value.
    auto entry = [&](const char *key) {
        // With type 4, "httpProxy=HTTP_PROXY" gives the value of HTTP_PROXY, or nothing where that
        // is unset.
        const QString value = settings.value(QLatin1String(key));
        return fromVariables ? environment.value(value).trimmed() : value;
    };
    Answer answer;
    if (type == 2) {
        answer.kind = Kind::Script;
        answer.scriptUrl = settings.value(QStringLiteral("Proxy Config Script"));
        if (answer.scriptUrl.isEmpty())
            answer.kind = Kind::Direct;
    } else if (type == 3) {
        answer.kind = Kind::Discover;
    }
    // A missing or unreadable ProxyType became 0 and leaves here as Direct, like other unknown
    // types.
    if (type == 2 || type == 3 || (type != 1 && type != 4))
        return answer;

    const bool exempt = listed(entry("NoProxyFor"), host, port);
    const bool reversed = settings.value(QStringLiteral("ReversedException")).compare(QLatin1String("true"),
                                                                                      Qt::CaseInsensitive) == 0;
    // With the plain list, listed hosts go direct; with the reversed one, only listed hosts go on
    // to the proxies, so an empty reversed list sends everything direct. Loopback is direct either
    // way.
    if (ProxyFromEnvironment::isLoopback(host) || exempt != reversed)
        return answer;

    auto add = [&](QString value, bool socks) {
        // The form with a blank before the port is undone only for values written in the settings;
        // those from variables are parsed as they are.
        value = fromVariables ? value : joinedPort(value);
        if (value.isEmpty())
            return;
        if (socks) {
            // Plasma names the SOCKS proxy socks:// whatever is written before its host.
            const qsizetype scheme = value.indexOf(QLatin1String("://"));
            value = QStringLiteral("socks://") + value.mid(scheme < 0 ? 0 : scheme + 3);
        }
        const ProxyRoute route = ProxyFromEnvironment::parseDesktop(value);
        // Only the first error is kept, and a proxy that can be read is still added beside it.
        if (route.refused() && answer.error.isEmpty())
            answer.error = route.error;
        else if (!route.refused())
            answer.proxies.append(route);
    };
    // This order is the order of the list: the scheme's own proxy first, then SOCKS.
    add(entry(https ? "httpsProxy" : "httpProxy"), false);
    add(entry("socksProxy"), true);
    // A proxy that cannot be read gives Proxies even with an empty list, with the error set, and
    // not Direct.
    if (!answer.proxies.isEmpty() || !answer.error.isEmpty())
        answer.kind = Kind::Proxies;
    return answer;
}
