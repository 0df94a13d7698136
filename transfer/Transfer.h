#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QHash>
#include <QMetaType>
#include <QObject>
#include <QString>

#include "platform/Clock.h"
#include "platform/Connection.h"
#include "platform/FileService.h"
#include "platform/NetworkReachability.h"
#include "platform/TokenBucket.h"
#include "transfer/BrowserLink.h"
#include "transfer/AnswerDecision.h"
#include "transfer/AuthAnswer.h"
#include "transfer/AuthChallenge.h"
#include "transfer/ChunkedBody.h"
#include "transfer/DownloadDigests.h"
#include "transfer/DownloadTarget.h"
#include "transfer/ExtraConnections.h"
#include "transfer/FileValidators.h"
#include "transfer/Origin.h"
#include "transfer/OutputFile.h"
#include "transfer/PasswordStore.h"
#include "transfer/RateMeter.h"
#include "transfer/Request.h"
#include "transfer/RetryController.h"
#include "transfer/RetryPolicy.h"
#include "transfer/SignIn.h"
#include "transfer/StoredRanges.h"
#include "transfer/TransferCounters.h"

// One download's life: started, paused, continued, stopped by its verbs, and completed or failed
// by what the server and the disk do. It knows no windows; it says what happened and the windows
// decide what the user sees. The windows read it and call its verbs; they never write it.
//
// Each verb and each input (bytes, a close, a timer, the hasher's answer) is one step, which
// finishes its change of state, counters and connection before any signal of it goes out: its
// signals follow at its end, in the order it caused them. A slot thus sees the transfer as the
// step left it, and a slot that starts, pauses, continues or stops the download ends the attempt
// there: nothing more of the step is said or done. What must wait for a signal (the body after its
// header, the next hop after a redirect) follows it as a step of its own. Every observer hears a
// signal before the next goes out: what a slot's verb (or an input in a slot's own event loop)
// says follows once the slot has returned, and a verb that does nothing says nothing.
class Transfer : public QObject
{
    Q_OBJECT
public:
    enum class State {
        Idle,        // nothing started, or stopped
        Connecting,  // connecting, or the request sent and no header accepted yet
        Receiving,   // the header accepted; the body goes into the file
        Waiting,     // the connection was lost; the next attempt follows at retry().due
        Paused,      // the connection closed by pause(), the file kept for continueDownload()
        Completed,   // every announced byte stored, or a body without length ended by its last chunk or the close
        Failed,      // the connection, the server or the disk failed; failed() said why
    };
    Q_ENUM(State)

    // What start() does with a file already at the path.
    enum class Mode {
        New,        // the file is new (none is expected there)
        Overwrite,  // replaces the file, which stays as it is until the new one's header is accepted
        Resume,     // continues the file from its length
    };
    Q_ENUM(Mode)

    struct Failure
    {
        enum Kind {
            Connection,      // the connection could not be made or the URL not requested
            ServerError,     // an error status or an answer that cannot be stored; nothing written
            ResumeRefused,   // a continuation the server did not grant; the file as it was
            WriteFailed,     // the file could not be written; what was written stays
            Cut,             // a body without length cut off before its proven end; what was written stays
            CannotOverwrite, // start(Overwrite): the file could not be replaced; nothing started
            CannotResume,    // start(Resume): the file could not be measured; nothing started
            CannotContinue,  // continueDownload(): the file is gone; still paused. At an attempt of
                             // the transfer's own after a wait: Failed
            ChangedOnServer, // a continuation answered from another version of the file; the file as it was
            NotEnoughSpace,  // the rest of the file does not fit on its file system; nothing written
            FileAppeared,    // a new file's path was taken by another file meanwhile; that file as it was
            DigestMismatch,  // the whole file does not hash to what was expected (or cannot be read
                             // back to be hashed); it stays as downloaded
        };
        Kind kind = Connection;
        QString host;    // HostName of the target
        QString path;    // SavePath of the target
        QString reason;  // why, in words
        qint64 needed = -1;     // NotEnoughSpace: the bytes still to come
        qint64 available = -1;  // NotEnoughSpace: the bytes the file system can take
    };

    // Why the transfer waits, and until when.
    using Retry = RetryController::Retry;

