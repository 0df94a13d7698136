// One download over several connections, each added connection's server scripted by the input,
// and aborts as soon as a byte that is not the server's is written or claimed.
//
// The server's file is fixed bytes that never hold 0xff. The first connection's server answers
// every request rightly, from its Range line; each added connection's server answers as the
// input says, and whatever answer is not exactly the range asked for, of that version, carries a
// body of 0xff or of the file's bytes from elsewhere. So:
//   - every write must be the server's bytes at its offset;
//   - the ranges kept with the file must claim only bytes written, and a file without ranges
//     kept must have been written from its start to its length (a killed run takes it so);
//   - a download said completed is the server's file, byte for byte.
//
// Input layout (missing bytes read as zero):
//   [0]    bits 0-1: the file's length, 6, 10, 16 or 24 MiB, plus [1] * 977 bytes; bit 2: the
//          version is told by its Last-Modified date alone, not an ETag; bits 3-4: the most
//          connections, 4, 2, 8 or 16; bit 7: the disk fills up at 1 + bits 5-6 fifths of the
//          length
//   [1]    the length's odd bytes
//   [2]    the first connection's rate, 64 KiB + [2] * 16 KiB every half second
//   [3]    the first connection's pieces: 0 64 KiB, else ([3] % 64 + 1) KiB
//   [4]    the added connections' rate, 64 KiB + [4] * 16 KiB every half second
//   [5]    n, the user's actions (at most 8), then n times two bytes: the half second it comes
//          after the previous one, and what: 0 pause, 1 continue, 2 stop, 3 the most connections
//          set to 1 + the action's bits 3-6, 4 the first connection reset, 5 the program killed
//          and the download resumed by the next run
//   then   five bytes for each added connection, in the order they connect; those past the end
//          are answered rightly:
//     c0   bits 0-2 status: 206, 200, 416, 429, 503, 301, 401, junk; bit 3: a 100 first;
//          bit 4: Retry-After; bit 5: the header arrives in two pieces
//     c1   bits 0-2 Content-Range: exact, shifted, another complete length, "*", missing, one
//          byte short, another unit, a list; bits 3-4 validator: same, other, weak, missing;
//          bits 5-6 Content-Length: right, wrong, missing, twice and unequal; bit 7 chunked
//     c2   bits 0-1 Content-Encoding: none, gzip, identity, none; bit 2: a wrong answer's body
//          is the file's bytes from elsewhere rather than 0xff; bits 3-5 what the connection
//          does: 0-3 answers, 4 refused at connect, 5 reset after k bytes of body, 6 closed
//          after k bytes, 7 silent after its header; bit 6: 7 silent before its header
//     c3   k, in 256ths of the range asked for
//     c4   its pieces, as [3] says the first connection's

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include <QByteArray>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QString>

#include "tests/common/FakeConnection.h"
#include "tests/common/ManualClock.h"
#include "tests/common/MemoryFiles.h"
#include "transfer/StoredRanges.h"
#include "transfer/Transfer.h"

namespace {

constexpr qint64 KiB = 1024;
constexpr qint64 MiB = 1024 * KiB;
constexpr char Marker = char(0xff);
const QString savePath = QStringLiteral("/fuzz/file.bin");
const QString downloadUrl = QStringLiteral("http://fuzz.invalid/file.bin");
const QByteArray strongTag = "\"fz-1\"";
const QByteArray otherTag = "\"fz-2\"";
const QByteArray weakTag = "W/\"fz-1\"";
const QByteArray date = "Tue, 22 Dec 2026 06:00:00 GMT";
const QByteArray otherDate = "Wed, 23 Dec 2026 06:00:00 GMT";

[[noreturn]] void violation(const char *what, qint64 a = 0, qint64 b = 0)
{
    std::fprintf(stderr, "VIOLATION: %s (%lld, %lld)\n", what, static_cast<long long>(a),
                 static_cast<long long>(b));
    std::abort();
}

void require(bool ok, const char *what, qint64 a = 0, qint64 b = 0)
{
    if (!ok)
        violation(what, a, b);
}

class Reader
{
public:
    Reader(const uint8_t *data, size_t size)
        : m_data(data)
        , m_size(size)
    {
    }
    int byte()
    {
        return m_at < m_size ? m_data[m_at++] : 0;
    }
    bool atEnd() const { return m_at >= m_size; }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_at = 0;
};

// The server's bytes for the longest file, made once: a run takes its front.
const QByteArray &serverBytes()
{
    static const QByteArray bytes = [] {
        QByteArray b(24 * MiB + 255 * 977, Qt::Uninitialized);
        quint32 x = 2463534242u;
        for (qsizetype i = 0; i < b.size(); ++i) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            b[i] = char(x % 255);  // never the marker
        }
        return b;
    }();
    return bytes;
}

