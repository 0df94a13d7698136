/*
 * Keeps the page address and cookie that came with a link and hands them out only for requests to
 * the link's origin. The constructor filters both once, and a value that fails its check stays
 * empty; linesFor() then compares origins for each request.
 */
#include "transfer/BrowserLink.h"

#include <QUrl>

#include "transfer/Origin.h"

namespace {

// Longer than servers take in one field (nginx's large_client_header_buffers is 8 KiB).
constexpr qsizetype LongestCookie = 8000;

bool isWebUrl(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
           && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

}

BrowserLink::BrowserLink(const QString &url, const QString &referrer, const QByteArray &cookie)
    : m_url(url)
{
    // Strict parsing makes a malformed referrer invalid instead of repairing it, so it is dropped.
    QUrl page(referrer, QUrl::StrictMode);
    if (isWebUrl(page) && isWebUrl(QUrl(url))) {
        page.setFragment(QString());
        page.setUserInfo(QString());
        m_referer = page.toEncoded(QUrl::FullyEncoded);
    }
    if (isCookieLine(cookie) && isWebUrl(QUrl(url)))
        m_cookie = cookie;
}

Request::LinkLines BrowserLink::linesFor(const QString &requestUrl) const
{
    if (isEmpty() || !sameOrigin(requestUrl, m_url))
        return {};
    return {m_referer, m_cookie};
}

bool BrowserLink::sameOrigin(const QString &a, const QString &b)
{
    // The rule sign-in's credentials follow, so that a cookie goes no further than a password.
    const Origin first = Origin::Of(a);
    // Two URLs without a valid origin do not count as the same.
    return first.isValid() && first == Origin::Of(b);
}

bool BrowserLink::isCookieLine(QByteArrayView cookie)
{
    if (cookie.isEmpty() || cookie.size() > LongestCookie)
        return false;
    for (char c : cookie) {
        // Where char is signed, bytes from 0x80 up are negative and would be refused below as
        // control characters.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f)
            return false;
    }
    return true;
}
