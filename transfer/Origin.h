#pragma once

#include <QString>

// Where credentials may go: the scheme, host and port they were asked for, and nowhere else.
// Another port or protocol of the same host is another origin (curl's CVE-2022-27774).
struct Origin
{
    QString scheme;  // "http" or "https"
    QString host;    // in lower case, ASCII (IDNA) form, an IPv6 address without brackets
    quint16 port = 0;

    // The origin of an absolute http or https URL, its port the scheme's own when none is
    // written; an invalid one (empty host) for anything else.
    static Origin Of(const QString &url);
    bool isValid() const { return !host.isEmpty() && port != 0; }
    bool operator==(const Origin &) const = default;
    // "https://host:port", the port always written: what a remembered password is kept under.
    QString key() const;
};
