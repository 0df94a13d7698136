#include "transfer/Transfer.h"

#include <cmath>
#include <limits>
#include <utility>

#include <QFileInfo>
#include <QPointer>

#include "transfer/KeptConnection.h"
#include "transfer/NetrcFile.h"
#include "transfer/Request.h"
#include "transfer/Response.h"
#include "transfer/TypedUrl.h"

namespace {

// Why a file that was to be continued cannot be measured, as one sentence that names it: a
// translation of a clause alone cannot agree with the sentence it would be put into.
QString whyNoLength(const QString &path)
{
    const QFileInfo info(path);
    return !info.exists() ? Transfer::tr("%1 cannot be resumed: it no longer exists.").arg(path)
           : info.isDir() ? Transfer::tr("%1 cannot be resumed: it is a folder.").arg(path)
                          : Transfer::tr("%1 cannot be resumed: its length cannot be read.").arg(path);
}

}

// A verb or an input, from its start to the end of what it held back. A step inside another
// (a verb called by the transfer itself) is part of that one; a step inside a slot (a verb a
// slot calls) leaves what it held back to the delivery that called the slot.
class Transfer::Step
{
public:
    explicit Step(Transfer &transfer)
        : m_transfer(transfer)
        , m_outer(!transfer.m_inStep)
    {
        transfer.m_inStep = true;
    }
    ~Step()
    {
        if (!m_outer)
            return;
        m_transfer.m_inStep = false;
        m_transfer.deliverHeldBack();
    }
    Step(const Step &) = delete;
    Step &operator=(const Step &) = delete;

private:
    Transfer &m_transfer;
    const bool m_outer;
};

Transfer::Transfer(FileService &files, Clock &clock, Connection &connection, QObject *parent)
    : QObject(parent)
    , m_files(files)
    , m_clock(clock)
    , m_connection(connection)
    , m_output(files)
    , m_retries(
          clock, *this, [this] { input([this] { tryAgain(); }); },
          [this](bool online) { input([this, online] { onOnlineChanged(online); }); })
    , m_stallTimer(clock, [this] { hopInput([this] { onStallCheck(); }); })
    , m_speedLimit(clock)
    , m_digests(files)
{
    connect(&m_digests, &DownloadDigests::checked, this, [this] { input([this] { onDigestsChecked(); }); });
    connect(&m_digests, &DownloadDigests::uncheckable, this, [this](const QString &reason) {
        input([this, reason] { onDigestsUncheckable(reason); });
    });
    connect(&m_connection, &Connection::Connected, this, [this] { hopInput([this] { onConnected(); }); });
    connect(&m_connection, &Connection::DataArrival, this, [this] { hopInput([this] { onDataArrival(); }); });
    connect(&m_connection, &Connection::PeerClosed, this, [this] { hopInput([this] { onConnectionEnd(); }); });
    connect(&m_connection, &Connection::MovedToFile, this, [this](qint64 bytes) {
        hopInput([this, bytes] { onMovedToFile(bytes); });
    });
    connect(&m_connection, &Connection::FileFailed, this, [this](const QString &reason) {
        hopInput([this, reason] { fail(Failure::WriteFailed, reason); });
    });
    // A connection cut without the end that proves its bytes whole (TLS without its close): a
    // body of announced length is counted whole or short as after any close; one without a
    // length is no completion, whatever arrived.
    connect(&m_connection, &Connection::ConnectionCut, this, [this](const QString &reason) {
        hopInput([this, reason] { onConnectionEnd(reason); });
    });
    // A tunnel's CONNECT asks here for the proxy's sign-in.
    m_connection.setProxyAnswerer([this](const QString &proxy, const QByteArray &method, const QByteArray &uri) {
        return proxyAnswer(proxy, method, uri);
    });
    connect(&m_connection, &Connection::Error, this, [this](const QString &reason) {
        hopInput([this, reason] { onConnectionError(reason); });
    });
}

void Transfer::onConnectionError(const QString &reason)
{
    if (!m_exchange.live())
        return;
    if (m_connection.errorKind() == Connection::ErrorKind::ProxySignIn) {
        endExchange();
        answerChallenge(true, m_connection.proxyChallenge());
        return;
    }
    RetryPolicy::Reason why = RetryPolicy::Reason::Final;
    switch (m_connection.errorKind()) {
    case Connection::ErrorKind::Refused: why = RetryPolicy::Reason::Refused; break;
    case Connection::ErrorKind::Unresolved: why = RetryPolicy::Reason::Unresolved; break;
    case Connection::ErrorKind::TimedOut: why = RetryPolicy::Reason::TimedOut; break;
    case Connection::ErrorKind::Broken: why = RetryPolicy::Reason::Cut; break;
    case Connection::ErrorKind::Other: break;
    case Connection::ErrorKind::ProxySignIn: break;
    }
    attemptEnded(why, failure(Failure::Connection, reason));
}

Transfer::~Transfer()
{
    m_connection.setProxyAnswerer({});
    // Deleted from a slot, too: what was still to be said is said by nobody.
    m_heldBack.clear();
    if (m_delivering)
        *m_delivering = false;
    m_connection.setTokenBucket(nullptr);
    // A program that ends mid-download leaves the ranges it stored with the file.
    if (m_extra)
        m_extra->closeAll();
    dropNewVersion();
}

void Transfer::setSpeedLimit(qint64 bytesPerSecond)
{
    m_speedLimit.setRate(bytesPerSecond);
}

void Transfer::setMostConnections(int count)
{
    m_mostConnections = std::max(count, 1);
    if (m_extra) {
        Step step(*this);
        m_extra->setMost(m_mostConnections);
    }
}

int Transfer::connectionsOpen() const
{
    return (m_connection.State() != Connection::sckClosed ? 1 : 0) + (m_extra ? m_extra->carrying() : 0);
}

qint64 Transfer::bytesStored() const
{
    if (m_extra)
        return m_extra->stored().stored();
    if (m_rangesKnown)
        return std::max(m_rangesKnown->stored(), stored());
    return stored();
}

void Transfer::noteConnections()
{
    const int count = connectionsOpen();
    if (count == m_connectionsSaid)
        return;
    m_connectionsSaid = count;
    say(&Transfer::connectionsChanged, count);
}

void Transfer::later(std::function<void()> step)
{
    m_heldBack.push_back([this, hop = m_connections, step = std::move(step)] {
        if (hop != m_connections)
            return;
        Step running(*this);
        step();
    });
}

bool Transfer::runAtOnce(const std::function<void()> &step)
{
    // Nothing runs and nothing waits to be said: nothing can come before the input, which is a
    // step at once rather than a wrapper in the queue (one allocation fewer with every read).
    if (m_inStep || m_delivering || !m_heldBack.empty())
        return false;
    Step running(*this);
    step();
    return true;
}

void Transfer::input(std::function<void()> step)
{
    if (runAtOnce(step))
        return;
    m_heldBack.push_back([this, step = std::move(step)] {
        Step running(*this);
        step();
    });
    if (!m_inStep)
        deliverHeldBack();
}

void Transfer::hopInput(std::function<void()> step)
{
    if (runAtOnce(step))
        return;
    later(std::move(step));
    if (!m_inStep)
        deliverHeldBack();
}

// A slot may call a verb, or run an event loop in which inputs arrive: what they hold back joins
// the queue behind what is being said, and this delivery says it once the slot returns, so that
// every observer hears each signal before the next one goes out.
void Transfer::deliverHeldBack()
{
    if (m_delivering)
        return;
    bool alive = true;
    m_delivering = &alive;
    while (!m_heldBack.empty()) {
        const std::function<void()> next = std::move(m_heldBack.front());
        m_heldBack.pop_front();
        next();
        // A slot deleted the transfer.
        if (!alive)
            return;
    }
    m_delivering = nullptr;
}

