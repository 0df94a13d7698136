#pragma once

#include <QByteArray>
#include <QString>

#include "transfer/Request.h"

// What a browser handed along with a link: the page the link was on and the cookies the browser
// holds for it. Both belong to the link's origin (scheme, host and port) and go to it alone:
// a request elsewhere, also one a redirect leads to, carries neither and names its host as
// every request does. They live in memory only, for the download they came with.
class BrowserLink
{
public:
    BrowserLink() = default;
    // The referrer is kept when it is an http or https URL (without its fragment and user
    // name, as browsers send it); the cookie when it is one line of printable text.
    BrowserLink(const QString &url, const QString &referrer, const QByteArray &cookie);

    bool isEmpty() const { return m_referer.isEmpty() && m_cookie.isEmpty(); }
    QString url() const { return m_url; }

    // The Referer and Cookie of a request for the URL: the handed ones at the link's origin,
    // none anywhere else.
    Request::LinkLines linesFor(const QString &requestUrl) const;

    // Scheme, host and port alike (the port the scheme's own when none is written).
    static bool sameOrigin(const QString &a, const QString &b);
    // A cookie line a request may carry: no control characters, at most a few kilobytes.
    static bool isCookieLine(QByteArrayView cookie);

private:
    QString m_url;
    QByteArray m_referer;
    QByteArray m_cookie;
};
