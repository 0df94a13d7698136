#include "transfer/Transfer.h"

#include <cmath>
#include <utility>

#include "transfer/Request.h"
#include "transfer/Response.h"

Transfer::Transfer(FileService &files, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_files(files)
    , m_clock(clock)
    , m_winsock(this)
{
    connect(&m_winsock, &Winsock::Connected, this, &Transfer::onConnected);
    connect(&m_winsock, &Winsock::DataArrival, this, &Transfer::onDataArrival);
    connect(&m_winsock, &Winsock::PeerClosed, this, [this] {
        if (m_winsock.bytesAvailable() > 0)
            onDataArrival();
        endOfResponse();
    });
    connect(&m_winsock, &Winsock::Error, this, &Transfer::onSocketError);
}

void Transfer::StartUpdate(const QString &strURL)
{
    Counters.ReceivedPos = 1;
    if (strURL.isEmpty())
        return;
    Target.FullURL = strURL;
    QString rest = strURL;
    const qsizetype p = rest.indexOf(QLatin1String("://"));
    if (p >= 0)
        rest = rest.mid(p + 3);
    const qsizetype q = rest.indexOf(QLatin1Char('/'));
    if (q >= 0) {
        Target.FileName = rest.mid(rest.lastIndexOf(QLatin1Char('/')) + 1);
        Target.HostName = rest.left(q);
    } else {
        // A bare host names the server's front page, as "host/" would.
        Target.HostName = rest;
        Target.FileName.clear();
    }
}

void Transfer::Reset()
{
    CloseSocket();
    Counters.ChunkData.clear();
    Counters.Percent = 0;
    Counters.StartTime = 0;
    Counters.ReceivedPos = 0;
    Counters.TotalSize = 0;
    Counters.HeaderText.clear();
    Counters.SizeKnown = false;
    Target.Resuming = false;
}

void Transfer::CloseSocket()
{
    m_live = false;
    // Close brings the control to State 0 at once; the output file is never held open.
    if (m_winsock.State() != Winsock::sckClosed) {
        m_winsock.Close();
        m_winsock.setLocalPort(0);
    }
}

void Transfer::beginResponse()
{
    m_headerBuffer.clear();
    m_headerDone = false;
    m_createFile = false;
    m_live = true;
}

void Transfer::ConnectToHost()
{
    beginResponse();
    QString host;
    quint16 port = 80;
    if (!Request::SplitHostPort(Target.HostName, &host, &port)) {
        emit connectionFailed(tr("\"%1\" is not a host name that can be connected to.").arg(Target.HostName));
        return;
    }
    m_winsock.Connect(host, port);
}

void Transfer::onConnected()
{
    if (!Request::IsValidUrl(Target.FullURL)) {
        CloseSocket();
        emit connectionFailed(tr("The URL holds blanks or control characters and cannot be requested."));
        return;
    }
    m_winsock.SendData(Request::Compose(Target));
    Counters.StartTime = m_clock.seconds();
}

void Transfer::onDataArrival()
{
    if (!m_live) {
        QByteArray dropped;
        m_winsock.GetData(dropped);
        return;
    }
    // Straight into ChunkData, whose block is reused by every chunk of the transfer.
    m_winsock.GetData(Counters.ChunkData);
    handleChunk();
}

void Transfer::receive(QByteArray chunk)
{
    if (!m_live)
        return;
    Counters.ChunkData = std::move(chunk);
    handleChunk();
}

void Transfer::handleChunk()
{
    if (!m_headerDone && !handleHeader())
        return;
    writeBody();
}

// Gathers the header across chunks; true when the header is done and the body may be written.
bool Transfer::handleHeader()
{
    m_headerBuffer += Counters.ChunkData;
    const qsizetype end = m_headerBuffer.indexOf("\r\n\r\n");
    if (end < 0 || end > Response::MaxHeaderSize) {
        Counters.ChunkData.clear();
        if (end > Response::MaxHeaderSize || m_headerBuffer.size() > Response::MaxHeaderSize + 3) {
            m_headerBuffer.clear();
            CloseSocket();
            emit serverError(tr("The server's answer has no end to its header."));
        }
        return false;
    }
    const QByteArray header = m_headerBuffer.left(end);
    Counters.ChunkData = m_headerBuffer.mid(end + 4);
    m_headerBuffer.clear();
    m_headerDone = true;

    const Response::Verdict verdict = Response::Evaluate(
        header, Target.Resuming, Target.ResumeOffset, Counters.SizeKnown ? Counters.TotalSize : 0);
    switch (verdict.kind) {
    case Response::Verdict::ResumeRefused:
        Counters.ChunkData.clear();
        CloseSocket();
        emit resumeRefused();
        return false;
    case Response::Verdict::ServerError:
        Counters.ChunkData.clear();
        CloseSocket();
        emit serverError(verdict.message);
        return false;
    case Response::Verdict::AlreadyComplete:
        Counters.ChunkData.clear();
        CloseSocket();
        Counters.HeaderText += header;
        Counters.ReceivedPos = Target.ResumeOffset + 1;
        Counters.TotalSize = Target.ResumeOffset;
        Counters.SizeKnown = true;
        emit headerReceived(Counters.HeaderText);
        emit alreadyComplete();
        return false;
    case Response::Verdict::Accept:
        break;
    }
    Counters.HeaderText += header;
    // The file exists from the accepted header on, also while its body has no bytes: an empty
    // download is a file, and a transfer cut off before its first byte can be continued.
    m_createFile = !Target.Resuming;
    if (Target.Resuming)
        Counters.ReceivedPos = Target.ResumeOffset + 1;
    Counters.SizeKnown = verdict.totalSize.has_value();
    Counters.TotalSize = verdict.totalSize.value_or(Target.Resuming ? Target.ResumeOffset : 0);
    emit headerReceived(Counters.HeaderText);
    // A handler of headerReceived may have ended the transfer.
    return m_live;
}

void Transfer::writeBody()
{
    QByteArrayView body = Counters.ChunkData;
    if (Counters.SizeKnown) {
        // Bytes past the announced length are not part of the file.
        const qint64 room = Counters.TotalSize - stored();
        if (room <= 0)
            body = {};
        else if (body.size() > room)
            body.truncate(room);
    }
    const bool create = std::exchange(m_createFile, false);
    if (!body.isEmpty() || create) {
        QString error;
        const bool written = body.isEmpty() ? m_files.create(Target.SavePath, &error)
                                            : m_files.writeAt(Target.SavePath, stored(), body, &error);
        if (!written) {
            Counters.ChunkData.clear();
            CloseSocket();
            emit writeFailed(Target.SavePath, error);
            return;
        }
        Counters.ReceivedPos += body.size();
    }
    updateSpeed();
}

void Transfer::updateSpeed()
{
    const double elapsed = m_clock.seconds() - Counters.StartTime;
    if (elapsed <= 0)
        return;
    const qint64 bytes = stored() - (Target.Resuming ? Target.ResumeOffset : 0);
    const double perSecond = std::floor(double(bytes) / elapsed);
    // Whole bytes per second to thousands with two decimals, halves away from zero.
    const double tens = std::floor((perSecond + 5) / 10);
    Counters.Speed = tens / 100;
}

void Transfer::endOfResponse()
{
    if (!m_live)
        return;
    if (!m_headerDone) {
        CloseSocket();
        emit serverError(tr("The server closed the connection without a complete answer."));
        return;
    }
    // Without a Content-Length, the close is what ends the body.
    if (!Counters.SizeKnown) {
        Counters.TotalSize = stored();
        Counters.SizeKnown = true;
    }
    emit peerClosed();
}

void Transfer::onSocketError(const QString &reason)
{
    CloseSocket();
    emit connectionFailed(reason);
}