void Transfer::dropHeldBack()
{
    m_heldBack.clear();
}

bool Transfer::start(const QString &url, const QString &path, Mode mode,
                     const QList<Digest> &expectedDigests)
{
    Step step(*this);
    ummmmm::DownloadTarget next = m_target;
    // The user information is kept apart, in memory: the URL goes on, also into the file's
    // attributes, without it.
    QString urlUser;
    std::optional<QString> urlPassword;
    next.StartUpdate(TypedUrl::WithoutUserInfo(url, &urlUser, &urlPassword));
    next.SavePath = path;
    next.Resuming = mode == Mode::Resume;
    // Checked before anything changes: a refused choice leaves the transfer as it was.
    if (mode == Mode::Overwrite) {
        // The old file stays until the new one has an accepted header to take its place.
        QString error;
        if (!m_files.canReplace(path, &error)) {
            say(&Transfer::failed, Failure{Failure::CannotOverwrite, next.HostName, path, error});
            return false;
        }
    } else if (mode == Mode::Resume) {
        const qint64 length = m_files.length(path);
        if (length < 0) {
            say(&Transfer::failed, Failure{Failure::CannotResume, next.HostName, path, whyNoLength(path)});
            return false;
        }
        next.ResumeOffset = length;
    }
    dropHeldBack();
    closeConnection();
    endSegments();
    m_rangesKnown.reset();
    m_extraHeaders.clear();
    m_versionDoubted = false;
    m_connectionsHelped = 1;
    dropNewVersion();
    clearCounters();
    m_awaitingDigests = false;
    m_digests.expect(expectedDigests);
    // A file from an earlier run brings its validators; a new one gets its own from its header.
    m_kept = mode == Mode::Resume ? m_output.kept(path, next.FullURL) : FileValidators();
    m_target = next;
    m_hop = next;
    if (mode == Mode::Resume)
        resumeFromKeptRanges();
    m_signIns.clear();
    m_pendingSignIn.reset();
    m_urlUser = urlUser;
    m_urlOrigin = Origin::Of(next.FullURL);
    m_urlCredentials.reset();
    if (urlPassword)
        m_urlCredentials = Credentials{urlUser, *urlPassword};
    m_replaceFile = mode == Mode::Overwrite;
    m_counters.ReceivedPos = 1;
    m_headerAccepted = false;
    m_rangesOffered = false;
    m_ownAttempt = false;
    m_retries.reset();
    connectToHost();
    return true;
}

bool Transfer::pause()
{
    Step step(*this);
    if (m_state == State::Waiting) {
        m_pendingSignIn.reset();
        // No more attempts until continueDownload().
        dropHeldBack();
        m_retries.cancelWait();
        setState(State::Paused);
        return true;
    }
    if (m_state != State::Connecting && m_state != State::Receiving)
        return false;
    // The new version is not the file yet: there is nothing to continue until it is.
    if (newVersionWaiting())
        return false;
    // With the last byte missing there is still something to continue; without a length, where
    // a continuation can ask for the rest of this very version.
    if (m_counters.SizeKnown ? stored() >= m_counters.TotalSize : !continuableWithoutLength())
        return false;
    dropHeldBack();
    m_pendingSignIn.reset();
    m_counters.ChunkData.clear();
    m_counters.StartTime = 0;
    m_counters.HeaderText.clear();
    closeConnection();
    endSegments();
    // Starting over, the part is still the longer file: it is what a continuation goes on from.
    dropNewVersion();
    // The continuation hashes the part again from the file.
    m_digests.cancel();
    setState(State::Paused);
    return true;
}

bool Transfer::continuableWithoutLength() const
{
    return m_headerAccepted && m_rangesOffered && !m_kept.isEmpty();
}

bool Transfer::cannotBeContinued() const
{
    return m_state == State::Receiving && !m_counters.SizeKnown && !newVersionWaiting()
           && !continuableWithoutLength();
}

bool Transfer::continueDownload()
{
    Step step(*this);
    return continueFromFile(false);
}

bool Transfer::continueFromFile(bool ownAttempt)
{
    if (m_state != State::Paused && m_state != State::Waiting)
        return false;
    m_ownAttempt = ownAttempt;
    dropHeldBack();
    m_pendingSignIn.reset();
    m_retries.cancelWait();
    if (!m_headerAccepted && !m_target.Resuming) {
        // Nothing of this download is stored: it is asked for as it was first, and a file it
        // replaces stays until an answer is accepted.
        m_counters.HeaderText.clear();
        connectToHost();
        return true;
    }
    const qint64 length = m_files.length(m_target.SavePath);
    if (length < 0) {
        // Nothing is created behind the user's back: the transfer stays (or becomes) paused.
        setState(State::Paused);
        say(&Transfer::failed, failure(Failure::CannotContinue, whyNoLength(m_target.SavePath)));
        return false;
    }
    m_target.Resuming = true;
    m_target.ResumeOffset = length;
    resumeFromKeptRanges();
    // The header text is the new connection's own; a wait, unlike a pause, kept the last one's.
    m_counters.HeaderText.clear();
    connectToHost();
    return true;
}

void Transfer::stop()
{
    Step step(*this);
    dropHeldBack();
    m_pendingSignIn.reset();
    m_retries.reset();
    m_ownAttempt = false;
    closeConnection();
    endSegments();
    m_rangesKnown.reset();
    m_digests.cancel();
    m_awaitingDigests = false;
    dropNewVersion();
    clearCounters();
    m_target.Resuming = false;
    setState(State::Idle);
}

void Transfer::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    say(&Transfer::stateChanged, state);
}

Transfer::Failure Transfer::failure(Failure::Kind kind, const QString &reason) const
{
    return Failure{kind, m_hop.HostName, m_target.SavePath, reason};
}

void Transfer::fail(Failure::Kind kind, const QString &reason)
{
    fail(failure(kind, reason));
}

void Transfer::fail(const Failure &what)
{
    m_pendingSignIn.reset();
    closeConnection();
    endSegments();
    dropNewVersion();
    m_digests.cancel();
    m_awaitingDigests = false;
    m_counters.ChunkData.clear();
    m_state = State::Failed;
    say(&Transfer::failed, what);
    say(&Transfer::stateChanged, State::Failed);
}

void Transfer::complete()
{
    closeConnection();
    // Every range is there (also where one connection continued what several began): the file
    // says no more than its length does.
    if (m_extra || m_rangesKnown) {
        if (m_extra) {
            m_extra->closeAll();
            retireSegments();
            noteConnections();
        }
        QString error;
        m_output.keepRanges(writePath(), StoredRanges(), &error);
        m_rangesKnown.reset();
    }
    // The new version is whole, but it becomes the file only when the user says so; one that
    // starts the file over takes its place now, whatever its length.
    if (!m_newVersionPath.isEmpty()) {
        if (m_startOverPast < 0) {
            m_newVersionComplete = true;
            return;
        }
        // The version kept is never shorter than its part: an answer that ends before the part
        // does was cut, however it ended, and the part stays the file.
        if (stored() < m_startOverPast) {
            // Nor is its length what this answer said or ended at.
            m_counters.SizeKnown = false;
            m_counters.TotalSize = 0;
            m_kept.completeLength = -1;
            attemptEnded(RetryPolicy::Reason::Cut,
                         failure(Failure::Cut, tr("The server's answer ended before the end of the file.")));
            return;
        }
        if (!newVersionInPlace())
            return;
    }
    m_digests.finish(m_target.SavePath, stored());
    // A file that was expected to hash to something is complete only once it does.
    if (m_digests.expectsAny()) {
        m_awaitingDigests = true;
        return;
    }
    setState(State::Completed);
}

