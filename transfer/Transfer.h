#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include "platform/Clock.h"
#include "platform/FileService.h"
#include "platform/Winsock.h"
#include "transfer/DownloadTarget.h"
#include "transfer/TransferCounters.h"

// One download: the target, the counters and the connection that fills the file.
// It knows no windows; it says what happened and the windows decide what the user sees.
class Transfer : public QObject
{
    Q_OBJECT
public:
    explicit Transfer(FileService &files, Clock &clock, QObject *parent = nullptr);

    ummmmm::DownloadTarget Target;
    TransferCounters Counters;

    Winsock &socket() { return m_winsock; }
    FileService &files() { return m_files; }

    // Splits the URL into FullURL, HostName and FileName and sets ReceivedPos to 1.
    void StartUpdate(const QString &strURL);
    // Ends the transfer and clears the counters; Target keeps its texts and ResumeOffset.
    void Reset();
    void CloseSocket();
    // Connects to HostName; the request follows once the connection stands.
    void ConnectToHost();

    // Bytes stored in the output file.
    qint64 stored() const { return Counters.ReceivedPos - 1; }

    // The response handling on its own, for callers that bring the bytes themselves:
    // begin a response, hand over each piece as it arrives, and say when it ended.
    void beginResponse();
    void receive(QByteArray chunk);
    void endOfResponse();

signals:
    void headerReceived(const QByteArray &headerText);
    void resumeRefused();
    // A continuation of a file that already has all its bytes.
    void alreadyComplete();
    // An error status or an answer that cannot be stored; nothing of it was written.
    void serverError(const QString &message);
    void writeFailed(const QString &path, const QString &reason);
    void connectionFailed(const QString &reason);
    // The server closed the connection (or it broke) after the header.
    void peerClosed();

private:
    void onConnected();
    void onDataArrival();
    void handleChunk();
    void onSocketError(const QString &reason);
    bool handleHeader();
    void writeBody();
    void updateSpeed();

    FileService &m_files;
    Clock &m_clock;
    Winsock m_winsock;
    QByteArray m_headerBuffer;  // the bytes of a header still without its end
    bool m_headerDone = false;
    bool m_createFile = false;  // a new file's header was accepted and nothing written yet
    bool m_live = false;  // a response is being received; CloseSocket ends it
};
