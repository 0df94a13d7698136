/*
 * Checks a message from the browser extension and turns it into a BrowserHandover, or into a
 * reason for refusing it. Both ways in end at parse(): callers with bytes in hand call it
 * directly, and readStandardInput() gathers its bytes first. toJson() goes the other way, under
 * the same keys. No state is kept between calls.
 */
#include "app/BrowserHandover.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include "dialogs/SaveProposal.h"
#include "transfer/BrowserLink.h"
#include "transfer/Request.h"

namespace {

struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(BrowserHandover)
};

// parse() and toJson() share these keys. A new field must also join the key check in parse(), or
// the whole message is refused as unknown.
const QString UrlKey = QStringLiteral("url");
const QString ReferrerKey = QStringLiteral("referrer");
const QString FileNameKey = QStringLiteral("fileName");
const QString CookieKey = QStringLiteral("cookie");

BrowserHandover::Parsed refused(const QString &why)
{
    return {std::nullopt, why};
}

}

BrowserHandover::Parsed BrowserHandover::parse(QByteArrayView json)
{
    // Checked before the bytes are copied and parsed: 65536 bytes pass, 65537 are refused.
    if (json.size() > LongestMessage)
        return refused(Texts::tr("The message is longer than %1 bytes.").arg(LongestMessage));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return refused(Texts::tr("The message is not a JSON object."));
    const QJsonObject object = document.object();
    // After this loop a value is either text or absent, so the toString() calls below give an
    // empty string only for a field that is missing or empty.
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString &key = it.key();
        if (key != UrlKey && key != ReferrerKey && key != FileNameKey && key != CookieKey)
            return refused(Texts::tr("The message holds the unknown field \"%1\".").arg(key.left(40)));
        if (!it.value().isString())
            return refused(Texts::tr("The field \"%1\" is not text.").arg(key));
    }
    BrowserHandover handover;
    handover.url = object.value(UrlKey).toString();
    const QUrl url(handover.url, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || !Request::IsValidUrl(handover.url)
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return refused(Texts::tr("The message holds no http or https URL."));
    handover.referrer = object.value(ReferrerKey).toString();
    handover.fileName = SaveProposal::suggestedName(object.value(FileNameKey).toString());
    handover.cookie = object.value(CookieKey).toString().toUtf8();
    if (!handover.cookie.isEmpty() && !BrowserLink::isCookieLine(handover.cookie))
        return refused(Texts::tr("The cookies are not one line of text of at most a few kilobytes."));
    return {handover, {}};
}

BrowserHandover::Parsed BrowserHandover::readStandardInput()
{
    QFile in;
    if (!in.open(STDIN_FILENO, QIODevice::ReadOnly | QIODevice::Unbuffered))
        return refused(in.errorString());
    // One byte more than any message taken is enough to refuse it.
    QByteArray bytes;
    char block[4096];
    // Sixteen full blocks make 65536 bytes, which still passes the condition, so a seventeenth
    // read tells a message of exactly the limit from a longer one.
    while (bytes.size() <= LongestMessage) {
        const qint64 got = in.read(block, sizeof block);
        // A read error ends the loop as the end of input does, and parse() judges what came.
        if (got <= 0)
            break;
        bytes.append(block, got);
    }
    return parse(bytes);
}

QByteArray BrowserHandover::toJson() const
{
    // Empty fields are left out, which parse() reads back as empty.
    QJsonObject object{{UrlKey, url}};
    if (!referrer.isEmpty())
        object.insert(ReferrerKey, referrer);
    if (!fileName.isEmpty())
        object.insert(FileNameKey, fileName);
    if (!cookie.isEmpty())
        object.insert(CookieKey, QString::fromUtf8(cookie));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}
