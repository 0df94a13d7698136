/*
 * Carries on the conversation with the browser, one message at a time. serve() reads a length and
 * its bytes, answer() has them parsed and calls the starter, and write() sends the reply before
 * the next message is read. Nothing in the stream marks where a message begins, so a short read or
 * an excessive length ends the loop.
 */
#include "app/BrowserHost.h"

#include <cstring>

#include <QCoreApplication>
#include <QIODevice>
#include <QJsonDocument>

namespace {

struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(BrowserHost)
};

// Reads until size bytes came or the input ended; how many came.
qint64 readUpTo(QIODevice &in, char *into, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        // Input may come in pieces: if 1 byte of a 4-byte prefix arrives, done is 1 and the next
        // read asks for the other 3.
        const qint64 got = in.read(into + done, size - done);
        // Zero bytes may only mean that nothing is there yet, so the device is waited on without a
        // time limit. A QFile cannot wait and returns false, which ends the loop.
        if (got > 0)
            done += got;
        else if (got < 0 || !in.waitForReadyRead(-1))
            break;
    }
    return done;
}

void write(QIODevice &out, const QJsonObject &answer)
{
    const QByteArray json = QJsonDocument(answer).toJson(QJsonDocument::Compact);
    // The length counts UTF-8 bytes, not characters: {"ok":true} is announced as 11.
    const quint32 length = quint32(json.size());
    char prefix[sizeof length];
    std::memcpy(prefix, &length, sizeof length);
    out.write(prefix, sizeof prefix);
    out.write(json);
}

QJsonObject refusal(const QString &why)
{
    return {{QStringLiteral("ok"), false}, {QStringLiteral("error"), why}};
}

}

BrowserHost::BrowserHost(Starter starter)
    : m_starter(std::move(starter))
{
}

int BrowserHost::serve(QIODevice &in, QIODevice &out)
{
    for (;;) {
        char prefix[sizeof(quint32)];
        const qint64 got = readUpTo(in, prefix, sizeof prefix);
        if (got == 0)
            return 0;
        if (got < qint64(sizeof prefix))
            return 1;
        quint32 length = 0;
        std::memcpy(&length, prefix, sizeof length);
        // Compared before the buffer is allocated, so the announced length cannot demand more than
        // LongestMessage bytes.
        if (length > quint32(BrowserHandover::LongestMessage)) {
            write(out, refusal(Texts::tr("The message is longer than %1 bytes.")
                                   .arg(BrowserHandover::LongestMessage)));
            return 1;
        }
        QByteArray message(qsizetype(length), Qt::Uninitialized);
        if (readUpTo(in, message.data(), length) < qint64(length))
            return 1;
        // A refused message does not end the loop: its bytes were read in full, so the next prefix
        // follows.
        write(out, answer(message));
    }
}

QJsonObject BrowserHost::answer(QByteArrayView message)
{
    const BrowserHandover::Parsed parsed = BrowserHandover::parse(message);
    if (!parsed.handover)
        return refusal(parsed.refusal);
    QString error;
    if (!m_starter(*parsed.handover, &error))
        return refusal(Texts::tr("Fetchmere could not be started: %1").arg(error));
    QJsonObject accepted{{QStringLiteral("ok"), true}};
    // The name as parse() cleaned it, which may differ from the one sent.
    if (!parsed.handover->fileName.isEmpty())
        accepted.insert(QStringLiteral("fileName"), parsed.handover->fileName);
    return accepted;
}
