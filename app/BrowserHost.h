#pragma once

#include <functional>

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include "app/BrowserHandover.h"

class QIODevice;

// The program a browser starts for the extension (its native messaging): each message is a
// 32-bit length in the machine's byte order and that many bytes of JSON, a BrowserHandover; each
// is answered in the same form, {"ok": true} once a window was started for it, or {"ok": false,
// "error": why}. A window is started per message and not waited for.
class BrowserHost
{
public:
    // Starts the window for a handover; false, with the reason, when it could not.
    using Starter = std::function<bool(const BrowserHandover &handover, QString *error)>;

    explicit BrowserHost(Starter starter);

    // Answers messages until the input ends. Returns the exit code: 0 when it ends between
    // messages; 1 when it breaks off inside one, or announces one too long, which is refused,
    // after which nothing more can be read in step.
    int serve(QIODevice &in, QIODevice &out);

    // The answer to one message's JSON.
    QJsonObject answer(QByteArrayView message);

private:
    Starter m_starter;
};
