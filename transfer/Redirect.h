#pragma once

#include <QByteArray>
#include <QString>

// What a redirect answer means: where the download goes next, or why it goes nowhere.
namespace Redirect {

// Redirects followed per download, as wget, aria2 and the common browsers allow.
constexpr int MaxHops = 20;

struct Decision
{
    enum Kind {
        NotRedirect,  // no redirect status, or one without a Location: the answer speaks for itself
        Follow,       // ask `url` next
        Refuse,       // the redirect is not followed; `message` says why
    };
    Kind kind = NotRedirect;
    QString url;      // Follow: the next URL, absolute, ASCII only, without user name or fragment
    QString message;  // Refuse: in words, for the user
};

// The answer `header` of the hop that asked for `hopUrl`, after `hopsFollowed` redirects of the
// same download. 301, 302, 303, 307 and 308 with a Location are followed, the Location resolved
// against `hopUrl`; a Location that is not http or https, that would leave https for http, that
// holds blanks or control characters, or one past MaxHops is refused.
Decision Decide(const QString &hopUrl, const QByteArray &header, int hopsFollowed);

}