const QByteArray &markerBytes()
{
    static const QByteArray bytes(serverBytes().size(), Marker);
    return bytes;
}

// Bodies are sent from the bytes made once, not copied whole for every answer.
QByteArray slice(const QByteArray &bytes, qint64 from, qint64 size)
{
    from = std::clamp<qint64>(from, 0, bytes.size());
    return QByteArray::fromRawData(bytes.constData() + from, std::clamp<qint64>(size, 0, bytes.size() - from));
}

// The output files in memory, every write checked against the server's bytes as it lands.
class CheckedFiles : public MemoryFiles
{
public:
    explicit CheckedFiles(qint64 length)
        : m_length(length)
    {
    }
    bool writeAt(const QString &path, qint64 offset, QByteArrayView bytes, QString *error) override
    {
        require(offset >= 0 && offset + bytes.size() <= m_length, "write outside the file", offset,
                bytes.size());
        const char *server = serverBytes().constData() + offset;
        if (std::memcmp(server, bytes.data(), size_t(bytes.size())) != 0) {
            qsizetype i = 0;
            while (server[i] == bytes[i])
                ++i;
            violation(bytes[i] == Marker ? "a wrong answer's byte written" : "a byte not the server's written",
                      offset + i, bytes.size());
        }
        // A disk that fills up keeps the front of the write that fits.
        const qint64 fits = capacity < 0 ? bytes.size() : qBound<qint64>(0, capacity - offset, bytes.size());
        if (path == savePath && fits > 0)
            written.add(offset, offset + fits);
        return MemoryFiles::writeAt(path, offset, bytes, error);
    }

    Creation create(const QString &path, QString *error) override
    {
        const Creation made = MemoryFiles::create(path, error);
        // Room for the whole file at once, rather than a copy at every growth.
        if (made == Creation::Made)
            files[path].reserve(m_length);
        return made;
    }

    StoredRanges written;  // every byte of the download's file written so far

private:
    qint64 m_length;
};

struct Script
{
    int status = 0;
    bool interim = false;
    bool retryAfter = false;
    bool splitHeader = false;
    int contentRange = 0;
    int validator = 0;
    int contentLength = 0;
    bool chunked = false;
    int coding = 0;
    bool bodyElsewhere = false;
    int fate = 0;
    bool silentBeforeHeader = false;
    int k = 0;
    int piece = 0;

    static Script read(Reader &in)
    {
        Script s;
        const int c0 = in.byte(), c1 = in.byte(), c2 = in.byte();
        s.status = c0 & 7;
        s.interim = c0 & 8;
        s.retryAfter = c0 & 16;
        s.splitHeader = c0 & 32;
        s.contentRange = c1 & 7;
        s.validator = (c1 >> 3) & 3;
        s.contentLength = (c1 >> 5) & 3;
        s.chunked = c1 & 128;
        s.coding = c2 & 3;
        s.bodyElsewhere = c2 & 4;
        s.fate = (c2 >> 3) & 7;
        s.silentBeforeHeader = c2 & 64;
        s.k = in.byte();
        s.piece = in.byte();
        return s;
    }
};

enum Fate { Answers = 0, RefusedAtConnect = 4, ResetAfter = 5, ClosedAfter = 6, Silent = 7 };

// One connection's server: the bytes it still has to send and how it ends.
struct Stream
{
    FakeConnection *connection = nullptr;
    bool first = false;
    Script script;
    int requests = 0;
    QByteArray header;     // still to send, before the body
    QByteArray body;       // the whole body of the answer
    qsizetype bodySent = 0;
    qsizetype endAfter = -1;  // body bytes after which the connection ends
    bool resetAtEnd = false;
    bool silent = false;
    bool refuse = false;
    bool ended = false;
};

// A connection whose Connect can fail: refused before any answer, once the server's turn comes.
class ScriptedConnection : public FakeConnection
{
public:
    using FakeConnection::Connect;
    void Connect(Scheme scheme, const QString &toHost, quint16 toPort) override
    {
        if (refuse) {
            host = toHost;
            ++connects;
            return;
        }
        FakeConnection::Connect(scheme, toHost, toPort);
    }
    bool refuse = false;
};