void Transfer::onDigestsChecked()
{
    const bool completes = std::exchange(m_awaitingDigests, false);
    say(&Transfer::digestsChecked);
    if (!completes)
        return;
    if (!m_digests.mismatch().isEmpty()) {
        fail(Failure::DigestMismatch, m_digests.mismatch());
        return;
    }
    setState(State::Completed);
}

void Transfer::onDigestsUncheckable(const QString &reason)
{
    // Without an expected digest there is nothing to fail: the file is only shown without one.
    if (std::exchange(m_awaitingDigests, false) && m_state == State::Receiving)
        fail(Failure::DigestMismatch, tr("The file could not be read back to check its digest: %1").arg(reason));
}

bool Transfer::downloadNewVersion()
{
    Step step(*this);
    if (!newVersionWaiting())
        return false;
    if (newVersionInPlace() && std::exchange(m_newVersionComplete, false))
        complete();
    return true;
}

bool Transfer::newVersionInPlace()
{
    // The hasher hears of the new name first: a read-back of the old one that comes between the
    // two then finds the file under the new one.
    m_digests.moved(m_newVersionPath, m_target.SavePath);
    QString error;
    if (!m_output.replace(m_newVersionPath, m_target.SavePath, &error)) {
        fail(Failure::WriteFailed, error);
        return false;
    }
    m_newVersionPath.clear();
    m_startOverPast = -1;
    return true;
}

void Transfer::dropNewVersion()
{
    if (m_newVersionPath.isEmpty())
        return;
    m_output.discard(m_newVersionPath);
    m_newVersionPath.clear();
    m_newVersionComplete = false;
    m_startOverPast = -1;
    // The part is the file again, as long as it was, and a continuation asks for its version.
    m_counters.ReceivedPos = m_partLength + 1;
    m_kept = m_partKept;
}

QString Transfer::writePath() const
{
    return m_newVersionPath.isEmpty() ? m_target.SavePath : m_newVersionPath;
}

// False, with failed(NotEnoughSpace), when the bytes still to come cannot fit. A file system
// that cannot say how much it holds is written as before; one that fills up anyway fails the
// write with its own reason.
bool Transfer::enoughSpace(qint64 needed)
{
    // The file being replaced gives its room back before the first byte is written: only what
    // the new one takes beyond that comes out of the free space.
    if (m_replaceFile && !m_target.Resuming)
        needed -= std::max<qint64>(m_files.length(m_target.SavePath), 0);
    const qint64 available = m_output.freeSpace(m_target.SavePath);
    if (available < 0 || needed <= available)
        return true;
    Failure f = failure(Failure::NotEnoughSpace, tr("There is not enough free space for the file."));
    f.needed = needed;
    f.available = available;
    fail(f);
    return false;
}

void Transfer::clearCounters()
{
    m_counters.ChunkData.clear();
    m_counters.StartTime = 0;
    m_counters.ReceivedPos = 0;
    m_counters.TotalSize = 0;
    m_counters.HeaderText.clear();
    m_counters.SizeKnown = false;
}

void Transfer::endExchange()
{
    m_exchange.phase = Exchange::Phase::Ended;
    m_stallTimer.stop();
    m_exchange.redirect = {};
}

void Transfer::closeConnection()
{
    endExchange();
    // Close brings the connection to State 0 at once; the output file is never held open.
    if (m_connection.State() != Connection::sckClosed) {
        m_connection.Close();
        m_connection.setLocalPort(0);
    }
    noteConnections();
}

void Transfer::connectToHost()
{
    m_hopsFollowed = 0;
    m_hopHeaders.clear();
    m_answerHeader.clear();
    connectToHop(m_target.FullURL);
}

void Transfer::connectToHop(QString url)
{
    beginHop(url);
    const bool secure = TypedUrl::IsSecure(m_hop.FullURL);
    QString host;
    quint16 port = 80;
    if (!Request::SplitHostPort(m_hop.HostName, &host, &port, secure ? 443 : 80)) {
        fail(Failure::Connection,
             tr("\"%1\" is not a host name that can be connected to.").arg(m_hop.HostName));
        return;
    }
    m_connection.Connect(secure ? Connection::Scheme::Https : Connection::Scheme::Http, host, port);
}

void Transfer::beginHop(QString url)
{
    m_exchange = Exchange();
    m_exchange.phase = Exchange::Phase::Asking;
    ++m_connections;
    m_connection.setTokenBucket(&m_speedLimit);
    // Each hop is asked as the download's own URL would be: the same split, the same request
    // lines (a continuation asks for the same range), only the URL is the hop's.
    m_hop = m_target;
    m_hop.StartUpdate(url);
    setState(State::Connecting);
}

void Transfer::onConnected()
{
    if (!m_exchange.live())
        return;
    if (!Request::IsValidUrl(m_hop.FullURL)) {
        fail(Failure::Connection, tr("The URL holds blanks or control characters and cannot be requested."));
        return;
    }
    const QByteArray ifRange = m_hop.Resuming ? m_kept.ifRange() : QByteArray();
    m_exchange.sentIfRange = !ifRange.isEmpty();
    // A plain http proxy forwards the request and learns from the whole URL where to; a server,
    // also one at the end of a proxy's tunnel, is asked for the path alone.
    const bool forwarded = !TypedUrl::IsSecure(m_hop.FullURL) && m_connection.proxyReadsRequests();
    m_connection.SendData(composeRequest(ifRange, forwarded));
    m_counters.StartTime = m_clock.seconds();
    m_exchange.requestSentAt = m_exchange.lastArrivalAt = m_counters.StartTime;
    m_rate.restart(m_counters.StartTime);
    m_stallTimer.start(RetryPolicy::StallSeconds);
    noteConnections();
}

QByteArray Transfer::composeRequest(const QByteArray &ifRange, bool forwarded)
{
    const Request::Form form = forwarded ? Request::Form::Absolute : Request::Form::Origin;
    Request::Credentials credentials;
    // Only to the origin that asked for it, and from its first challenge on.
    if (const auto known = m_signIns.find(Origin::Of(m_hop.FullURL).key()); known != m_signIns.end())
        credentials.authorization = known->signIn.nextAnswer("GET", Request::RequestTarget(m_hop, form));
    m_exchange.sentAuthorization = !credentials.authorization.isEmpty();
    // The proxy's own, only to a proxy that reads the request: a tunnel's CONNECT carried them.
    // A sign-in the proxy asked for goes in place of the variable's credentials.
    if (forwarded) {
        credentials.proxyAuthorization = proxyAnswer(m_connection.proxyName(), "GET",
                                                     Request::RequestTarget(m_hop, Request::Form::Absolute));
        if (credentials.proxyAuthorization.isEmpty())
            credentials.proxyAuthorization = m_connection.proxyAuthorization();
    }
    return Request::Compose(m_hop, ifRange, form, m_browserLink.linesFor(m_hop.FullURL), credentials);
}

void Transfer::onDataArrival()
{
    if (!m_exchange.live()) {
        QByteArray dropped;
        m_connection.GetData(dropped);
        return;
    }
    // Straight into ChunkData, whose block is reused by every chunk of the transfer.
    m_connection.GetData(m_counters.ChunkData);
    m_exchange.lastArrivalAt = m_clock.seconds();
    handleChunk();
}