    // A server asks for a sign-in that no credentials known answer: the user is asked.
    struct SignInRequest
    {
        QString server;    // host, and the port unless it is the scheme's own
        QString realm;     // as the server gave it: to be shown as text, never as markup
        QString user;      // the user name to offer, if one is known
        bool refused = false;      // the credentials the user gave were refused
        bool unencrypted = false;  // Basic over plain http: the password travels readable
        bool canRemember = false;  // a password store is there to remember it in
        bool proxy = false;        // the proxy asks, not the server
    };

    Transfer(FileService &files, Clock &clock, Connection &connection, QObject *parent = nullptr);
    ~Transfer() override;

    // Downloads the URL into the path. An active transfer ends first, so that none of its bytes
    // reach the new file. False, with failed() emitted and nothing changed, when Overwrite
    // finds a file that could not be replaced or Resume cannot measure it. The whole file is
    // checked against the expected digests (ExpectedDigest::combine's, which agree) before
    // it counts as complete.
    bool start(const QString &url, const QString &path, Mode mode,
               const QList<Digest> &expectedDigests = {});
    // Closes the connection and keeps the file for continueDownload(). Does nothing (false)
    // unless waiting, or connecting or receiving with a known length not yet reached, or
    // without a length from an answer that named a validator and offered byte ranges.
    bool pause();
    // Paused or waiting: asks for the rest of the file from its current length at once. False
    // when neither, or with failed(CannotContinue) when the file is gone; it is paused then.
    bool continueDownload();
    // Closes the connection and clears the counters: Idle. The file stays as far as written;
    // a new version of it that serverFileChanged() announced is dropped.
    void stop();
    // After serverFileChanged(): the new version takes the file's place, with what has arrived
    // of it, and the download goes on (or completes). False when no new version waits.
    bool downloadNewVersion();
    // serverFileChanged() was said and neither downloadNewVersion() nor stop() answered it yet.
    bool newVersionWaiting() const { return !m_newVersionPath.isEmpty() && m_startOverPast < 0; }
    // Receiving a body without a length from an answer that named no validator or offered no
    // byte ranges: no continuation could ask for the rest of it, so pause() refuses.
    bool cannotBeContinued() const;
    // Where the desktop says whether the network is up: a wait while it is down counts no
    // attempt and ends as soon as it is back. None: only the timer counts.
    void setReachability(NetworkReachability *reachability);
    // What the browser handed with the link the next start() downloads: each request to the
    // link's origin carries its referrer and cookies, no other request does. Empty: none.
    void setBrowserLink(const BrowserLink &link) { m_browserLink = link; }
    // Makes each connection a download adds beside its first one, set up as that one is (proxy,
    // trust, timeouts). None: every download uses one connection.
    using ConnectionFactory = std::function<std::unique_ptr<Connection>()>;
    void setConnectionFactory(ConnectionFactory factory) { m_connectionFactory = std::move(factory); }
    // The most connections one download uses at once; 1: one, as ever. Connections are added only
    // while they raise the download's rate; a smaller number closes the extra ones at once.
    void setMostConnections(int count);
    int mostConnections() const { return m_mostConnections; }
    // The connections carrying the download now: 0 when none is open.
    int connectionsOpen() const;
    // The header of each answer accepted on a connection added beside the first, in order, each
    // ended by an empty line; empty when none was added.
    const QByteArray &extraHeaders() const { return m_extraHeaders; }

    // The most bytes a second the download reads, across its connections; 0 for no limit. Takes
    // effect at once, also while it runs, and holds across pauses, waits and later downloads. A
    // redirect's body is read past at full speed.
    void setSpeedLimit(qint64 bytesPerSecond);
    qint64 speedLimit() const { return m_speedLimit.rate(); }
    // Where remembered passwords are looked up before ~/.netrc, and kept when the user asks;
    // none: nothing is remembered.
    void setPasswordStore(PasswordStore *store) { m_passwords = store; }
    // After signInNeeded(): the request is asked again with these credentials, remembered once
    // the server accepts them when `remember` is set. False when no sign-in is asked for.
    bool signIn(const Credentials &credentials, bool remember);
    // After signInNeeded(): the download fails ("Sign-in was cancelled"), nothing kept.
    bool cancelSignIn();
    // The Authorization the accepted answer's request carried, its credentials hidden
    // ("Authorization: Basic ••••"); empty when it carried none.
    QString signInShown() const;
    bool signInAsked() const { return m_pendingSignIn.has_value() && m_pendingSignIn->askedUser; }

