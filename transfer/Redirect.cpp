/*
 * Decides from one answer's header whether a download moves to another URL. Decide first sorts out
 * answers that are no redirect, then checks the raw Location bytes, resolves them against the URL
 * just asked for and checks the result; the first check that fails ends in a refusal with its
 * message. It keeps no state, so the caller counts the hops and passes the count in.
 */
#include "transfer/Redirect.h"

#include <QCoreApplication>
#include <QUrl>

#include "transfer/Request.h"
#include "transfer/Response.h"

namespace Redirect {

namespace {

// The context this file's texts are translated in.
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(Redirect)
};

bool isRedirectStatus(int code)
{
    return code == 301 || code == 302 || code == 303 || code == 307 || code == 308;
}

// A URL the server chose, short enough for a message.
QString shown(const QString &url)
{
    constexpr qsizetype Longest = 200;
    return url.size() <= Longest ? url : url.left(Longest) + QChar(0x2026);
}

// Raw bytes outside ASCII are taken as the percent-encoded bytes they stand for, so that a
// Location in UTF-8, or in anything else, reaches QUrl as one ASCII text.
QString asciiReference(const QByteArray &location)
{
    // The byte 0xC3 becomes "%C3"; ASCII passes unchanged, so escapes already in the Location are
    // not encoded twice.
    QString text;
    text.reserve(location.size());
    for (char c : location) {
        const uchar b = uchar(c);
        if (b < 0x80)
            text += QLatin1Char(c);
        else
            text += QStringLiteral("%%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    }
    return text;
}

Decision refuse(const QString &message)
{
    Decision d;
    d.kind = Decision::Refuse;
    d.message = message;
    return d;
}

}

Decision Decide(const QString &hopUrl, const QByteArray &header, int hopsFollowed)
{
    const auto status = Response::ParseStatus(header);
    if (!status || !isRedirectStatus(status->code))
        return {};
    const QList<QByteArray> locations = Response::FieldValues(header, "Location:");
    if (locations.isEmpty())
        return {};

    const QUrl from(hopUrl);
    // Without the user info, so that no user name or password from the URL shows up in a message.
    const QString server = from.adjusted(QUrl::RemoveUserInfo).authority();
    // A redirect is an answer like any other: one that parties on the way may read otherwise
    // leads nowhere, whichever connection the next hop would take.
    if (!Response::BodyFraming(header))
        return refuse(Texts::tr("The server at %1 redirected the download in an answer whose fields can be "
                                "read in more than one way (a field name followed by a blank, or a length "
                                "that is not one whole number). It was not followed.").arg(server));
    // A Location repeated with the very same bytes is accepted; the comparison is made before any
    // resolving.
    for (const QByteArray &other : locations) {
        if (other != locations.first())
            return refuse(Texts::tr("The server at %1 redirected the download to more than one place. "
                             "It was not followed.").arg(server));
    }
    const QByteArray &location = locations.first();
    for (char c : location) {
        // The cast matters: where char is signed, a byte from 0x80 up would be negative and count
        // as a control character.
        if (uchar(c) <= 0x20 || c == 0x7f)
            return refuse(Texts::tr("The server at %1 redirected the download to an address that holds "
                             "blanks or control characters. It was not followed.").arg(server));
    }

    const QUrl reference(asciiReference(location));
    const QUrl next = from.resolved(reference).adjusted(QUrl::RemoveUserInfo | QUrl::RemoveFragment);
    const QString nextText = next.toString(QUrl::FullyEncoded);
    const QString scheme = next.scheme().toLower();
    // The reference is tested as well, because an empty Location is invalid by itself but would
    // resolve to the hop's own URL. Both texts go into one arg call, so that a "%20" in the
    // address is not taken for a placeholder.
    if (!reference.isValid() || !next.isValid())
        return refuse(Texts::tr("The server at %1 redirected the download to \"%2\", which is not a valid "
                         "address. It was not followed.")
                          .arg(server, shown(asciiReference(location))));
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return refuse(Texts::tr("The server at %1 redirected the download to \"%2\", which is not an http "
                         "or https address. It was not followed.")
                          .arg(server, shown(nextText)));
    // Only the step down is refused; http to https passes.
    if (scheme == QLatin1String("http") && from.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
        return refuse(Texts::tr("The server at %1 redirected the secure download to the insecure address "
                         "\"%2\" (from https to http). It was not followed.")
                          .arg(server, shown(nextText)));
    if (next.host().isEmpty() || !Request::IsValidUrl(nextText))
        return refuse(Texts::tr("The server at %1 redirected the download to \"%2\", which names no host. "
                         "It was not followed.")
                          .arg(server, shown(nextText)));
    // With 19 hops behind it the 20th is still followed; with 20 the next is refused. Coming last,
    // this leaves a bad address to be reported as such even past the limit.
    if (hopsFollowed >= MaxHops)
        return refuse(Texts::tr("The download was redirected more than %1 times (too many redirects). "
                         "The last redirect, from %2 to \"%3\", was not followed.")
                          .arg(MaxHops)
                          .arg(server, shown(nextText)));

    Decision d;
    d.kind = Decision::Follow;
    d.url = nextText;
    return d;
}

}