void Transfer::handleChunk()
{
    if (m_exchange.phase == Exchange::Phase::RedirectBody) {
        readRedirectBody();
        return;
    }
    if (m_exchange.phase == Exchange::Phase::Body) {
        handleBody();
        return;
    }
    // Not a byte of the body is written before its header is said.
    if (handleHeader())
        later([this] { handleBody(); });
}

void Transfer::handleBody()
{
    const ChunkedBody::Result chunks = m_exchange.chunked ? decodeChunks() : ChunkedBody::Result::More;
    // What came before a refused part of the chunks is the file's as surely as any earlier piece.
    writeBody();
    // The write, or the end of the answer it stored, may have ended the exchange.
    if (!m_exchange.chunked || !m_exchange.live() || m_state != State::Receiving)
        return;
    if (chunks == ChunkedBody::Result::Refused)
        fail(Failure::ServerError, m_exchange.chunked->error());
    else if (chunks == ChunkedBody::Result::End)
        chunksEnded();
}

ChunkedBody::Result Transfer::decodeChunks()
{
    m_decoded.resize(0);
    const ChunkedBody::Result result = m_exchange.chunked->feed(m_counters.ChunkData, &m_decoded);
    // Bytes after the last chunk, or after a refused part, belong to no file and go with the connection.
    m_counters.ChunkData.swap(m_decoded);
    return result;
}

// The last chunk proves the body whole: the download ends here, not at the close, which a
// server keeping the connection open would not send.
void Transfer::chunksEnded()
{
    if (QString disagreement; !m_digests.trailed(m_exchange.chunked->trailer(), &disagreement)) {
        fail(Failure::ServerError, disagreement);
        return;
    }
    if (!m_counters.SizeKnown) {
        m_counters.TotalSize = stored();
        m_counters.SizeKnown = true;
    }
    endIfAnswerStored();
    if (m_exchange.live() && m_state == State::Receiving)
        fail(Failure::Cut, tr("The server ended the file's chunks before the length it announced."));
}

static Transfer::Failure::Kind failureOf(AnswerDecision::Refusal refusal)
{
    switch (refusal) {
    case AnswerDecision::Refusal::ResumeRefused:
        return Transfer::Failure::ResumeRefused;
    case AnswerDecision::Refusal::ChangedOnServer:
        return Transfer::Failure::ChangedOnServer;
    case AnswerDecision::Refusal::ServerError:
        break;
    }
    return Transfer::Failure::ServerError;
}

// Gathers the header across chunks; true when the header is done and the body may be written.
bool Transfer::handleHeader()
{
    m_exchange.headerBuffer += m_counters.ChunkData;
    if (!m_counters.ChunkData.isEmpty())
        m_exchange.phase = Exchange::Phase::ReadingHeader;
    std::optional<Response::HeaderEnd> end = Response::FindHeaderEnd(m_exchange.headerBuffer);
    // Interim answers come before the final one, which alone is the answer.
    while (end && end->headerSize <= Response::MaxHeaderSize
           && Response::IsInterim(m_exchange.headerBuffer.left(end->headerSize))) {
        m_exchange.headerBuffer.remove(0, end->bodyStart);
        end = Response::FindHeaderEnd(m_exchange.headerBuffer);
    }
    if (!end || end->headerSize > Response::MaxHeaderSize) {
        m_counters.ChunkData.clear();
        if (end || m_exchange.headerBuffer.size() > Response::MaxHeaderSize + 3) {
            m_exchange.headerBuffer.clear();
            fail(Failure::ServerError, tr("The server's answer has no end to its header."));
        }
        return false;
    }
    const QByteArray header = m_exchange.headerBuffer.left(end->headerSize);
    m_counters.ChunkData = m_exchange.headerBuffer.mid(end->bodyStart);
    m_exchange.headerBuffer.clear();
    m_exchange.phase = Exchange::Phase::Body;
    m_answerHeader = m_hopHeaders + header;
    const AnswerDecision answer = AnswerDecision::Decide(header, answerContext());
    if (answer.kind != AnswerDecision::Kind::Challenge)
        signInAccepted(answer);
    switch (answer.kind) {
    case AnswerDecision::Kind::Challenge:
        // The body of the challenge is never written, and the connection not kept for the next try.
        m_counters.ChunkData.clear();
        closeConnection();
        answerChallenge(answer.proxy, answer.challenges);
        return false;
    case AnswerDecision::Kind::Redirect:
        followRedirect(header, answer.url);
        return false;
    case AnswerDecision::Kind::Retry:
        m_counters.ChunkData.clear();
        attemptEnded(answer.retryReason, failure(Failure::ServerError, answer.message), answer.status->code,
                     answer.retryAfter);
        return false;
    case AnswerDecision::Kind::Refuse:
        fail(failureOf(answer.refusal), answer.message);
        return false;
    case AnswerDecision::Kind::AlreadyComplete:
        acceptCompletePart(header);
        return false;
    case AnswerDecision::Kind::AcceptNewVersion:
        return acceptNewVersion(header, answer);
    case AnswerDecision::Kind::StartOver:
        if (!acceptNewVersion(header, answer))
            return false;
        m_startOverPast = answer.past;
        return true;
    case AnswerDecision::Kind::Accept:
        break;
    }
    return acceptAnswer(header, answer);
}

AnswerDecision::Context Transfer::answerContext() const
{
    AnswerDecision::Context context;
    context.hopUrl = m_hop.FullURL;
    context.hopsFollowed = m_hopsFollowed;
    context.resuming = m_target.Resuming;
    context.resumeOffset = m_target.ResumeOffset;
    context.sentIfRange = m_exchange.sentIfRange;
    context.ownAttempt = m_ownAttempt;
    context.kept = m_kept;
    if (m_counters.SizeKnown)
        context.total = m_counters.TotalSize;
    context.httpProxy = m_connection.proxyReadsRequests();
    context.now = QDateTime::currentDateTimeUtc();
    return context;
}

void Transfer::acceptCompletePart(const QByteArray &header)
{
    m_headerAccepted = true;
    m_counters.ChunkData.clear();
    m_counters.HeaderText += m_hopHeaders + header;
    m_counters.ReceivedPos = m_target.ResumeOffset + 1;
    m_counters.TotalSize = m_target.ResumeOffset;
    m_counters.SizeKnown = true;
    closeConnection();
    setState(State::Receiving);
    say(&Transfer::headerReceived, m_counters.HeaderText);
    complete();
}

bool Transfer::acceptAnswer(const QByteArray &header, const AnswerDecision &answer)
{
    if (answer.totalSize
        && !enoughSpace(*answer.totalSize - (m_target.Resuming ? m_target.ResumeOffset : 0)))
        return false;
    if (QString disagreement; !m_digests.answered(header, &disagreement)) {
        fail(Failure::ServerError, disagreement);
        return false;
    }
    m_digests.begin(m_target.SavePath, m_target.Resuming ? m_target.ResumeOffset : 0);
    if (!m_target.Resuming || m_kept.isEmpty()) {
        // A continuation of a file that kept nothing learns them for its later continuations.
        m_kept = answer.answered;
        m_kept.completeLength = answer.totalSize.value_or(-1);
    }
    if (answer.chunked)
        m_exchange.chunked.emplace();
    m_counters.HeaderText += m_hopHeaders + header;
    // The file exists from the accepted header on, also while its body has no bytes: an empty
    // download is a file, and a transfer cut off before its first byte can be continued.
    m_exchange.createFile = !m_target.Resuming;
    if (m_target.Resuming)
        m_counters.ReceivedPos = m_target.ResumeOffset + 1;
    m_counters.SizeKnown = answer.totalSize.has_value();
    m_counters.TotalSize = answer.totalSize.value_or(m_target.Resuming ? m_target.ResumeOffset : 0);
    m_exchange.answerEnd = answer.bodyEnd.value_or(-1);
    m_headerAccepted = true;
    m_rangesOffered = answer.offersRanges;
    if (!Response::FieldValues(header, "Accept-Ranges:").contains("none"))
        beginSegments(answer.chunked);
    m_retries.bodyStarted(m_clock.seconds());
    setState(State::Receiving);
    say(&Transfer::headerReceived, m_counters.HeaderText);
    return true;
}

