#include "transfer/DownloadTarget.h"

namespace ummmmm {

void DownloadTarget::StartUpdate(const QString &strURL)
{
    if (strURL.isEmpty())
        return;
    FullURL = strURL;
    QString rest = strURL;
    const qsizetype p = rest.indexOf(QLatin1String("://"));
    if (p >= 0)
        rest = rest.mid(p + 3);
    // The host ends where the path, the query or the fragment begins: "h?q" asks h for its
    // front page with a query, as curl reads it.
    qsizetype q = 0;
    while (q < rest.size() && rest.at(q) != QLatin1Char('/') && rest.at(q) != QLatin1Char('?')
           && rest.at(q) != QLatin1Char('#'))
        ++q;
    HostName = rest.left(q);
    // A bare host names the server's front page, as "host/" would.
    const qsizetype slash = rest.lastIndexOf(QLatin1Char('/'));
    FileName = slash >= 0 ? rest.mid(slash + 1) : QString();
}

}
