#pragma once

#include <optional>

#include <QString>

// What the text of the URL box becomes before anything starts.
namespace TypedUrl {

struct Reading
{
    QString requestUrl;  // the URL to fetch; empty when refused
    QString refusal;     // why nothing starts, in words; empty when accepted
};

// A text without a scheme is taken as "http://" and the text; a scheme other than http and
// https is refused; a host outside ASCII is replaced by its IDNA (ACE) form. Everything else
// stays exactly as typed, so that a plain http URL is requested byte for byte as typed; only a
// fragment ("#...") is dropped, since it is never sent, and spaces become %20 (SpacesEncoded).
Reading Read(const QString &typed);

// The text with each space as "%20", as browsers send a URL pasted from a document; other
// blanks and control characters stay, for the request's check to refuse.
QString SpacesEncoded(const QString &typed);

// The URL without the user information of its authority ("http://user:pass@host/" becomes
// "http://host/"), each byte of the rest as it was; the user name and password it held,
// percent-decoded, into user and password (null and none when not written).
QString WithoutUserInfo(const QString &url, QString *user, std::optional<QString> *password);

// "https" (any case) in front of "://": the hop is made over TLS.
bool IsSecure(const QString &url);

}
