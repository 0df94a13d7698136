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
    const qsizetype q = rest.indexOf(QLatin1Char('/'));
    if (q >= 0) {
        FileName = rest.mid(rest.lastIndexOf(QLatin1Char('/')) + 1);
        HostName = rest.left(q);
    } else {
        // A bare host names the server's front page, as "host/" would.
        HostName = rest;
        FileName.clear();
    }
}

}