struct Run
{
    qint64 length = 0;
    bool dateOnly = false;
    int most = 4;
    qint64 firstRate = 0;
    int firstPiece = 0;
    qint64 extraRate = 0;
    std::vector<Script> scripts;
    size_t nextScript = 0;

    std::unique_ptr<CheckedFiles> files;
    ManualClock clock;
    std::vector<std::unique_ptr<FakeConnection>> firsts;  // the first connection of each run of the program
    std::unique_ptr<Transfer> transfer;
    std::deque<Stream> streams;

    QByteArray validatorLines() const
    {
        return dateOnly ? "Last-Modified: " + date + "\r\n" : "ETag: " + strongTag + "\r\n";
    }
    const QByteArray &content() const { return serverBytes(); }

    void newProgram(Transfer::Mode mode)
    {
        // The program ends: what it leaves with the file is what the next run trusts.
        if (transfer) {
            transfer.reset();
            checkClaims();
        }
        streams.clear();
        firsts.push_back(std::make_unique<FakeConnection>());
        FakeConnection *first = firsts.back().get();
        transfer = std::make_unique<Transfer>(*files, clock, *first);
        transfer->setMostConnections(most);
        transfer->setConnectionFactory([this] {
            auto c = std::make_unique<ScriptedConnection>();
            Stream st;
            st.connection = c.get();
            st.script = nextScript < scripts.size() ? scripts[nextScript] : Script();
            ++nextScript;
            c->refuse = st.refuse = st.script.fate == RefusedAtConnect;
            streams.push_back(st);
            return std::unique_ptr<Connection>(std::move(c));
        });
        Stream st;
        st.connection = first;
        st.first = true;
        streams.push_back(st);
        require(transfer->start(downloadUrl, savePath, mode), "start refused", int(mode));
    }

    void answerFirst(Stream &st, const QByteArray &request)
    {
        const auto m = QRegularExpression(QStringLiteral("\r\nRange: bytes=(\\d+)-(\\d*)\r\n"))
                           .match(QString::fromLatin1(request));
        qint64 from = 0;
        qint64 last = length - 1;
        if (m.hasMatch()) {
            from = m.captured(1).toLongLong();
            if (!m.captured(2).isEmpty())
                last = std::min<qint64>(m.captured(2).toLongLong(), length - 1);
            if (!request.contains("\r\nIf-Range: " + (dateOnly ? date : strongTag) + "\r\n"))
                violation("a continuation asked without the version's If-Range");
        }
        if (m.hasMatch() && from >= length) {
            st.header = "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */" + QByteArray::number(length)
                        + "\r\nContent-Length: 0\r\n\r\n";
            st.body.clear();
        } else {
            st.header = m.hasMatch() ? "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + QByteArray::number(from)
                                           + "-" + QByteArray::number(last) + "/" + QByteArray::number(length) + "\r\n"
                                     : QByteArray("HTTP/1.1 200 OK\r\nAccept-Ranges: bytes\r\n");
            st.header += "Content-Length: " + QByteArray::number(last - from + 1) + "\r\n" + validatorLines() + "\r\n";
            st.body = slice(content(), from, last - from + 1);
        }
        st.bodySent = 0;
        st.endAfter = -1;
    }

