#include "transfer/TypedUrl.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QUrl>

namespace TypedUrl {

namespace {

// The context this file's texts are translated in.
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(TypedUrl)
};

bool isWebScheme(const QString &scheme)
{
    return scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0
           || scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

// The scheme in front of the first ":" (RFC 3986 §3.1), or nothing. "host:8080/path" is a host
// and a port typed without scheme, not a scheme "host".
QString schemeOf(const QString &text)
{
    static const QRegularExpression schemed(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):(.*)$"),
                                            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression portFirst(QStringLiteral("^[0-9]+([/?#].*)?$"),
                                              QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = schemed.match(text);
    if (!m.hasMatch())
        return {};
    const QString scheme = m.captured(1);
    const QString rest = m.captured(2);
    if (!isWebScheme(scheme) && !rest.startsWith(QLatin1String("//")) && portFirst.match(rest).hasMatch())
        return {};
    return scheme;
}

// The text after the port's ":" (null when none is given, empty for "host:"); an authority with
// user information is left to the host split, which refuses it as it always has.
QString portOf(QStringView authority)
{
    if (authority.contains(QLatin1Char('@')))
        return {};
    const qsizetype bracket = authority.lastIndexOf(QLatin1Char(']'));
    const qsizetype colon = authority.lastIndexOf(QLatin1Char(':'));
    if (colon < 0 || colon < bracket || (bracket < 0 && authority.startsWith(QLatin1Char('['))))
        return {};
    return authority.sliced(colon + 1).toString();
}

bool isPort(const QString &text)
{
    if (text.isEmpty())
        return true;  // "host:" means the scheme's port
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    bool ok = false;
    const uint value = text.toUInt(&ok);
    return ok && value >= 1 && value <= 65535;
}

bool isAscii(QStringView text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

}

Reading Read(const QString &typed)
{
    Reading reading;
    const QString scheme = schemeOf(typed);
    if (!scheme.isEmpty() && !isWebScheme(scheme)) {
        reading.refusal = Texts::tr("\"%1:\" addresses cannot be downloaded: only http and https addresses can.")
                              .arg(scheme.toLower());
        return reading;
    }
    QString url = SpacesEncoded(scheme.isEmpty() ? QStringLiteral("http://") + typed : typed);
    // A fragment names a place inside the file for the browser; it is never sent, and servers
    // such as Apache answer a request line that carries one with 400.
    if (const qsizetype fragment = url.indexOf(QLatin1Char('#')); fragment >= 0)
        url.truncate(fragment);
    const qsizetype schemeEnd = url.indexOf(QLatin1Char(':'));
    if (QStringView(url).sliced(schemeEnd).left(3) != QLatin1String("://")) {
        reading.refusal = Texts::tr("The URL \"%1\" names no host: a web address starts with http:// or https://.")
                              .arg(typed);
        return reading;
    }
    const qsizetype start = schemeEnd + 3;
    qsizetype end = start;
    while (end < url.size() && url.at(end) != QLatin1Char('/') && url.at(end) != QLatin1Char('?')
           && url.at(end) != QLatin1Char('#'))
        ++end;
    const QStringView authority = QStringView(url).sliced(start, end - start);
    if (authority.isEmpty()) {
        reading.refusal = Texts::tr("The URL \"%1\" names no host.").arg(typed);
        return reading;
    }
    if (const QString port = portOf(authority); !port.isNull() && !isPort(port)) {
        reading.refusal = Texts::tr("The URL \"%1\" names the port \"%2\", which cannot be: a port is a number "
                             "from 1 to 65535.")
                              .arg(typed, port);
        return reading;
    }
    if (isAscii(authority)) {
        reading.requestUrl = url;
        return reading;
    }
    // Outside ASCII the host goes out in its ACE form and the rest percent-encoded, which is
    // how the request line would carry those characters anyway.
    const QUrl parsed(url);
    if (!parsed.isValid() || parsed.host(QUrl::FullyEncoded).isEmpty()) {
        reading.refusal = Texts::tr("The host name in \"%1\" is not one that can be looked up.").arg(typed);
        return reading;
    }
    reading.requestUrl = parsed.toString(QUrl::FullyEncoded);
    return reading;
}

QString SpacesEncoded(const QString &typed)
{
    return QString(typed).replace(QLatin1Char(' '), QLatin1String("%20"));
}

QString WithoutUserInfo(const QString &url, QString *user, std::optional<QString> *password)
{
    *user = QString();
    password->reset();
    const qsizetype scheme = url.indexOf(QLatin1String("://"));
    if (scheme < 0)
        return url;
    const qsizetype start = scheme + 3;
    qsizetype end = start;
    while (end < url.size() && url.at(end) != QLatin1Char('/') && url.at(end) != QLatin1Char('?')
           && url.at(end) != QLatin1Char('#'))
        ++end;
    const qsizetype at = url.lastIndexOf(QLatin1Char('@'), end - 1);
    if (at < start)
        return url;
    const QString info = url.mid(start, at - start);
    const qsizetype colon = info.indexOf(QLatin1Char(':'));
    const auto decoded = [](const QString &part) {
        return QUrl::fromPercentEncoding(part.toUtf8());
    };
    *user = decoded(colon < 0 ? info : info.left(colon));
    if (colon >= 0)
        *password = decoded(info.mid(colon + 1));
    return url.left(start) + url.mid(at + 1);
}

bool IsSecure(const QString &url)
{
    return url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

}
