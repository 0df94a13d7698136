#pragma once

#include <QString>
#include <QTest>

// A peer program or tool that a test needs and cannot find (nginx, squid, Apache, lighttpd,
// python's http.server, the attr and FAT tools). Run by hand, the test skips; scripts/test installs
// every peer and sets FETCHMERE_REQUIRE_PEERS=1, and there a missing one fails the test, since
// CTest would count the skip as a pass.
namespace MissingPeer {

inline bool required()
{
    return qEnvironmentVariableIntValue("FETCHMERE_REQUIRE_PEERS") == 1;
}

inline QString failure(const QString &why)
{
    return why + QStringLiteral(" -- scripts/test installs every peer (bash scripts/setup --test), so a "
                                "missing one fails the run (FETCHMERE_REQUIRE_PEERS=1)");
}

}

#define SKIP_WITHOUT_PEER(why)                                                 \
    do {                                                                       \
        const QString missingPeerWhy = (why);                                  \
        if (MissingPeer::required())                                           \
            QFAIL(qPrintable(MissingPeer::failure(missingPeerWhy)));           \
        QSKIP(qPrintable(missingPeerWhy));                                     \
    } while (false)