Origin Transfer::proxyOrigin() const
{
    return Origin::Of(QStringLiteral("http://") + m_connection.proxyName() + QLatin1Char('/'));
}

void Transfer::answerChallenge(bool proxy, const QList<QByteArray> &fields)
{
    const QString server = proxy ? m_connection.proxyName() : m_hop.HostName;
    const AuthChallenge::Choice choice = AuthChallenge::Strongest(fields);
    if (!choice.challenge) {
        if (!choice.unsupported.isEmpty())
            fail(Failure::ServerError,
                 (proxy ? tr("The proxy %1 asks for a sign-in by \"%2\", which is not supported.")
                        : tr("The server at %1 asks for a sign-in by \"%2\", which is not supported."))
                     .arg(server, QString::fromLatin1(choice.unsupported)));
        else
            fail(Failure::ServerError, (proxy ? tr("The proxy %1 asks for a sign-in, but its challenge cannot be read.")
                                              : tr("The server at %1 asks for a sign-in, but its challenge cannot be read."))
                                           .arg(server));
        return;
    }
    const Origin origin = proxy ? proxyOrigin() : Origin::Of(m_hop.FullURL);
    QHash<QString, KnownSignIn> &signIns = proxy ? m_proxySignIns : m_signIns;
    PendingSignIn pending;
    pending.id = ++m_signInsAsked;
    pending.proxy = proxy;
    pending.server = server;
    pending.origin = origin;
    pending.challenge = *choice.challenge;
    pending.url = m_hop.FullURL;
    pending.user = !proxy && origin == m_urlOrigin ? m_urlUser : QString();
    // The proxy variable's credentials went first, as they always have; then the store, the user.
    CredentialSource from = proxy ? CredentialSource::Remembered : CredentialSource::Url;
    const bool sent = proxy ? m_exchange.sentProxyAuthorization : m_exchange.sentAuthorization;
    if (const auto known = signIns.find(origin.key()); known != signIns.end()) {
        // The password was right and the nonce old: the same credentials with the new nonce,
        // unasked, a few times in a row at most.
        constexpr int MostRenewals = 3;
        if (sent && choice.challenge->stale
            && choice.challenge->scheme == AuthChallenge::Scheme::Digest
            && known->signIn.challenge().scheme == AuthChallenge::Scheme::Digest
            && known->staleRenewals < MostRenewals) {
            known->signIn.renew(*choice.challenge);
            ++known->staleRenewals;
            askAgain(m_hop.FullURL);
            return;
        }
        // Refused: the next source, or the user again, told so.
        from = known->source == CredentialSource::Dialog ? CredentialSource::Dialog
                                                         : CredentialSource(int(known->source) + 1);
        pending.refused = known->source == CredentialSource::Dialog;
        pending.user = known->signIn.credentials().user;
        signIns.erase(known);
    }
    m_pendingSignIn = pending;
    findCredentials(from);
}

QByteArray Transfer::proxyAnswer(const QString &proxy, const QByteArray &method, const QByteArray &uri)
{
    const auto known = m_proxySignIns.find(Origin::Of(QStringLiteral("http://") + proxy + QLatin1Char('/')).key());
    if (known == m_proxySignIns.end())
        return {};
    const QByteArray answer = known->signIn.nextAnswer(method, uri);
    m_exchange.sentProxyAuthorization = !answer.isEmpty();
    return answer;
}

void Transfer::findCredentials(CredentialSource from)
{
    PendingSignIn &pending = *m_pendingSignIn;
    switch (from) {
    case CredentialSource::Url:
        if (!pending.proxy && m_urlCredentials && pending.origin == m_urlOrigin) {
            useCredentials(CredentialSource::Url, *m_urlCredentials, false);
            return;
        }
        [[fallthrough]];
    case CredentialSource::Remembered:
        if (m_passwords && m_passwords->available()) {
            const auto answered = [this, id = pending.id](const std::optional<Credentials> &found) {
                if (!m_pendingSignIn || m_pendingSignIn->id != id)
                    return;
                if (found)
                    useCredentials(CredentialSource::Remembered, *found, false);
                else
                    findCredentials(CredentialSource::Netrc);
            };
            m_passwords->find(PasswordStore::KeyFor(pending.origin, pending.challenge.realm),
                              [self = QPointer<Transfer>(this), answered](const std::optional<Credentials> &found) {
                                  // The store may answer after the transfer is gone.
                                  if (self)
                                      self->input([answered, found] { answered(found); });
                              });
            return;
        }
        [[fallthrough]];
    case CredentialSource::Netrc:
        if (const auto found = pending.proxy ? std::nullopt
                                             : NetrcFile::ReadFromHome().find(pending.origin.host, pending.user)) {
            useCredentials(CredentialSource::Netrc, *found, false);
            return;
        }
        [[fallthrough]];
    case CredentialSource::Dialog:
        break;
    }
    pending.askedUser = true;
    SignInRequest request;
    request.server = pending.server;
    request.proxy = pending.proxy;
    request.realm = QString::fromUtf8(pending.challenge.realm);
    request.user = pending.user;
    request.refused = pending.refused;
    request.unencrypted = (pending.proxy || pending.origin.scheme == QLatin1String("http"))
                          && pending.challenge.scheme == AuthChallenge::Scheme::Basic;
    request.canRemember = m_passwords && m_passwords->available();
    say(&Transfer::signInNeeded, request);
}

void Transfer::useCredentials(CredentialSource source, const Credentials &credentials, bool remember)
{
    const PendingSignIn pending = *std::exchange(m_pendingSignIn, std::nullopt);
    (pending.proxy ? m_proxySignIns : m_signIns)
        .insert(pending.origin.key(), KnownSignIn{SignIn(pending.origin, pending.challenge, credentials), source, remember, 0});
    askAgain(pending.url);
}

void Transfer::askAgain(const QString &url)
{
    // As a step of its own, after what the step that decided it says.
    later([this, url] { connectToHop(url); });
}

bool Transfer::signIn(const Credentials &credentials, bool remember)
{
    Step step(*this);
    if (!signInAsked())
        return false;
    useCredentials(CredentialSource::Dialog, credentials, remember);
    return true;
}

bool Transfer::cancelSignIn()
{
    Step step(*this);
    if (!signInAsked())
        return false;
    m_pendingSignIn.reset();
    fail(Failure::ServerError, tr("Sign-in was cancelled."));
    return true;
}

QString Transfer::signInShown() const
{
    if (!m_exchange.sentAuthorization)
        return {};
    const auto known = m_signIns.constFind(Origin::Of(m_hop.FullURL).key());
    if (known == m_signIns.constEnd())
        return {};
    const bool basic = known->signIn.challenge().scheme == AuthChallenge::Scheme::Basic;
    return QStringLiteral("Authorization: %1 \u2022\u2022\u2022\u2022")
        .arg(basic ? QLatin1String("Basic") : QLatin1String("Digest"));
}