    void answerExtra(Stream &st, const QByteArray &request)
    {
        const auto m = QRegularExpression(QStringLiteral("\r\nRange: bytes=(\\d+)-(\\d+)\r\n"))
                           .match(QString::fromLatin1(request));
        require(m.hasMatch(), "an added connection asked for no range of its own");
        require(request.contains("\r\nIf-Range: " + (dateOnly ? date : strongTag) + "\r\n"),
                "an added connection asked without the version's If-Range");
        const qint64 from = m.captured(1).toLongLong();
        const qint64 last = m.captured(2).toLongLong();
        require(from >= 0 && from <= last && last < length, "an added connection asked outside the file", from, last);
        const Script &s = st.script;
        const qint64 size = last - from + 1;
        static const char *const statuses[] = {
            "HTTP/1.1 206 Partial Content", "HTTP/1.1 200 OK", "HTTP/1.1 416 Range Not Satisfiable",
            "HTTP/1.1 429 Too Many Requests", "HTTP/1.1 503 Service Unavailable", "HTTP/1.1 301 Moved Permanently",
            "HTTP/1.1 401 Unauthorized", "HTPT/1.1 2O6 Partial Content"};
        QByteArray h;
        if (s.interim)
            h += "HTTP/1.1 100 Continue\r\n\r\n";
        h += QByteArray(statuses[s.status]) + "\r\n";
        // What the range says, and where a body of the file's own bytes would come from.
        qint64 claimed = from;
        const QByteArray n = QByteArray::number(length);
        switch (s.contentRange) {
        case 0: h += "Content-Range: bytes " + QByteArray::number(from) + "-" + QByteArray::number(last) + "/" + n + "\r\n"; break;
        case 1:
            claimed = from > 4096 ? from - 4096 : from + 4096;
            if (claimed + size > length)
                claimed = 0;
            h += "Content-Range: bytes " + QByteArray::number(claimed) + "-" + QByteArray::number(claimed + size - 1)
                 + "/" + n + "\r\n";
            break;
        case 2: h += "Content-Range: bytes " + QByteArray::number(from) + "-" + QByteArray::number(last) + "/"
                     + QByteArray::number(length + 977) + "\r\n"; break;
        case 3: h += "Content-Range: bytes " + QByteArray::number(from) + "-" + QByteArray::number(last) + "/*\r\n"; break;
        case 4: break;
        case 5: h += "Content-Range: bytes " + QByteArray::number(from) + "-" + QByteArray::number(last - 1) + "/" + n + "\r\n"; break;
        case 6: h += "Content-Range: items " + QByteArray::number(from) + "-" + QByteArray::number(last) + "/" + n + "\r\n"; break;
        case 7: h += "Content-Range: bytes " + QByteArray::number(from) + "-" + QByteArray::number(last) + "/" + n
                     + ", bytes 0-0/" + n + "\r\n"; break;
        }
        switch (s.validator) {
        case 0: h += validatorLines(); break;
        case 1: h += dateOnly ? "Last-Modified: " + otherDate + "\r\n" : "ETag: " + otherTag + "\r\n"; break;
        case 2: h += "ETag: " + weakTag + "\r\n" + (dateOnly ? "Last-Modified: " + date + "\r\n" : QByteArray()); break;
        case 3: break;
        }
        // With a date alone, a weak tag beside the same date says nothing against the version.
        const bool sameVersion = s.validator == 0 || s.validator == 3 || (s.validator == 2 && dateOnly);
        const bool exact = s.status == 0 && s.contentRange == 0 && sameVersion && (s.contentLength == 0 || s.contentLength == 2)
                           && !s.chunked && (s.coding == 0 || s.coding == 2 || s.coding == 3);
        QByteArray body;
        if (exact)
            body = slice(content(), from, size);
        else if (s.bodyElsewhere)
            body = slice(content(), s.status == 1 ? 0 : claimed != from ? claimed : from + 1, size);
        else
            body = slice(markerBytes(), 0, size);
        if (s.status >= 2 && s.status <= 6)
            body = body.left(64);
        if (s.chunked)
            h += "Transfer-Encoding: chunked\r\n";
        const QByteArray bodyLength = QByteArray::number(body.size());
        switch (s.contentLength) {
        case 0: if (!s.chunked) h += "Content-Length: " + bodyLength + "\r\n"; break;
        case 1: h += "Content-Length: " + QByteArray::number(body.size() + 1) + "\r\n"; break;
        case 2: break;
        case 3: h += "Content-Length: " + bodyLength + "\r\nContent-Length: " + QByteArray::number(body.size() / 2) + "\r\n"; break;
        }
        if (s.coding == 1)
            h += "Content-Encoding: gzip\r\n";
        else if (s.coding == 2)
            h += "Content-Encoding: identity\r\n";
        if (s.retryAfter)
            h += "Retry-After: 3\r\n";
        if (s.status == 5)
            h += "Location: http://fuzz.invalid/elsewhere.bin\r\n";
        h += "\r\n";
        if (s.chunked) {
            QByteArray wire;
            for (qsizetype at = 0; at < body.size(); at += 64 * KiB) {
                const QByteArray chunk = body.mid(at, 64 * KiB);
                wire += QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
            }
            body = wire + "0\r\n\r\n";
        }
        st.header = s.fate == Silent && s.silentBeforeHeader ? QByteArray() : h;
        st.body = body;
        st.bodySent = 0;
        st.silent = s.fate == Silent;
        st.endAfter = s.fate == ResetAfter || s.fate == ClosedAfter ? body.size() * s.k / 256 : -1;
        st.resetAtEnd = s.fate == ResetAfter;
    }