    State state() const { return m_state; }
    // While waiting: why, and when the next attempt comes.
    const Retry &retry() const { return m_retries.retry(); }
    // Thousands of bytes per second over the last few seconds, two decimals; 0 unless receiving.
    double currentSpeed() const;
    const ummmmm::DownloadTarget &target() const { return m_target; }
    const TransferCounters &counters() const { return m_counters; }
    // Bytes stored in the output file from its start on: where a continuation on one connection
    // goes on from.
    qint64 stored() const { return m_counters.ReceivedPos - 1; }
    // Bytes stored in the output file, over every connection and every range: what the window
    // shows as received.
    qint64 bytesStored() const;
    // The header of the last final answer to this download's latest request, with the
    // redirects' before it, also one that ended it (an error status, a refusal), which
    // headerReceived does not say. Empty until an answer of that request arrived.
    const QByteArray &answerHeader() const { return m_answerHeader; }
    // What the completed file hashes to, after digestsChecked().
    const DownloadDigests &digests() const { return m_digests; }

signals:
    void stateChanged(Transfer::State state);
    // The header accepted; the whole HeaderText of this connection.
    void headerReceived(const QByteArray &headerText);
    // A chunk was handled and its bytes stored.
    void progressed();
    // Emitted with the state already Failed; stateChanged(Failed) follows it. The Cannot... kinds
    // leave the state as it was (CannotContinue from continueDownload() while waiting: Paused
    // first, then this), except CannotContinue at the wait's own next attempt, which fails.
    void failed(const Transfer::Failure &failure);
    // The state became Waiting: the attempt ended for retry.why and the next follows at retry.due.
    void waiting(const Transfer::Retry &retry);
    // A wait is over and its attempt, retry().attempt, connects: said after its
    // stateChanged(Connecting) and before its header (headerReceived) or its end.
    void attemptBegun(int attempt);
    // The server closed the connection (or it broke), or an answer short of the file's end
    // brought its last byte, after the header; emitted before a completion that the close brings.
    void peerClosed();
    // A redirect is followed: url is asked next. headerText holds the header of every redirect
    // of this connection so far, each followed by an empty line.
    void redirected(const QString &url, const QByteArray &headerText);
    // A continuation that asked for the rest of this very version of the file (If-Range) was
    // answered with the whole file: the server's file has changed. The file is left as it is;
    // the answer's bytes go on arriving into a file of their own beside it, from the start, until
    // downloadNewVersion() puts that in the file's place or stop() drops it. Emitted while the
    // bytes arrive: ask the user from a queued call, never inside the handler.
    void serverFileChanged();
    // The whole file is hashed: digests() tells its SHA-256 and what it matched. Said before
    // the completion that waits for it (with expected digests) or after the one that does not.
    void digestsChecked();
    // A server asks for a sign-in that no credentials known answer: signIn() or cancelSignIn()
    // answers it. The state stays Connecting, with no connection open, until then.
    void signInNeeded(const Transfer::SignInRequest &request);
    // connectionsOpen() changed.
    void connectionsChanged(int count);

private:
    class Step;
    // Holds the signal back until the step that causes it is over.
    template <typename... Params, typename... Args>
    void say(void (Transfer::*signal)(Params...), Args &&...args)
    {
        m_heldBack.push_back([this, signal, ... values = std::forward<Args>(args)] { (this->*signal)(values...); });
    }
    // The signal of every read: held as a call that std::function keeps without allocating.
    void say(void (Transfer::*signal)())
    {
        if (signal == &Transfer::progressed)
            m_heldBack.push_back([this] { emit progressed(); });
        else
            m_heldBack.push_back([this, signal] { (this->*signal)(); });
    }
    // Holds a step of this hop back behind the signals said before it; it is dropped when a verb
    // ends the attempt or another hop begins meanwhile.
    void later(std::function<void()> step);
    // An input, handled as a step of its own at once, or after what is held back before it.
    void input(std::function<void()> step);
    // Runs the input as a step now when nothing runs or is held back; false when it must queue.
    bool runAtOnce(const std::function<void()> &step);
    // An input from the connection: a later hop's connection has nothing to do with it.
    void hopInput(std::function<void()> step);
    void deliverHeldBack();
    // The attempt ends by a verb: what it held back is no longer so.
    void dropHeldBack();
    void setState(State state);
    void fail(Failure::Kind kind, const QString &reason);
    void fail(const Failure &what);
    Failure failure(Failure::Kind kind, const QString &reason) const;
    // Asks for the download's own URL: a start or a continuation begins there, not at the end
    // of the redirects an earlier connection followed.
    void connectToHost();
    // By value: the URL may be the current hop's, which the new hop replaces.
    void connectToHop(QString url);
    // What every hop starts with, over a new connection or the one of the redirect before.
    void beginHop(QString url);
    // Reads the redirect's body past, then asks for the next hop on the same connection.
    void readRedirectBody();
    // Over the connection of the redirect while it stands open with nothing unasked on it, else
    // over a new one.
    void askNextHop(QString url);
    // What the final answer is judged against: this request and what the download knows.
    AnswerDecision::Context answerContext() const;
    // The accepted answer's body goes to the file: true; false, failed, where the download
    // cannot take it after all (no room for it, a digest the answer contradicts).
    bool acceptAnswer(const QByteArray &header, const AnswerDecision &answer);
    // The part continued is the whole file: complete without a body.
    void acceptCompletePart(const QByteArray &header);
    // A challenge of the server's (401) or of the proxy's (407, or a tunnel's refusal).
    void answerChallenge(bool proxy, const QList<QByteArray> &fields);
    // Where the proxy's sign-ins are kept: the proxy the connection goes through.
    Origin proxyOrigin() const;
    // The proxy's sign-in for the next request to it; empty where none was asked for.
    QByteArray proxyAnswer(const QString &proxy, const QByteArray &method, const QByteArray &uri);
    enum class CredentialSource { Url, Remembered, Netrc, Dialog };
    // The credentials for the pending sign-in from the first source from `from` on that has any.
    void findCredentials(CredentialSource from);
    void useCredentials(CredentialSource source, const Credentials &credentials, bool remember);
    // The request that was answered with a challenge is asked again.
    void askAgain(const QString &url);
    // The answer came without a challenge: a sign-in sent with the request is accepted.
    void signInAccepted(const AnswerDecision &answer);
    // The redirect's body is read past on its connection where it can carry the next hop.
    void followRedirect(const QByteArray &header, const QString &url);
    // The answer is over; its connection stays as it is.
    void endExchange();
    void closeConnection();
    void clearCounters();
    void complete();
    void onConnected();
    // The hop's request: the download's lines and those scoped to this one request (the
    // browser's for its URL, credentials for whom it goes to), gathered anew for every request:
    // each hop, each attempt, over a new connection or a kept one; the exchange notes whether the
    // server's Authorization went with it. forwarded: a plain http proxy reads the request.
    QByteArray composeRequest(const QByteArray &ifRange, bool forwarded);
    void onConnectionError(const QString &reason);
    void onDataArrival();
    // cutReason: the end is a cut, not a close that proves the body whole.
    void onConnectionEnd(const QString &cutReason = QString());
    void endOfConnection(const QString &cutReason);
    void onMovedToFile(qint64 bytes);
    void handleChunk();
    void handleBody();
    // Chunked: the file's bytes among ChunkData's take their place.
    ChunkedBody::Result decodeChunks();
    void chunksEnded();
    bool handleHeader();
    void writeBody();
    void updateSpeed();
    // The bytes this answer may still add: up to the announced length, and for a range up to
    // its end.
    qint64 roomInAnswer() const;
    void bodyArrived(qint64 bytes);
    // An attempt ended before the proven end of the file: a wait before the next one, where
    // the reason allows it and a header of this download was accepted or a busy server said
    // when to come back; else the failure.
    void attemptEnded(RetryPolicy::Reason reason, const Failure &failure, int status = 0,
                      std::optional<double> retryAfter = std::nullopt);
    // The attempt is over and retry() says what comes next: the state becomes Waiting.
    void beginWait();
    // The next attempt, when the wait is over: a continuation from the bytes stored, from the
    // download's own URL.
    void tryAgain();
    // Nothing arrived in time: the connection is given up as if cut.
    void onStallCheck();
    void onOnlineChanged(bool online);
    bool allStored() const;
    // The engine, not a timer, decides that the last announced byte ends the download.
    void completeIfAllStored();
    // Completes, or, once a range that stops short of the file's end is stored, closes the
    // connection as the server's close would have, leaving the rest to a continuation: a server
    // that keeps the connection open sends no close to wait for.
    void endIfAnswerStored();
    bool enoughSpace(qint64 needed);
    // AcceptNewVersion: the user decides (serverFileChanged); StartOver: the answer starts the
    // file over by itself.
    bool acceptNewVersion(const QByteArray &header, const AnswerDecision &answer);
    // The new version beside the file takes its place; false, failed, when it cannot.
    bool newVersionInPlace();
    // A continuation's rest can be asked for of a body whose length is unknown.
    bool continuableWithoutLength() const;
    // ownAttempt: the transfer's own after a wait, not the user's.
    bool continueFromFile(bool ownAttempt);
    void dropNewVersion();
    QString writePath() const;
    void onDigestsChecked();
    void onDigestsUncheckable(const QString &reason);
    // The answer accepted on the first connection lets others fetch ranges beside it, or the file
    // continued has gaps past the range it asked for: the download's ranges are planned.
    void beginSegments(bool chunked);
    // Closes the added connections, the ranges stored kept with the file (and in m_rangesKnown).
    void endSegments();
    // Every range is stored: the download completes.
    void completeIfSegmentsDone();
    // What the ranges stored mean for the first connection's counters and for the hasher.
    void followSegments();
    // Nothing fetches and gaps are left: the first connection asks for the rest from where the
    // file's run from the start ends, its range ending at the next range stored.
    void continueGaps();
    // The request of an added connection: bytes first to last of the URL, this version's.
    QByteArray rangeRequest(const QString &url, qint64 first, qint64 last, Connection &connection);
    // A part with gaps, as its attribute says, continues from the end of its run from the start.
    void resumeFromKeptRanges();
    void noteConnections();
    void retireSegments();