void Transfer::signInAccepted(const AnswerDecision &answer)
{
    const auto &status = answer.status;
    if (m_exchange.sentProxyAuthorization) {
        const Origin proxy = proxyOrigin();
        if (const auto known = m_proxySignIns.find(proxy.key()); known != m_proxySignIns.end() && status
            && status->code != 407) {
            known->staleRenewals = 0;
            if (std::exchange(known->remember, false) && m_passwords && m_passwords->available())
                m_passwords->store(PasswordStore::KeyFor(proxy, known->signIn.challenge().realm),
                                   known->signIn.credentials());
        }
    }
    if (!m_exchange.sentAuthorization)
        return;
    const Origin origin = Origin::Of(m_hop.FullURL);
    const auto known = m_signIns.find(origin.key());
    if (known == m_signIns.end())
        return;
    known->staleRenewals = 0;
    // Remembered only once it proved right, and only where the server's answer was no error.
    if (!status || status->code >= 400)
        return;
    if (std::exchange(known->remember, false) && m_passwords && m_passwords->available())
        m_passwords->store(PasswordStore::KeyFor(origin, known->signIn.challenge().realm),
                           known->signIn.credentials());
}

void Transfer::followRedirect(const QByteArray &header, const QString &url)
{
    // The body of a redirect is never written; it is read past when its connection can carry
    // the next hop.
    const std::optional<KeptConnection::RedirectBody> kept =
        m_connection.State() == Connection::sckConnected
            ? KeptConnection::ForNextHop(header, m_hop.FullURL, url)
            : std::nullopt;
    if (!kept) {
        m_counters.ChunkData.clear();
        closeConnection();
    }
    ++m_hopsFollowed;
    m_hopHeaders += header + "\r\n\r\n";
    say(&Transfer::redirected, url, m_hopHeaders);
    if (!kept) {
        later([this, url] { askNextHop(url); });
        return;
    }
    // A redirect's few bytes are not the download's: they are read past at full speed.
    m_connection.setTokenBucket(nullptr);
    m_exchange.phase = Exchange::Phase::RedirectBody;
    m_exchange.redirect = RedirectBody{url, kept->length, {}};
    if (kept->chunked)
        m_exchange.redirect.chunks.emplace();
    readRedirectBody();
}

void Transfer::readRedirectBody()
{
    RedirectBody &body = m_exchange.redirect;
    const qsizetype arrived = m_counters.ChunkData.size();
    qsizetype taken = 0;
    bool ended = false;
    bool readable = true;
    if (body.chunks) {
        QByteArray dropped;
        const ChunkedBody::Result r = body.chunks->feed(m_counters.ChunkData, &dropped, &taken);
        ended = r == ChunkedBody::Result::End;
        readable = r != ChunkedBody::Result::Refused;
        body.decoded += dropped.size();
        readable = readable && body.decoded <= KeptConnection::MaxRedirectBody;
    } else {
        taken = qsizetype(std::min<qint64>(body.left, arrived));
        body.left -= taken;
        ended = body.left == 0;
    }
    m_counters.ChunkData.clear();
    if (readable && !ended)
        return;
    const QString next = body.nextUrl;
    // Bytes past the body's end were never asked for: the connection is not one to trust again.
    if (!readable || taken < arrived || m_connection.bytesAvailable() > 0)
        closeConnection();
    else
        endExchange();
    // Asked once the redirect is said, which it may have been long before its body ended.
    later([this, next] { askNextHop(next); });
}

void Transfer::askNextHop(QString url)
{
    if (m_connection.State() != Connection::sckConnected || m_connection.bytesAvailable() > 0) {
        closeConnection();
        connectToHop(url);
        return;
    }
    beginHop(url);
    m_exchange.reused = true;
    onConnected();
}

void Transfer::writeBody()
{
    QByteArrayView body = m_counters.ChunkData;
    // Bytes past the announced length are not part of the file.
    if (const qint64 room = roomInAnswer(); room <= 0)
        body = {};
    else if (body.size() > room)
        body.truncate(room);
    QString error;
    if (std::exchange(m_exchange.createFile, false)) {
        FileService::Creation made = FileService::Creation::Made;
        if (std::exchange(m_replaceFile, false)) {
            if (!m_output.createReplacing(m_target.SavePath, m_target.FullURL, m_kept, &error))
                made = FileService::Creation::Failed;
        } else {
            made = m_output.create(m_target.SavePath, m_target.FullURL, m_kept, &error);
        }
        if (made == FileService::Creation::AlreadyThere) {
            fail(Failure::FileAppeared, tr("A file of this name has appeared since the download was started."));
            return;
        }
        if (made == FileService::Creation::Failed) {
            fail(Failure::WriteFailed, error);
            return;
        }
    }
    if (!body.isEmpty()) {
        if (!m_output.write(writePath(), stored(), body, &error)) {
            fail(Failure::WriteFailed, error);
            return;
        }
        // A whole chunk is shared with the hasher rather than copied.
        m_digests.stored(writePath(), stored(),
                         body.size() == m_counters.ChunkData.size() ? m_counters.ChunkData : body.toByteArray());
        m_counters.ReceivedPos += body.size();
        if (m_extra)
            m_extra->firstStored(body.size());
    }
    // Starting over, the answer becomes the file once it holds more than the part did.
    if (m_startOverPast >= 0 && (stored() > m_startOverPast || (allStored() && stored() == m_startOverPast))
        && !newVersionInPlace())
        return;
    bodyArrived(body.size());
    updateSpeed();
    // The rest of the body goes from the connection into the file without passing through here,
    // where the connection and the files allow it: MovedToFile then counts it. Not while a new
    // version waits beside the file: the moves would miss the file once it takes its place.
    // Nor for chunks, which only the program can take apart.
    if (!m_exchange.moving && !allStored() && m_newVersionPath.isEmpty()
        && !m_exchange.chunked && m_files.allowsDirectWrites()) {
        m_exchange.moving = m_connection.MoveToFile(m_target.SavePath, stored(), roomInAnswer());
    }
    say(&Transfer::progressed);
    endIfAnswerStored();
}

void Transfer::onMovedToFile(qint64 bytes)
{
    if (!m_exchange.live() || m_state != State::Receiving)
        return;
    m_counters.ReceivedPos += bytes;
    if (m_extra)
        m_extra->firstStored(bytes);
    // Read back behind the writes, from the pages they were just put in.
    m_digests.storedUpTo(m_target.SavePath, stored());
    m_exchange.lastArrivalAt = m_clock.seconds();
    bodyArrived(bytes);
    updateSpeed();
    say(&Transfer::progressed);
    endIfAnswerStored();
}

// The answer to a continuation that carried If-Range is the whole new version. It gathers in a
// file beside the old one until the user chooses: the connection goes on meanwhile, and what
// the user keeps is untouched until then.
bool Transfer::acceptNewVersion(const QByteArray &header, const AnswerDecision &answer)
{
    if (answer.chunked)
        m_exchange.chunked.emplace();
    const bool sizeKnown = answer.totalSize.has_value();
    const qint64 totalSize = answer.totalSize.value_or(0);
    if (sizeKnown && !enoughSpace(totalSize))
        return false;
    if (QString disagreement; !m_digests.answered(header, &disagreement)) {
        fail(Failure::ServerError, disagreement);
        return false;
    }
    FileValidators kept = answer.answered;
    kept.completeLength = sizeKnown ? totalSize : -1;
    QString error;
    const QString beside = m_output.createBeside(m_target.SavePath, m_target.FullURL, kept, &error);
    if (beside.isEmpty()) {
        fail(Failure::WriteFailed, error);
        return false;
    }
    m_newVersionPath = beside;
    m_newVersionComplete = false;
    m_digests.begin(beside, 0);
    m_partLength = m_target.ResumeOffset;
    m_partKept = m_kept;
    m_kept = kept;
    m_target.Resuming = false;
    m_target.ResumeOffset = 0;
    m_counters.HeaderText += m_hopHeaders + header;
    m_counters.ReceivedPos = 1;
    m_counters.SizeKnown = sizeKnown;
    m_counters.TotalSize = totalSize;
    m_headerAccepted = true;
    m_rangesOffered = answer.offersRanges;
    setState(State::Receiving);
    say(&Transfer::headerReceived, m_counters.HeaderText);
    if (answer.kind == AnswerDecision::Kind::AcceptNewVersion)
        say(&Transfer::serverFileChanged);
    return true;
}