    // Answers each request not answered yet.
    void answer()
    {
        for (Stream &st : streams) {
            if (st.ended)
                continue;
            if (st.refuse) {
                st.ended = true;
                st.connection->failWith(Connection::ErrorKind::Refused, QStringLiteral("Connection refused"));
                continue;
            }
            if (st.connection->State() != Connection::sckConnected || int(st.connection->sent.size()) <= st.requests)
                continue;
            const QByteArray request = st.connection->sent.at(st.requests++);
            if (st.first)
                answerFirst(st, request);
            else
                answerExtra(st, request);
        }
    }

    // One half second of the servers' sending.
    void tick()
    {
        answer();
        for (size_t i = 0; i < streams.size(); ++i) {
            Stream &st = streams[i];
            FakeConnection *c = st.connection;
            if (st.ended || c->State() != Connection::sckConnected || int(c->sent.size()) != st.requests)
                continue;
            const qint64 rate = st.first ? firstRate : extraRate;
            // No piece larger than a socket's read, which also keeps the sanitizer's allocator
            // from mapping and unmapping memory for every piece.
            const int pieces = st.first ? firstPiece : st.script.piece;
            const qint64 piece = pieces == 0 ? 64 * KiB : (pieces % 64 + 1) * KiB;
            if (!st.header.isEmpty()) {
                const QByteArray header = std::exchange(st.header, QByteArray());
                const qsizetype cut = st.script.splitHeader ? (st.script.k + 1) % header.size() : 0;
                if (cut > 0)
                    c->deliver(header.left(cut));
                c->deliver(header.mid(cut));
            }
            if (st.silent)
                continue;
            qint64 budget = rate;
            while (budget > 0 && st.bodySent < st.body.size() && c->State() == Connection::sckConnected) {
                qint64 n = std::min({piece, budget, qint64(st.body.size() - st.bodySent)});
                if (st.endAfter >= 0)
                    n = std::min<qint64>(n, st.endAfter - st.bodySent);
                if (n > 0) {
                    c->deliver(st.body.mid(st.bodySent, n));
                    st.bodySent += n;
                    budget -= n;
                }
                if (st.endAfter >= 0 && st.bodySent >= st.endAfter)
                    break;
            }
            if (st.endAfter >= 0 && st.bodySent >= st.endAfter && c->State() == Connection::sckConnected) {
                st.ended = true;
                if (st.resetAtEnd)
                    c->failWith(Connection::ErrorKind::Broken, QStringLiteral("Connection reset by peer"));
                else
                    c->closeByPeer();
            }
        }
        clock.advance(0.5);
        answer();
    }

    // What the file claims to hold is what was written to it, and the server's.
    void checkClaims() const
    {
        const QByteArray text = files->attributes.value(savePath).ranges;
        const QByteArray &file = files->files.value(savePath);
        if (text.isEmpty()) {
            require(file.isEmpty() || files->written.covers(0, file.size()),
                    "a file with gaps passes for a part from its start", file.size());
            return;
        }
        const std::optional<StoredRanges> ranges = StoredRanges::fromText(text, length);
        require(ranges.has_value(), "the ranges kept with the file cannot be read back", text.size());
        for (const StoredRanges::Range &r : ranges->ranges())
            require(files->written.covers(r.begin, r.end), "the ranges kept claim bytes never written", r.begin, r.end);
    }

    void checkCompleted() const
    {
        if (transfer->state() != Transfer::State::Completed)
            return;
        const QByteArray &file = files->files.value(savePath);
        require(file.size() == length, "completed with another length", file.size(), length);
        require(std::memcmp(file.constData(), content().constData(), size_t(length)) == 0,
                "completed with bytes not the server's");
        const QByteArray kept = files->attributes.value(savePath).ranges;
        if (!kept.isEmpty()) {
            std::fprintf(stderr, "ranges kept: %s\n", kept.left(200).constData());
            violation("completed with ranges still kept", kept.size());
        }
    }
};

struct Action
{
    int after = 0;
    int what = 0;
};

}