    FileService &m_files;
    Clock &m_clock;
    Connection &m_connection;
    OutputFile m_output;
    ummmmm::DownloadTarget m_target;
    // The target as the current connection asks for it: the URL after the redirects followed.
    ummmmm::DownloadTarget m_hop;
    BrowserLink m_browserLink;
    int m_hopsFollowed = 0;
    QByteArray m_hopHeaders;  // the header of each redirect followed, each ended by an empty line
    QByteArray m_answerHeader;
    unsigned m_connections = 0;  // counts the hops begun: what one held back is not the next one's
    TransferCounters m_counters;
    State m_state = State::Idle;
    bool m_replaceFile = false;  // the new file is to take the place of the one at the path
    // A redirect whose connection carries the next hop once the rest of its body is read past.
    struct RedirectBody
    {
        QString nextUrl;
        qint64 left = 0;  // without chunks: the bytes still to come
        std::optional<ChunkedBody> chunks;
        qint64 decoded = 0;  // with chunks: the bytes they held so far
    };
    // One hop's request and its answer: all of it starts anew with each hop (beginHop), so that
    // nothing of an earlier answer can shape the next.
    struct Exchange
    {
        // Where the exchange is: each hop goes from Asking on, and any phase may end it.
        enum class Phase {
            Asking,         // the connection being made, or the request gone out and nothing of its answer back
            ReadingHeader,  // the answer began, if only with an interim answer, and its header is not whole
            Body,           // the final answer's header is read; its body follows
            RedirectBody,   // a redirect's body read past, so that its connection carries the next hop
            Ended,          // no answer is being received; closing the connection ends nothing
        };
        Phase phase = Phase::Ended;
        bool live() const { return phase != Phase::Ended; }
        bool headerRead() const { return phase == Phase::Body || phase == Phase::RedirectBody; }
        bool reused = false;  // the request went over the connection of the hop before
        bool sentIfRange = false;  // the request carried If-Range
        bool sentAuthorization = false;  // the request carried the origin's sign-in
        bool sentProxyAuthorization = false;  // the request (or its tunnel) carried the proxy's sign-in
        double requestSentAt = 0;
        double lastArrivalAt = 0;  // the clock's time of the last body byte
        QByteArray headerBuffer;  // the bytes of a header still without its end
        bool createFile = false;  // a new file's header was accepted and the file not made yet
        bool moving = false;  // the connection puts the body into the file itself
        qint64 answerEnd = -1;  // the stored length at which the answer's body ends; -1: unknown
        std::optional<ChunkedBody> chunked;  // the body comes in chunks, decoded here
        RedirectBody redirect;  // in RedirectBody: where to and what is left of it
    };
    Exchange m_exchange;
    QByteArray m_decoded;  // the block the decoded bytes go into, reused
    // What tells the file's version on the server: sent back in If-Range, checked in a 206.
    FileValidators m_kept;
    bool m_headerAccepted = false;  // this download had a header accepted: losing it is worth a retry
    bool m_rangesOffered = false;  // the answer accepted last offered byte ranges, or was one
    // The attempt is the transfer's own after a wait, not asked for by continueDownload().
    bool m_ownAttempt = false;
    // Starting the file over by the transfer's own attempt: the answer gathers beside the part
    // and takes its place once it holds more than this many bytes. -1: not starting over.
    qint64 m_startOverPast = -1;
    // While a version gathers beside it, the part's length and validators: the file is the part
    // again when that version is dropped.
    qint64 m_partLength = 0;
    FileValidators m_partKept;
    RetryController m_retries;
    ClockTimer m_stallTimer;
    RateMeter m_rate;
    TokenBucket m_speedLimit;
    QString m_newVersionPath;  // where a new version gathers until serverFileChanged() is answered
    bool m_newVersionComplete = false;  // all of the new version arrived before the answer
    DownloadDigests m_digests;
    // The user information the download's URL held: used only at its own origin, only when asked.
    std::optional<Credentials> m_urlCredentials;
    QString m_urlUser;  // the URL's user name, also without a password
    Origin m_urlOrigin;
    // The sign-ins of this download, by origin: each goes with every request to its origin
    // alone, from the server's first challenge there on, also to a continuation or a retry.
    struct KnownSignIn
    {
        SignIn signIn;
        CredentialSource source = CredentialSource::Url;
        bool remember = false;  // kept in the password store once accepted
        int staleRenewals = 0;  // nonces renewed in a row without an answer that was no challenge
    };
    QHash<QString, KnownSignIn> m_signIns;
    // The proxy's, by the proxy's origin: to the proxy alone, never to a server.
    QHash<QString, KnownSignIn> m_proxySignIns;
    // A challenge being answered, from the sources one after the other.
    struct PendingSignIn
    {
        unsigned id = 0;
        bool proxy = false;
        QString server;  // as the dialog names who asks
        Origin origin;
        AuthChallenge::Challenge challenge;
        QString url;  // the hop to ask again
        bool refused = false;  // credentials the user gave were refused
        bool askedUser = false;
        QString user;
    };
    std::optional<PendingSignIn> m_pendingSignIn;
    unsigned m_signInsAsked = 0;
    PasswordStore *m_passwords = nullptr;
    ConnectionFactory m_connectionFactory;
    int m_mostConnections = 4;
    QByteArray m_extraHeaders;
    std::unique_ptr<ExtraConnections> m_extra;
    // Plans ended, maybe inside one of their own calls: they go from the event loop.
    std::vector<std::unique_ptr<ExtraConnections>> m_extraEnded;
    unsigned m_segmentsBegun = 0;  // events of an earlier plan's connections are not this one's
    // What the file holds, where it is not one run from the start: read from the file's
    // attribute for a continuation, kept from the last plan while none runs.
    std::optional<StoredRanges> m_rangesKnown;
    int m_connectionsSaid = 0;
    // An added connection's answer showed another version: this download adds none again.
    bool m_versionDoubted = false;
    // The connections that carried the download when it was paused or lost: a continuation
    // opens as many at once.
    int m_connectionsHelped = 1;
    bool m_awaitingDigests = false;  // every byte stored; completes once the file matched
    // The signals and steps held back until the step running is over, in order.
    std::deque<std::function<void()>> m_heldBack;
    bool m_inStep = false;
    // Set while the held-back signals are being delivered: the delivery's own flag that the
    // transfer still exists, which the destructor clears should a slot delete it.
    bool *m_delivering = nullptr;
};

Q_DECLARE_METATYPE(Transfer::Failure)
Q_DECLARE_METATYPE(Transfer::Retry)
Q_DECLARE_METATYPE(Transfer::SignInRequest)