qint64 Transfer::roomInAnswer() const
{
    qint64 end = std::numeric_limits<qint64>::max();
    if (m_counters.SizeKnown)
        end = m_counters.TotalSize;
    if (m_exchange.answerEnd >= 0)
        end = std::min(end, m_exchange.answerEnd);
    return end - stored();
}

bool Transfer::allStored() const
{
    return m_counters.SizeKnown && stored() >= m_counters.TotalSize;
}

void Transfer::completeIfAllStored()
{
    if (m_exchange.live() && m_state == State::Receiving && allStored())
        complete();
}

void Transfer::endIfAnswerStored()
{
    completeIfAllStored();
    if (!m_exchange.live() || m_state != State::Receiving || m_exchange.answerEnd < 0
        || stored() < m_exchange.answerEnd)
        return;
    if (m_extra) {
        // The first connection's range is done; the others fetch the rest, or it asks for more.
        closeConnection();
        m_extra->firstEnded();
        followSegments();
        completeIfSegmentsDone();
        return;
    }
    closeConnection();
    say(&Transfer::peerClosed);
    // The rest of the file is asked for as after a close before its end.
    if (!newVersionWaiting())
        attemptEnded(RetryPolicy::Reason::Cut,
                     failure(Failure::Cut, tr("The server's answer ended before the end of the file.")));
}

namespace {

// Whole bytes per second to thousands with two decimals, halves away from zero.
double inThousands(double bytesPerSecond)
{
    const double tens = std::floor((std::floor(bytesPerSecond) + 5) / 10);
    return tens / 100;
}

}

void Transfer::bodyArrived(qint64 bytes)
{
    const double now = m_clock.seconds();
    m_rate.add(bytes, now);
    m_retries.bodyArrived(bytes, now);
}

// The rate of the last few seconds, not of the whole connection: a stall shows at once.
void Transfer::updateSpeed()
{
    if (const std::optional<double> rate = m_rate.bytesPerSecond(m_clock.seconds()))
        m_counters.Speed = inThousands(*rate);
}

double Transfer::currentSpeed() const
{
    if (m_state != State::Receiving)
        return 0;
    const std::optional<double> rate = m_rate.bytesPerSecond(m_clock.seconds());
    return rate ? inThousands(*rate) : m_counters.Speed;
}

void Transfer::attemptEnded(RetryPolicy::Reason reason, const Failure &what, int status,
                            std::optional<double> retryAfter)
{
    // Others still fetch: the first connection's rest goes back to them, and the download
    // waits only once no connection is left.
    if (m_extra && m_extra->active() > 0 && m_headerAccepted && RetryPolicy::retries(reason)
        && m_newVersionPath.isEmpty()) {
        closeConnection();
        m_extra->firstEnded();
        followSegments();
        return;
    }
    endSegments();
    // A version that gathered beside the part is not whole: the part stays the file, and the next
    // attempt continues it (and a new version is asked about again). Kept, it would be continued
    // from the part's length with the new version's validator.
    dropNewVersion();
    if (m_retries.attemptEnded(reason, status, what.reason, retryAfter, m_headerAccepted)
        == RetryController::Next::Fail)
        fail(what);
    else
        beginWait();
}

void Transfer::beginWait()
{
    closeConnection();
    // As after a pause, the continuation hashes the part again from the file.
    m_digests.cancel();
    m_counters.ChunkData.clear();
    setState(State::Waiting);
    say(&Transfer::waiting, m_retries.retry());
}

void Transfer::tryAgain()
{
    if (m_state != State::Waiting)
        return;
    if (m_retries.waitOver() == RetryController::Next::WaitForNetwork) {
        beginWait();
        return;
    }
    // Nobody asked for this attempt, so nobody is there to decide about a part gone meanwhile:
    // the download ends as a last failed attempt ends it, and nothing is made in the part's place.
    if ((m_headerAccepted || m_target.Resuming) && m_files.length(m_target.SavePath) < 0) {
        fail(Failure::CannotContinue, whyNoLength(m_target.SavePath));
        return;
    }
    if (continueFromFile(true))
        say(&Transfer::attemptBegun, m_retries.retry().attempt);
}

void Transfer::setReachability(NetworkReachability *reachability)
{
    m_retries.setReachability(reachability);
}

void Transfer::onOnlineChanged(bool online)
{
    switch (m_retries.networkChanged(online, m_state == State::Waiting)) {
    case RetryController::Next::TryNow:
        tryAgain();
        break;
    case RetryController::Next::WaitForNetwork:
        beginWait();
        break;
    default:
        break;
    }
}

void Transfer::onStallCheck()
{
    if (!m_exchange.live())
        return;
    // Before the header its whole wait counts from the request; after it, from the last byte.
    const double since = m_exchange.headerRead() ? m_exchange.lastArrivalAt : m_exchange.requestSentAt;
    const double left = since + RetryPolicy::StallSeconds - m_clock.seconds();
    if (left > 0) {
        m_stallTimer.start(left);
        return;
    }
    const QString why = m_exchange.headerRead()
        ? tr("Nothing arrived from the server for %1 seconds.").arg(RetryPolicy::StallSeconds)
        : tr("The server did not answer within %1 seconds.").arg(RetryPolicy::StallSeconds);
    attemptEnded(RetryPolicy::Reason::Stalled, failure(Failure::Connection, why));
}

void Transfer::onConnectionEnd(const QString &cutReason)
{
    if (m_connection.bytesAvailable() > 0)
        onDataArrival();
    // After what the last bytes held back: a body to write, or a redirect whose next hop is not
    // the connection closed.
    later([this, cutReason] { endOfConnection(cutReason); });
}

void Transfer::endOfConnection(const QString &cutReason)
{
    if (!m_exchange.live())
        return;
    if (m_exchange.phase == Exchange::Phase::RedirectBody) {
        // Closed before the redirect's body ended: the next hop gets a connection of its own.
        const QString next = m_exchange.redirect.nextUrl;
        closeConnection();
        connectToHop(next);
        return;
    }
    if (m_exchange.phase == Exchange::Phase::Asking && m_exchange.reused) {
        // A server may close a connection it kept as the next request goes out: asked again on a
        // new one, once. One that began to answer, if only with an interim answer, had the request.
        const QString url = m_hop.FullURL;
        closeConnection();
        connectToHop(url);
        return;
    }
    if (!m_exchange.headerRead()) {
        attemptEnded(RetryPolicy::Reason::Cut,
                     failure(Failure::ServerError, tr("The server closed the connection without a complete answer.")));
        return;
    }
    // Chunks end with their last one, which has not come: the rest is asked for after a wait.
    if (m_exchange.chunked) {
        attemptEnded(RetryPolicy::Reason::Cut,
                     failure(Failure::Cut, !cutReason.isEmpty() ? cutReason
                                                                : tr("The connection closed before the last of the file's chunks.")));
        return;
    }
    // Without a Content-Length, the close is what ends the body.
    if (!m_counters.SizeKnown) {
        if (!cutReason.isEmpty()) {
            attemptEnded(RetryPolicy::Reason::Cut, failure(Failure::Cut, cutReason));
            return;
        }
        m_counters.TotalSize = stored();
        m_counters.SizeKnown = true;
    }
    say(&Transfer::peerClosed);
    if (allStored()) {
        completeIfAllStored();
        return;
    }
    // A new version gathering beside the file is left to the user's answer, as it was.
    if (newVersionWaiting())
        return;
    attemptEnded(RetryPolicy::Reason::Cut,
                 failure(Failure::Cut, cutReason.isEmpty()
                                           ? tr("The connection closed before the whole file arrived.")
                                           : cutReason));
}