// The engine's file hasher runs a thread of its own, whose event loop needs an application
// object. The harness never runs the main event loop, so what the hasher says back is never
// delivered and every run stays the same; what the engine let go later is deleted after each run.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    static int argc = 1;
    static char name[] = "fuzz_connections";
    static char *argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    markerBytes();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Reader in(data, size);
    Run run;
    const int flags = in.byte();
    static const qint64 lengths[] = {6 * MiB, 10 * MiB, 16 * MiB, 24 * MiB};
    static const int mosts[] = {4, 2, 8, 16};
    run.length = lengths[flags & 3] + in.byte() * 977;
    run.dateOnly = flags & 4;
    run.most = mosts[(flags >> 3) & 3];
    run.firstRate = 64 * KiB + in.byte() * 16 * KiB;
    run.firstPiece = in.byte();
    run.extraRate = 64 * KiB + in.byte() * 16 * KiB;
    std::vector<Action> actions(std::min(in.byte(), 8));
    for (Action &a : actions) {
        a.after = in.byte();
        a.what = in.byte();
    }
    while (!in.atEnd())
        run.scripts.push_back(Script::read(in));

    run.files = std::make_unique<CheckedFiles>(run.length);
    if (flags & 128)
        run.files->capacity = run.length * (1 + ((flags >> 5) & 3)) / 5;
    run.newProgram(Transfer::Mode::New);
    run.answer();
    // FUZZ_TRACE=1 says how each input goes, to see what a seed reaches.
    static const bool trace = qEnvironmentVariableIsSet("FUZZ_TRACE");
    size_t nextAction = 0;
    int actionAt = actions.empty() ? -1 : actions[0].after;
    bool paused = false;
    qint64 storedBefore = -1;
    int sameSince = 0;
    for (int t = 0; t < 4000; ++t) {
        const Transfer::State state = run.transfer->state();
        if (state == Transfer::State::Completed || state == Transfer::State::Failed || state == Transfer::State::Idle)
            break;
        while (nextAction < actions.size() && t >= actionAt) {
            const int what = actions[nextAction].what;
            switch (what & 7) {
            case 0: paused = run.transfer->pause() || paused; break;
            case 1:
                if (paused && run.transfer->continueDownload())
                    paused = false;
                break;
            case 2: run.transfer->stop(); break;
            case 3: run.transfer->setMostConnections(1 + ((what >> 3) & 15)); break;
            case 4:
                if (run.streams.front().first && !run.streams.front().ended)
                    run.streams.front().connection->failWith(Connection::ErrorKind::Broken,
                                                             QStringLiteral("Connection reset by peer"));
                break;
            case 5:
                // Killed before the file was made, the next run starts the download anew.
                run.newProgram(run.files->exists(savePath) ? Transfer::Mode::Resume : Transfer::Mode::New);
                paused = false;
                break;
            default: break;
            }
            run.checkClaims();
            run.checkCompleted();
            if (++nextAction < actions.size())
                actionAt = t + actions[nextAction].after;
        }
        if (run.transfer->state() == Transfer::State::Idle)
            break;
        // A paused download goes on once the user's actions are over.
        if (paused && nextAction >= actions.size() && run.transfer->continueDownload())
            paused = false;
        run.tick();
        run.checkClaims();
        run.checkCompleted();
        // Every server here answers in the end, and a stalled connection is given up: a download
        // that says it receives and stores nothing for ten minutes waits for nobody.
        if (run.transfer->state() != Transfer::State::Receiving || run.files->written.stored() != storedBefore) {
            storedBefore = run.files->written.stored();
            sameSince = t;
        }
        require(t - sameSince < 1200, "a download receives nothing for ten minutes", storedBefore, run.length);
        if (trace)
            std::fprintf(stderr, "t %d state %d open %d extras %zu written %lld first %d ranges %s\n", t,
                         int(run.transfer->state()), run.transfer->connectionsOpen(), run.nextScript,
                         static_cast<long long>(run.files->written.stored()), run.streams.front().connection->State(),
                         run.files->attributes.value(savePath).ranges.left(100).constData());
        if (trace)
            for (const Stream &st : run.streams)
                std::fprintf(stderr, "   stream state %d asked %lld answered %d sent %lld of %lld header %lld ended %d\n",
                             st.connection->State(), static_cast<long long>(st.connection->sent.size()), st.requests,
                             static_cast<long long>(st.bodySent), static_cast<long long>(st.body.size()),
                             static_cast<long long>(st.header.size()), st.ended);
    }
    run.checkClaims();
    run.checkCompleted();
    if (trace)
        std::fprintf(stderr, "state %d at %.1f s, %zu connections added, %lld of %lld bytes written, ranges \"%s\"\n",
                     int(run.transfer->state()), run.clock.now, run.nextScript,
                     static_cast<long long>(run.files->written.stored()), static_cast<long long>(run.length),
                     run.files->attributes.value(savePath).ranges.left(80).constData());
    run.transfer.reset();
    run.checkClaims();
    run.streams.clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