void Transfer::resumeFromKeptRanges()
{
    m_rangesKnown.reset();
    const QByteArray text = m_files.keptRanges(m_target.SavePath);
    if (text.isEmpty())
        return;
    const std::optional<StoredRanges> ranges = m_kept.completeLength >= 0
        ? StoredRanges::fromText(text, m_kept.completeLength) : std::nullopt;
    if (!ranges) {
        // The file says it has gaps but not where: none of it can be taken for stored.
        m_target.ResumeOffset = 0;
        return;
    }
    m_target.ResumeOffset = ranges->storedFromStart();
    m_rangesKnown = ranges;
}

void Transfer::beginSegments(bool chunked)
{
    endSegments();
    if (!m_counters.SizeKnown || chunked || !m_newVersionPath.isEmpty() || m_startOverPast >= 0)
        return;
    const qint64 length = m_counters.TotalSize;
    StoredRanges stored;
    if (m_target.Resuming && m_rangesKnown)
        stored = *m_rangesKnown;
    else if (m_target.Resuming)
        stored.add(0, m_target.ResumeOffset);
    const qint64 from = stored.storedFromStart();
    // The first connection's range ends where the next range stored begins.
    qint64 firstEnd = length;
    for (const StoredRanges::Range &r : stored.ranges()) {
        if (r.begin > from) {
            firstEnd = r.begin;
            break;
        }
    }
    const bool gaps = firstEnd < length;
    // Only a version that a range request can name is asked for in ranges.
    const bool mayAdd = m_connectionFactory && m_mostConnections > 1 && !m_kept.ifRange().isEmpty() && !m_versionDoubted
                        && m_kept.completeLength == length;
    if (!mayAdd && !gaps)
        return;
    ExtraConnections::Setup setup;
    setup.path = m_target.SavePath;
    setup.url = m_hop.FullURL;
    setup.length = length;
    setup.kept = m_kept;
    setup.stored = stored;
    if (from < firstEnd)
        setup.firstRange = SegmentPlan::Range{from, firstEnd};
    setup.most = m_mostConnections;
    setup.mayAdd = mayAdd;
    setup.startWith = m_target.Resuming ? std::exchange(m_connectionsHelped, 1) : 1;
    const unsigned plan = ++m_segmentsBegun;
    ExtraConnections::Hooks hooks;
    hooks.input = [this, plan](std::function<void()> step) {
        input([this, plan, step = std::move(step)] {
            if (plan == m_segmentsBegun && m_extra)
                step();
        });
    };
    hooks.request = [this, url = m_hop.FullURL](qint64 first, qint64 last, Connection &connection) {
        return rangeRequest(url, first, last, connection);
    };
    hooks.stored = [this](qint64 bytes) {
        bodyArrived(bytes);
        updateSpeed();
        followSegments();
        say(&Transfer::progressed);
        completeIfSegmentsDone();
    };
    hooks.firstEndMoved = [this](qint64 end) {
        if (!m_exchange.live())
            return;
        // The plan moves it within the answer's own body, back and forth.
        m_exchange.answerEnd = end;
        if (m_exchange.moving)
            m_connection.shortenMove(std::max<qint64>(0, m_exchange.answerEnd - this->stored()));
    };
    hooks.headerAccepted = [this](const QByteArray &header) { m_extraHeaders += header + "\r\n\r\n"; };
    hooks.countChanged = [this] { noteConnections(); };
    hooks.writeFailed = [this](const QString &reason) { fail(Failure::WriteFailed, reason); };
    hooks.nothingFetches = [this] { later([this] { continueGaps(); }); };
    m_extra = std::make_unique<ExtraConnections>(m_clock, m_output, m_connectionFactory, &m_speedLimit,
                                                 std::move(hooks), setup);
    if (gaps)
        m_exchange.answerEnd = m_exchange.answerEnd < 0 ? firstEnd : std::min(m_exchange.answerEnd, firstEnd);
}

void Transfer::endSegments()
{
    if (!m_extra)
        return;
    m_connectionsHelped = std::max(1, m_extra->fetching());
    m_extra->closeAll();
    m_versionDoubted = m_versionDoubted || m_extra->changed();
    if (!m_extra->complete())
        m_rangesKnown = m_extra->stored();
    retireSegments();
    noteConnections();
}

void Transfer::retireSegments()
{
    ++m_segmentsBegun;
    m_extraEnded.push_back(std::move(m_extra));
    QMetaObject::invokeMethod(this, [this] { m_extraEnded.clear(); }, Qt::QueuedConnection);
}

void Transfer::followSegments()
{
    if (!m_extra)
        return;
    const qint64 fromStart = m_extra->stored().storedFromStart();
    // Once the first connection is done, the run from the start is what a continuation on one
    // connection goes on from, and what the hasher may take in order.
    if (!m_exchange.live() && fromStart + 1 > m_counters.ReceivedPos) {
        m_counters.ReceivedPos = fromStart + 1;
        m_digests.storedUpTo(writePath(), fromStart);
    }
}

void Transfer::completeIfSegmentsDone()
{
    if (!m_extra || m_state != State::Receiving || !m_extra->complete())
        return;
    m_counters.ReceivedPos = m_extra->length() + 1;
    complete();
}

void Transfer::continueGaps()
{
    if (!m_extra || m_state != State::Receiving || m_exchange.live())
        return;
    const qint64 fromStart = m_extra->stored().storedFromStart();
    // Keeps what is stored in m_rangesKnown, which the first connection's answer plans from.
    endSegments();
    m_target.Resuming = true;
    m_target.ResumeOffset = fromStart;
    m_counters.HeaderText.clear();
    connectToHost();
}

QByteArray Transfer::rangeRequest(const QString &url, qint64 first, qint64 last, Connection &connection)
{
    ummmmm::DownloadTarget range = m_target;
    range.StartUpdate(url);
    range.Resuming = true;
    range.ResumeOffset = first;
    const bool forwarded = !TypedUrl::IsSecure(range.FullURL) && connection.proxyReadsRequests();
    const Request::Form form = forwarded ? Request::Form::Absolute : Request::Form::Origin;
    Request::Credentials credentials;
    if (const auto known = m_signIns.find(Origin::Of(range.FullURL).key()); known != m_signIns.end())
        credentials.authorization = known->signIn.nextAnswer("GET", Request::RequestTarget(range, form));
    if (forwarded) {
        const auto proxy = m_proxySignIns.find(
            Origin::Of(QStringLiteral("http://") + connection.proxyName() + QLatin1Char('/')).key());
        if (proxy != m_proxySignIns.end())
            credentials.proxyAuthorization =
                proxy->signIn.nextAnswer("GET", Request::RequestTarget(range, Request::Form::Absolute));
        if (credentials.proxyAuthorization.isEmpty())
            credentials.proxyAuthorization = connection.proxyAuthorization();
    }
    return Request::Compose(range, m_kept.ifRange(), form, m_browserLink.linesFor(range.FullURL), credentials,
                            last);
}
