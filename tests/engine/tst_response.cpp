/*
 * Checks how a transfer takes an HTTP answer: which headers it accepts, where the body starts and
 * ends, what reaches the output file, and which state, counters and signals follow. The largest
 * test runs one function over a table of cases, with a scripted server sending the reply and a
 * temporary folder receiving the file. Three others swap connection and disk for in-memory fakes,
 * so that an answer can be cut at any byte, the disk can fill up and offsets can be huge. The last
 * two call the header parsing functions directly on byte strings, without a transfer.
 */
#include <optional>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "common/FakeConnection.h"
#include "common/ManualClock.h"
#include "common/MemoryFiles.h"
#include "common/ScriptedServer.h"
#include "platform/Winsock.h"
#include "transfer/Response.h"
#include "transfer/Transfer.h"

namespace {

using End = ScriptedServer::End;

// Cut: the body ended before its proven end, and that stands; Waits: it did, and the rest is
// asked for after a wait; BrokenBody: its framing refused after the header.
enum class Outcome { Stored, Refused, ServerError, AlreadyComplete, WriteFailed, Cut, Waits, BrokenBody };
// MissingFolder and FolderAsFile give an output path that cannot be opened for writing: its parent
// does not exist, or a folder already has its name.
enum class Place { Folder, MissingFolder, FolderAsFile };

// One answer of the server, and what the output file, the counters and the signals show after it.
struct Case
{
    // Null and empty differ here: "" creates an empty file to continue from, while the default
    // leaves the path without a file. The same holds for file below, where "" demands an empty
    // file and null demands that there is none.
    QByteArray existing = {};  // the output file before the connection; null for none
    bool resuming = false;
    // Above 0, answer() first runs a new download that announces this length and brings the
    // existing bytes, then pauses and continues it, so resuming has to be true as well.
    qint64 knownTotal = 0;  // the total of the connection before a pause; 0 for none
    QByteArray reply = {};
    // Offsets into reply at which the next piece starts, in rising order. Empty sends the reply
    // whole.
    QList<qsizetype> cuts = {};
    End end = End::Close;
    Place place = Place::Folder;
    Outcome outcome = Outcome::Stored;
    QByteArray file = {};  // the output file after; null for none
    qint64 totalSize = -1; // -1: as before the connection
    QByteArray header = {};  // HeaderText after; null: not looked at
    // Searched for in the failure's reason, or in the retry's reason for Waits. A case that ends
    // with neither has to leave it empty, because answer() takes the first failed signal without
    // asking whether there is one.
    QString message = {};  // a part of what is reported
    QByteArray answer = {};  // the answer's header as the transfer keeps it; null: not looked at
};

// Gives reproducible bytes in which a misplaced block shows. The product alone repeats every 256
// bytes, since 31 * 256 is a multiple of 256; mixing in i >> 8 makes neighbouring blocks differ.
// With seed 3, byte 0 is 3 and byte 256 is 3 ^ 1 = 2. The pattern repeats after 65536 bytes.
QByteArray bytes(int n, int seed)
{
    QByteArray b(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        b[i] = char((i * 31 + seed) ^ (i >> 8));
    return b;
}

// The fields have to bring the CR LF of their last line themselves, as in "Content-Length: 5\r\n";
// the one added here is the empty line that ends the header.
QByteArray ok(const QByteArray &fields, const QByteArray &body)
{
    return "HTTP/1.1 200 OK\r\n" + fields + "\r\n" + body;
}

}

// Lets QTest keep a Case in a table column and QFETCH read it back. The macro specialises a Qt
// template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Case)

class TestResponse : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs the slots by name: it calls the one ending in _data first to fill the table,
    // then runs its partner once for each row.
    void answer_data();
    void answer();
    void headerSplitAtEveryPosition_data();
    void headerSplitAtEveryPosition();
    void diskFillsUpMidway();
    void positionsPast4GiB();
    void headerEnd_data();
    void headerEnd();
    void fieldsOnBareLfLines_data();
    void fieldsOnBareLfLines();
};

// Members a row leaves out are checked too, through their defaults: no output file afterwards, an
// unchanged total, a close after the last byte. A row for a refused continuation therefore has to
// name the old bytes as file, or it would demand that they are gone.
void TestResponse::answer_data()
{
    QTest::addColumn<Case>("c");
    auto add = [](const char *name, const Case &c) { QTest::newRow(name) << c; };

    const QByteArray ten = "0123456789";
    // Written without its last line end, because HeaderText is compared in that form; the rows add
    // the line end and the empty line.
    const QByteArray tenHeader = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                                 "Content-Length: 10";
    add("header and body in one piece",
        {.reply = tenHeader + "\r\n\r\n" + ten, .file = ten, .totalSize = 10, .header = tenHeader});
    add("header piece ends right after the blank line",
        {.reply = tenHeader + "\r\n\r\n" + ten, .cuts = {tenHeader.size() + 4}, .file = ten,
         .totalSize = 10, .header = tenHeader});
    // The cuts fall at 77 and 78 for a header of 75 bytes, after its CR LF and after the CR of the
    // empty line. The header end has to be found across the pieces.
    add("header piece ends inside the blank line",
        {.reply = tenHeader + "\r\n\r\n" + ten, .cuts = {tenHeader.size() + 2, tenHeader.size() + 3},
         .file = ten, .totalSize = 10, .header = tenHeader});
    // The 46 bytes look like a header of their own. In the reply the body starts at 64, so the cut
    // at 70 splits this false field name, and the cut at 44 splits the real Content-Length after
    // "Co".
    const QByteArray page = "Content-Type: text/html\r\n\r\n<p>not a header</p>";
    add("body holds Content-Type: and a blank line",
        {.reply = ok("Content-Type: text/html\r\nContent-Length: " + QByteArray::number(page.size())
                         + "\r\n",
                     page),
         .cuts = {44, 70}, .file = page, .totalSize = page.size()});
    add("header without Content-Type",
        {.reply = "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nabcde", .file = "abcde",
         .totalSize = 5, .header = "HTTP/1.0 200 OK\r\nContent-Length: 5"});

    // A Content-Length that is read shows in the bytes past it being dropped.
    add("lower-case field name, no blank",
        {.reply = ok("content-length:5\r\n", "abcdefgh"), .file = "abcde", .totalSize = 5});
    add("upper-case field name, blanks around the value",
        {.reply = ok("CONTENT-LENGTH: \t 5 \r\n", "abcdefgh"), .file = "abcde", .totalSize = 5});
    // A search for the name anywhere in the header would hit the end of the longer name and take 3
    // as the length.
    add("X-Original-Content-Length: is another field",
        {.reply = ok("X-Original-Content-Length: 3\r\nContent-Length: 5\r\n", "abcdefgh"),
         .file = "abcde", .totalSize = 5});
    // With no length of its own the body runs to the close, and the 8 bytes that came become the
    // total.
    add("only X-Original-Content-Length: means no length",
        {.reply = ok("X-Original-Content-Length: 3\r\n", "abcdefgh"), .file = "abcdefgh",
         .totalSize = 8});
    // Repeats that agree still name one length, whether on two lines or in a list: 5 is used and
    // the last three of the eight bytes are dropped.
    add("the same length twice",
        {.reply = ok("Content-Length: 5\r\nContent-Length: 5\r\n", "abcdefgh"), .file = "abcde",
         .totalSize = 5});
    add("the same length twice in a list",
        {.reply = ok("Content-Length: 5, 5\r\n", "abcdefgh"), .file = "abcde", .totalSize = 5});
    // A length that parties on the way may read otherwise makes the answer unusable: nothing is
    // stored, where reading to the close would store a file of another length as complete.
    for (const char *value : {"-6", "crap", "6badness", "", "5, 7", "5,", "99999999999999999999"}) {
        // The values fail in different ways: a sign, no digits, digits with a tail, nothing at
        // all, two numbers that differ, an empty list element, and a number too large for qint64.
        QTest::addRow("Content-Length \"%s\" makes the answer unusable", value)
            << Case{.reply = ok("Content-Length: " + QByteArray(value) + "\r\n", "abcdefgh"),
                    .outcome = Outcome::ServerError, .message = "not usable"};
    }
    add("two different lengths make the answer unusable",
        {.reply = ok("Content-Length: 5\r\nContent-Length: 7\r\n", "abcdefgh"),
         .outcome = Outcome::ServerError, .message = "not usable"});
    // Another reader takes "Name :" for the field; this one would not see it.
    add("a blank before the colon of Content-Length",
        {.reply = ok("Content-Length : 5\r\n", "abcdefgh"), .outcome = Outcome::ServerError,
         .message = "blank before its colon"});
    // Taken as a body without framing, the chunk size lines would land in the file as data.
    add("a blank before the colon of Transfer-Encoding",
        {.reply = ok("Transfer-Encoding : chunked\r\n", "5\r\nabcde\r\n0\r\n\r\n"),
         .outcome = Outcome::ServerError, .message = "blank before its colon"});
    // The rule is not limited to the two framing fields: the tab after X-Note refuses an answer
    // whose length is in order.
    add("a tab before the colon of another field",
        {.reply = ok("X-Note\t: x\r\nContent-Length: 5\r\n", "abcde"), .outcome = Outcome::ServerError,
         .message = "blank before its colon"});
    const QByteArray binary = bytes(70000, 3);
    add("no Content-Length: complete at the close",
        {.reply = ok("Content-Type: application/zip\r\n", binary), .cuts = {20, 100, 30000},
         .file = binary, .totalSize = binary.size()});

    // A reset proves nothing whole, whether the bytes came in one piece or moved into the file:
    // the rest is asked for again after a wait.
    // Small enough that the reset drops none of them unsent.
    const QByteArray beforeReset = bytes(20000, 5);
    // totalSize stays at -1 here: the 20000 bytes are kept but must not become the total, as they
    // would after an orderly close.
    add("no Content-Length: cut by a reset",
        {.reply = ok("Content-Type: application/zip\r\n", beforeReset), .end = End::Reset,
         .outcome = Outcome::Waits, .file = beforeReset});
    add("no Content-Length: cut by a reset after pieces",
        {.reply = ok("Content-Type: application/zip\r\n", beforeReset), .cuts = {20, 100, 10000},
         .end = End::Reset, .outcome = Outcome::Waits, .file = beforeReset});

    // The transfer stays open for Pause and Continue; nothing is taken as complete.
    add("closed before Content-Length is reached",
        {.reply = ok("Content-Length: 80000\r\n", binary), .cuts = {20, 30000}, .file = binary,
         .totalSize = 80000});

    add("404", {.reply = "HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\nContent-Length: 9\r\n"
                         "\r\nNot Found",
                .outcome = Outcome::ServerError, .message = "HTTP/1.1 404 Not Found"});
    add("500", {.reply = "HTTP/1.0 500 Internal Server Error\r\n\r\nOops",
                .cuts = {10}, .outcome = Outcome::ServerError,
                .message = "HTTP/1.0 500 Internal Server Error"});
    add("redirect without Location", {.reply = "HTTP/1.1 302 Found\r\nContent-Length: 0\r\n\r\n",
                                      .outcome = Outcome::ServerError, .message = "HTTP/1.1 302 Found"});
    add("header with bare LF lines",
        {.reply = "HTTP/1.1 200 OK\nContent-Type: text/plain\nContent-Length: 5\n\nabcdefgh",
         .cuts = {20, 50}, .file = "abcde", .totalSize = 5,
         .header = "HTTP/1.1 200 OK\nContent-Type: text/plain\nContent-Length: 5"});
    // The header ends at the first empty line, here the bare LF. The CR LF after it already
    // belongs to the body, which is five bytes long: CR, LF, a, b, c.
    add("header of mixed lines, its empty line a bare LF",
        {.reply = "HTTP/1.1 200 OK\r\nContent-Length: 5\n\n\r\nabc", .file = "\r\nabc", .totalSize = 5,
         .header = "HTTP/1.1 200 OK\r\nContent-Length: 5"});
    add("not HTTP", {.reply = "SSH-2.0-OpenSSH\r\n\r\n", .outcome = Outcome::ServerError});
    add("closed before the header ends",
        {.reply = "HTTP/1.1 200 OK\r\nContent-Len", .outcome = Outcome::ServerError});
    add("closed without a byte", {.reply = "", .outcome = Outcome::ServerError});
    // Neither an empty line nor a close ever comes, so the failure has to come from a limit on the
    // bytes collected. Without one, the wait in answer() would time out.
    QByteArray endless = "HTTP/1.1 200 OK\r\nX-Filler: ";
    endless += QByteArray(70 * 1024, 'x');
    add("endless header", {.reply = endless, .cuts = {4096, 20000, 40000, 60000, 66000},
                           .end = End::StayOpen, .outcome = Outcome::ServerError});
    // Unlike the endless one, this header is well formed and does end, but after at least 66 *
    // 1024 = 67584 bytes. Finding its end must not save it from the limit.
    QByteArray longHeader = "HTTP/1.1 200 OK\r\n";
    while (longHeader.size() < 66 * 1024)
        longHeader += "X-Filler: " + QByteArray(100, 'y') + "\r\n";
    add("header ending past 64 KiB",
        {.reply = longHeader + "\r\nbody", .outcome = Outcome::ServerError});
    // The last chunk ends the download at once: the server keeps the connection open.
    const QByteArray chunks = "5\r\nabcde\r\n1a;x=y\r\n" + QByteArray(26, 'z') + "\r\n3\r\nend\r\n0\r\n";
    const QByteArray chunked = "Transfer-Encoding: chunked\r\n";
    // 5 + 26 + 3 = 34 bytes: 1a is hexadecimal for 26, and ;x=y is a chunk extension that is
    // skipped. The chunks above stop after the size line of the last chunk, so a row adds the
    // closing empty line itself, with or without a trailer field, or tests its absence.
    const QByteArray chunkedFile = "abcde" + QByteArray(26, 'z') + "end";
    add("chunked", {.reply = ok(chunked, chunks + "\r\n"), .end = End::StayOpen, .file = chunkedFile,
                    .totalSize = chunkedFile.size()});
    // The body starts at 47, the first cut. The others fall before the CR LF after abcde, inside
    // the extension, before the last z, after "end", and before the size line of the last chunk.
    // The Digest line is a trailer and must not reach the file.
    add("chunked, cut in size lines, data and the last line",
        {.reply = ok(chunked, chunks + "Digest: x\r\n\r\n"), .cuts = {47, 55, 62, 90, 99, 101},
         .end = End::StayOpen, .file = chunkedFile, .totalSize = chunkedFile.size()});
    add("chunked, in an HTTP/1.0 answer", {.reply = "HTTP/1.0 200 OK\r\n" + chunked + "\r\n" + chunks + "\r\n",
                                          .file = chunkedFile, .totalSize = chunkedFile.size()});
    // The second answer on the same connection must not reach the file or the total.
    add("chunked, bytes after the last chunk dropped",
        {.reply = ok(chunked, chunks + "\r\nHTTP/1.1 200 OK\r\n\r\nmore"), .file = chunkedFile,
         .totalSize = chunkedFile.size()});
    // The cut at 60 falls between CR and LF of the second size line. That chunk announces 26 bytes
    // and brings 3; these are kept, and the close counts as an interruption, not as the end.
    add("chunked, closed inside a chunk",
        {.reply = ok(chunked, "5\r\nabcde\r\n1a\r\nzzz"), .cuts = {60}, .outcome = Outcome::Waits,
         .file = "abcdezzz", .message = "chunks"});
    // All 34 bytes of data are there, but the empty line after the last chunk is missing. The end
    // is not proven, so the transfer waits to ask again instead of completing.
    add("chunked, closed before the last line",
        {.reply = ok(chunked, chunks), .outcome = Outcome::Waits, .file = chunkedFile, .message = "chunks"});
    // The header was accepted and the first chunk stored before the bad size line is read, so
    // abcde stays in the file while the transfer fails.
    add("chunked, a size that is not hex",
        {.reply = ok(chunked, "5\r\nabcde\r\nxyz\r\nmore\r\n0\r\n\r\n"), .cuts = {50, 57},
         .end = End::StayOpen, .outcome = Outcome::BrokenBody, .file = "abcde", .message = "hexadecimal"});
    // The digits go past what a qint64 holds. The empty file shows that none of the bytes after
    // the size line were taken as data.
    add("chunked, a size that overflows",
        {.reply = ok(chunked, "fffffffffffffffff\r\nabc"), .end = End::StayOpen, .outcome = Outcome::BrokenBody,
         .file = "", .message = "too large"});
    // After the five bytes of the chunk a CR LF is due, but "fg" follows. The chunk's own bytes
    // are stored before this is noticed.
    add("chunked, data without its CR LF",
        {.reply = ok(chunked, "5\r\nabcdefg\r\n0\r\n\r\n"), .outcome = Outcome::BrokenBody, .file = "abcde",
         .message = "more or fewer bytes"});
    add("chunked and Content-Length",
        {.reply = ok(chunked + "Content-Length: 5\r\n", "5\r\nabcde\r\n0\r\n\r\n"),
         .outcome = Outcome::ServerError, .message = "both a length and chunks"});
    // The two Transfer-Encoding lines have to be read as one list. Looking at the first alone
    // would find identity and trust the length of 38.
    add("Content-Length and chunked on two lines",
        {.reply = ok("Content-Length: 38\r\nTransfer-Encoding: identity\r\nTransfer-Encoding: chunked\r\n",
                     "5\r\nabcde\r\n0\r\n\r\n"),
         .outcome = Outcome::ServerError});
    add("gzip then chunked", {.reply = ok("Transfer-Encoding: gzip, chunked\r\n", "4\r\n\x1f\x8b\x08\x00\r\n0\r\n\r\n"),
                              .outcome = Outcome::ServerError, .message = "transfer coding that cannot be read (gzip, chunked)"});
    add("a transfer coding alone", {.reply = ok("Transfer-Encoding: compress\r\n", "\x1f\x9d"),
                                    .outcome = Outcome::ServerError, .message = "(compress)"});
    add("chunked, and an empty element", {.reply = ok("Transfer-Encoding: chunked,\r\n", "3\r\nabc\r\n0\r\n\r\n"),
                                          .outcome = Outcome::ServerError});
    add("Transfer-Encoding without a coding", {.reply = ok("Transfer-Encoding: \r\n", "abc"),
                                               .outcome = Outcome::ServerError});
    // identity changes nothing about the body, so Content-Length counts as if the field were
    // absent.
    add("Transfer-Encoding: identity", {.reply = ok("Transfer-Encoding: identity\r\nContent-Length: 3\r\n", "abc"),
                                        .file = "abc", .totalSize = 3});
    // The tenth byte has to end the download. A transfer that waited for the close would hang here
    // until the timeout.
    add("Content-Length, the connection kept open",
        {.reply = tenHeader + "\r\n\r\n" + ten, .cuts = {70}, .end = End::StayOpen, .file = ten,
         .totalSize = 10, .header = tenHeader});
    // No body byte will ever arrive, so completion has to follow from the header alone, and the
    // file still has to be created, empty.
    add("Content-Length: 0, the connection kept open",
        {.reply = ok("Content-Length: 0\r\n", ""), .end = End::StayOpen, .file = "", .totalSize = 0});
    // A 204 has no body by definition, so it needs neither a length nor a close to be complete.
    add("204, the connection kept open",
        {.reply = "HTTP/1.1 204 No Content\r\n\r\n", .end = End::StayOpen, .file = "", .totalSize = 0});
    const QByteArray interim = "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </s.css>; rel=preload\n\n";
    // The cuts fall into the 100 answer, into the 103 answer and five bytes into the final status
    // line. HeaderText must hold the final header alone, without the interim ones.
    add("interim answers before the answer",
        {.reply = interim + tenHeader + "\r\n\r\n" + ten, .cuts = {10, 30, interim.size() + 5}, .file = ten,
         .totalSize = 10, .header = tenHeader});
    add("an interim answer alone", {.reply = interim, .end = End::Close, .outcome = Outcome::ServerError});
    // The 101 is taken as the answer itself, so the good 200 behind it must not be reached.
    add("101 is no interim answer", {.reply = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: h2c\r\n\r\n" + tenHeader
                                                  + "\r\n\r\n" + ten,
                                     .outcome = Outcome::ServerError, .message = "101"});
    // Stored as sent, the file would hold compressed bytes in place of the content. The answer is
    // refused and no file is created.
    add("gzip", {.reply = ok("Content-Encoding: gzip\r\nContent-Length: 4\r\n", "\x1f\x8b\x08\x00"),
                 .outcome = Outcome::ServerError});
    add("body past Content-Length dropped",
        {.reply = ok("Content-Length: 6\r\n", "abcdefghij"), .cuts = {25}, .file = "abcdef",
         .totalSize = 6});

    const QByteArray head = bytes(512, 7);
    const QByteArray tail = bytes(100, 11);
    // A range counts from 0 and includes its last byte: 512-611 is 611 - 512 + 1 = 100 bytes,
    // starting right behind the 512 of head, in a file of 612.
    const QByteArray rest = "Content-Range: bytes 512-611/612\r\nContent-Length: 100\r\n";
    add("continuation answered 206 HTTP/1.1",
        {.existing = head, .resuming = true,
         .reply = "HTTP/1.1 206 Partial Content\r\n" + rest + "\r\n" + tail, .cuts = {40, 150},
         .file = head + tail, .totalSize = 612});
    add("continuation answered 206 HTTP/1.0, other reason text",
        {.existing = head, .resuming = true,
         .reply = "HTTP/1.0 206 Partial content\r\n" + rest + "\r\n" + tail, .file = head + tail,
         .totalSize = 612});
    add("continuation answered 206 in bare LF lines",
        {.existing = head, .resuming = true,
         .reply = "HTTP/1.1 206 Partial Content\nContent-Range: bytes 512-611/612\nContent-Length: 100\n\n"
                  + tail,
         .file = head + tail, .totalSize = 612});
    // Refused marks an answer that is valid in itself but does not continue the file. Appending
    // this body at 512 would repeat the start of the file inside it.
    add("continuation answered 200 in bare LF lines",
        {.existing = head, .resuming = true,
         .reply = "HTTP/1.1 200 OK\nContent-Length: 612\n\n" + head + tail, .outcome = Outcome::Refused,
         .file = head});
    // A 206 is the rest of the file only where its Content-Range proves it.
    add("continuation answered 206 without Content-Range",
        {.existing = head, .resuming = true,
         .reply = "HTTP/1.1 206 Partial Content\r\nContent-Length: 100\r\n\r\n" + tail,
         .outcome = Outcome::Refused, .file = head});
    // The range promises 100 bytes and the length 10. Since the two contradict each other, neither
    // is used and the old file stays as it is.
    add("continuation answered 206 whose range ends where its length does not",
        {.existing = head, .resuming = true,
         .reply = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 512-611/612\r\n"
                  "Content-Length: 10\r\n\r\n" + tail,
         .outcome = Outcome::Refused, .file = head});
    // The range alone would be accepted. Framing that cannot be used is reported as ServerError,
    // not as a refused continuation.
    add("continuation answered 206 with two lengths",
        {.existing = head, .resuming = true,
         .reply = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 512-611/612\r\n"
                  "Content-Length: 100\r\nContent-Length: 90\r\n\r\n" + tail,
         .outcome = Outcome::ServerError, .file = head, .message = "not usable"});
    add("continuation answered 206 with a blank before a colon",
        {.existing = head, .resuming = true,
         .reply = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 512-611/612\r\n"
                  "Transfer-Encoding : chunked\r\n\r\n64\r\n" + tail + "\r\n0\r\n\r\n",
         .outcome = Outcome::ServerError, .file = head, .message = "not usable"});
    add("continuation answered 206 without the range's end",
        {.existing = head, .resuming = true,
         .reply = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes */612\r\n\r\n" + tail,
         .outcome = Outcome::Refused, .file = head});
    // A total of 612 puts the last byte at 611. A range up to 700 contradicts the length kept from
    // the first connection, even though this answer gives its own complete length as *.
    add("continuation answered 206 past the kept total",
        {.existing = head, .resuming = true, .knownTotal = 612,
         .reply = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 512-700/*\r\n\r\n" + tail,
         .outcome = Outcome::Refused, .file = head});
    // The range ends before the file does: what it brings is stored, the rest is still to come.
    add("continuation answered 206 with a short range",
        {.existing = head, .resuming = true,
         .reply = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 512-599/612\r\n"
                  "Content-Length: 88\r\n\r\n" + tail,
         .file = head + tail.first(88), .totalSize = 612});
    // Neither a failure nor completion can end the wait in answer() here, so the row passes only
    // if the transfer emits peerClosed at the end of the range although the server has not closed.
    add("continuation answered 206 with a short range, the connection kept open",
        {.existing = head, .resuming = true,
         .reply = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 512-599/612\r\n"
                  "Content-Length: 88\r\n\r\n" + tail.first(88),
         .end = End::StayOpen, .file = head + tail.first(88), .totalSize = 612});
    // 58 is hexadecimal for 88, so the chunk brings exactly the bytes of the range.
    add("continuation answered 206 with a short range in chunks, the connection kept open",
        {.existing = head, .resuming = true,
         .reply = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 512-599/612\r\n"
                  "Transfer-Encoding: chunked\r\n\r\n58\r\n" + tail.first(88) + "\r\n0\r\n\r\n",
         .end = End::StayOpen, .file = head + tail.first(88), .totalSize = 612});
    // There is neither a length nor chunking here, so the range itself has to limit what is
    // written.
    add("continuation answered 206 with a short range, more bytes sent than it holds",
        {.existing = head, .resuming = true,
         .reply = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 512-599/612\r\n\r\n" + tail,
         .file = head + tail.first(88), .totalSize = 612});
    // With * for the complete length, the total works out as the last position plus one: 611 + 1 =
    // 612.
    add("continuation answered 206 without a complete length",
        {.existing = head, .resuming = true,
         .reply = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 512-611/*\r\n\r\n" + tail,
         .file = head + tail, .totalSize = 612});
    add("new download answered 206",
        {.reply = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-9/20\r\n"
                  "Content-Length: 10\r\n\r\n" + ten,
         .outcome = Outcome::ServerError, .message = "not asked for"});
    add("continuation after a pause, same length",
        {.existing = head, .resuming = true, .knownTotal = 612,
         .reply = "HTTP/1.1 206 Partial Content\r\n" + rest + "\r\n" + tail, .file = head + tail,
         .totalSize = 612});
    // The offset is 0, yet the transfer counts as resuming, so a 206 is acceptable here while a
    // new download is refused with one.
    add("continuation from an empty file",
        {.existing = "", .resuming = true,
         .reply = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-9/10\r\n"
                  "Content-Length: 10\r\n\r\n" + ten,
         .file = ten, .totalSize = 10});
    add("continuation answered 200 with the whole file",
        {.existing = head, .resuming = true, .reply = ScriptedServer::response200(head + tail),
         .cuts = {60, 300}, .outcome = Outcome::Refused, .file = head});
    // The body holds the whole file, but it starts at 0 and not at 512, so it cannot be appended
    // to head.
    add("continuation answered 206 from another start",
        {.existing = head, .resuming = true,
         .reply = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-611/612\r\n"
                  "Content-Length: 612\r\n\r\n" + head + tail,
         .outcome = Outcome::Refused, .file = head});
    add("continuation answered 206 with an unreadable Content-Range",
        {.existing = head, .resuming = true,
         .reply = "HTTP/1.1 206 Partial Content\r\nContent-Range: 512-611\r\n\r\n" + tail,
         .outcome = Outcome::Refused, .file = head});
    // The first connection announced 1000 bytes, this range says 612. The lengths differ, so the
    // 512 stored bytes may belong to other content and nothing is appended.
    add("continuation after a pause, file changed on the server",
        {.existing = head, .resuming = true, .knownTotal = 1000,
         .reply = "HTTP/1.1 206 Partial Content\r\n" + rest + "\r\n" + tail,
         .outcome = Outcome::Refused, .file = head});
    add("continuation answered 404",
        {.existing = head, .resuming = true, .reply = "HTTP/1.1 404 Not Found\r\nServer: t\r\n\r\n",
         .outcome = Outcome::ServerError, .file = head, .message = "The server answered: HTTP/1.1 404 Not Found",
         .answer = "HTTP/1.1 404 Not Found\r\nServer: t"});
    // A 416 counts as success where its complete length equals the size of the existing file, here
    // 512 and 512: nothing is left to fetch, and the file is not touched.
    add("continuation of a complete file (416)",
        {.existing = head, .resuming = true,
         .reply = "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */512\r\n"
                  "Content-Length: 0\r\n\r\n",
         .outcome = Outcome::AlreadyComplete, .file = head, .totalSize = 512});
    // The range is the same as in the row above, but with a length that cannot be read the answer
    // no longer proves the file complete.
    add("continuation of a complete file (416) with a length that is no number",
        {.existing = head, .resuming = true,
         .reply = "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */512\r\n"
                  "Content-Length: 0x\r\n\r\n",
         .outcome = Outcome::ServerError, .file = head, .message = "HTTP/1.1 416 Range Not Satisfiable"});
    add("continuation of a complete file (416) in a coding that cannot be read",
        {.existing = head, .resuming = true,
         .reply = "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */512\r\n"
                  "Transfer-Encoding: gzip\r\n\r\n",
         .outcome = Outcome::ServerError, .file = head, .message = "HTTP/1.1 416 Range Not Satisfiable"});
    // 400 is not 512, so the existing file is no finished copy of what the server has, and the 416
    // stays an error.
    add("continuation answered 416 for another length",
        {.existing = head, .resuming = true,
         .reply = "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */400\r\n\r\n",
         .outcome = Outcome::ServerError, .file = head, .message = "HTTP/1.1 416 Range Not Satisfiable"});
    // 32 is hexadecimal for 50: two chunks together fill the range of 100 bytes, and the last
    // chunk ends the download without a close.
    add("continuation answered 206 chunked",
        {.existing = head, .resuming = true,
         .reply = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 512-611/612\r\n"
                  "Transfer-Encoding: chunked\r\n\r\n32\r\n" + tail.left(50) + "\r\n32\r\n" + tail.mid(50)
                  + "\r\n0\r\n\r\n",
         .cuts = {100, 160}, .end = End::StayOpen, .file = head + tail, .totalSize = 612});
    // The last chunk ends the body properly after 50 of the 100 bytes in the range. The server has
    // said that no more comes, so this fails as Cut instead of waiting for a retry. The file keeps
    // 562 of 612 bytes.
    add("continuation answered 206 chunked, fewer bytes than its range",
        {.existing = head, .resuming = true,
         .reply = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 512-611/612\r\n"
                  "Transfer-Encoding: chunked\r\n\r\n32\r\n" + tail.left(50) + "\r\n0\r\n\r\n",
         .end = End::StayOpen, .outcome = Outcome::Cut, .file = head + tail.left(50), .totalSize = 612});

    // The header is accepted before the file fails to open, so headerReceived is emitted and the
    // total becomes 10, while ReceivedPos keeps its earlier value.
    add("missing folder",
        {.reply = ScriptedServer::response200(ten), .place = Place::MissingFolder,
         .outcome = Outcome::WriteFailed, .totalSize = 10});
    add("a folder named as the file",
        {.reply = ScriptedServer::response200(ten), .place = Place::FolderAsFile,
         .outcome = Outcome::WriteFailed, .totalSize = 10});
}

// Runs one row: prepares the disk, starts or continues the transfer, waits for an end the outcome
// allows, then compares signals, file and counters. The list of failures is compared before the
// failed spy is read, so a row that expects a failure and got none stops there.
void TestResponse::answer()
{
    QFETCH(Case, c);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString path = dir.filePath(QStringLiteral("out.bin"));
    if (c.place == Place::MissingFolder)
        path = dir.filePath(QStringLiteral("missing/out.bin"));
    if (c.place == Place::FolderAsFile)
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("out.bin")));
    // With a known total, the earlier connection brings the existing bytes itself.
    if (!c.existing.isNull() && c.knownTotal == 0) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(c.existing);
    }

    ScriptedServer server;
    QVERIFY(server.start());
    ScriptedServer::Reply reply = c.cuts.isEmpty() ? ScriptedServer::whole(c.reply, c.end)
                                                   : ScriptedServer::cut(c.reply, c.cuts, 20, c.end);
    // A known total comes from an earlier connection that brought the existing bytes and was
    // paused there.
    server.setResponder([&](const QByteArray &request) {
        // The current request is already in the list when this runs, so a size of 1 means the
        // first connection. Its reply stays open, which leaves the transfer running until answer()
        // pauses it; later requests get the row's own reply.
        if (c.knownTotal > 0 && server.requests.size() == 1)
            return ScriptedServer::whole("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(c.knownTotal)
                                             + "\r\n\r\n" + c.existing,
                                         End::StayOpen);
        Q_UNUSED(request);
        return reply;
    });

    FileService files;
    // Still: a wait lasts until the test ends.
    ManualClock clock;
    Winsock winsock;
    // Declared after the objects it is given, so it is destroyed before them.
    Transfer transfer(files, clock, winsock);
    const QString url = server.url(QStringLiteral("/out.bin"));
    if (c.knownTotal > 0) {
        transfer.start(url, path, Transfer::Mode::New);
        // Pausing earlier would leave fewer bytes stored than existing holds. The continuation
        // would then start at another offset and the row's range would no longer fit.
        QTRY_COMPARE_WITH_TIMEOUT(transfer.stored(), qint64(c.existing.size()), 10000);
        QVERIFY(transfer.pause());
        QVERIFY(transfer.continueDownload());
    } else {
        QVERIFY(transfer.start(url, path, c.resuming ? Transfer::Mode::Resume : Transfer::Mode::New));
    }
    QCOMPARE(transfer.target().Resuming, c.resuming);
    QCOMPARE(transfer.target().ResumeOffset, c.resuming ? c.existing.size() : 0);
    // Read before the next wait runs the event loop, so both show the counters as they stood ahead
    // of the answer under test.
    const qint64 posBefore = transfer.counters().ReceivedPos;
    const qint64 totalBefore = transfer.counters().TotalSize;

    // The spies are created after the first connection of a row with a known total. Its
    // headerReceived is not counted, so one signal is the right number for these rows too.
    QSignalSpy header(&transfer, &Transfer::headerReceived);
    QSignalSpy closed(&transfer, &Transfer::peerClosed);
    QSignalSpy failed(&transfer, &Transfer::failed);
    QList<Transfer::Failure::Kind> failures;
    connect(&transfer, &Transfer::failed, this, [&](const Transfer::Failure &f) { failures += f.kind; });
    const auto completed = [&] { return transfer.state() == Transfer::State::Completed; };
    // Stays empty for Stored, AlreadyComplete and Waits, where no failure may be reported.
    std::optional<Transfer::Failure::Kind> expected;
    switch (c.outcome) {
    case Outcome::Stored: break;
    case Outcome::Refused: expected = Transfer::Failure::ResumeRefused; break;
    case Outcome::ServerError: expected = Transfer::Failure::ServerError; break;
    case Outcome::AlreadyComplete: break;
    case Outcome::WriteFailed: expected = Transfer::Failure::WriteFailed; break;
    case Outcome::Cut: expected = Transfer::Failure::Cut; break;
    case Outcome::Waits: break;
    // The same kind as for a refused header. The two are told apart below by the headerReceived
    // count and by what the file holds.
    case Outcome::BrokenBody: expected = Transfer::Failure::ServerError; break;
    }
    // Stored: complete, or cut off by the close with bytes still to come.
    QTRY_VERIFY_WITH_TIMEOUT(!failures.isEmpty() || completed()
                                 || (c.outcome == Outcome::Stored && closed.size() > 0)
                                 || (c.outcome == Outcome::Waits && transfer.state() == Transfer::State::Waiting),
                             10000);
    // A failure or a completion ends the wait above as well, so the state still has to be checked.
    if (c.outcome == Outcome::Waits)
        QCOMPARE(transfer.state(), Transfer::State::Waiting);

    // Comparing the whole list also catches a second failure reported after the first.
    if (expected)
        QCOMPARE(failures, QList<Transfer::Failure::Kind>{*expected});
    else
        QCOMPARE(failures, QList<Transfer::Failure::Kind>());
    const bool accepted = c.outcome == Outcome::Stored || c.outcome == Outcome::AlreadyComplete;
    // headerReceived follows the acceptance of the header, before the body proves good or bad.
    // Refused and ServerError are the two outcomes without it.
    const bool written = accepted || c.outcome == Outcome::WriteFailed || c.outcome == Outcome::Cut
                         || c.outcome == Outcome::Waits || c.outcome == Outcome::BrokenBody;
    QCOMPARE(header.size(), written ? 1 : 0);
    // This holds for a server that stays open too, where the transfer has to close the connection
    // itself.
    if (c.outcome != Outcome::Stored)
        QCOMPARE(winsock.State(), int(Winsock::sckClosed));
    if (c.outcome == Outcome::AlreadyComplete)
        QVERIFY(completed());
    if (expected)
        QCOMPARE(transfer.state(), Transfer::State::Failed);

    QFile f(path);
    // isFile() is false for a folder as well, which lets the row with a folder at the output path
    // pass.
    if (c.file.isNull()) {
        QVERIFY2(!QFileInfo(path).isFile(), "nothing may be written");
    } else {
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), c.file);
    }
    QCOMPARE(transfer.counters().TotalSize, c.totalSize < 0 ? totalBefore : c.totalSize);
    // ReceivedPos counts from 1 and names the next byte: 612 stored bytes give 613, an empty file
    // gives 1. Refused, ServerError and WriteFailed leave it where it stood.
    QCOMPARE(transfer.counters().ReceivedPos, accepted || c.outcome == Outcome::Cut || c.outcome == Outcome::Waits
                                                  || c.outcome == Outcome::BrokenBody
                                                  ? c.file.size() + 1 : posBefore);
    if (c.outcome == Outcome::Stored) {
        // This includes rows without any announced length, where the close has settled the total.
        QVERIFY(transfer.counters().SizeKnown);
        // Every announced byte stored is complete; fewer leave it to be continued.
        QCOMPARE(completed(), transfer.stored() == transfer.counters().TotalSize);
    }
    if (!c.header.isNull())
        QCOMPARE(transfer.counters().HeaderText, c.header);
    if (!c.message.isEmpty()) {
        // A waiting transfer has emitted no failed signal, so its reason is read from the pending
        // retry.
        const QString why = c.outcome == Outcome::Waits ? transfer.retry().why
                                                        : failed.first().first().value<Transfer::Failure>().reason;
        QVERIFY2(why.contains(c.message), qPrintable(why));
    }
    if (!c.answer.isNull())
        QCOMPARE(transfer.answerHeader(), c.answer);
    if (c.outcome == Outcome::WriteFailed) {
        const auto failure = failed.first().first().value<Transfer::Failure>();
        QCOMPARE(failure.path, path);
        QVERIFY(!failure.reason.isEmpty());
    }
}

void TestResponse::headerSplitAtEveryPosition_data()
{
    QTest::addColumn<bool>("resuming");
    QTest::addColumn<QByteArray>("lineEnd");
    QTest::newRow("new transfer") << false << QByteArray("\r\n");
    QTest::newRow("continuation") << true << QByteArray("\r\n");
    QTest::newRow("new transfer, bare LF") << false << QByteArray("\n");
    QTest::newRow("continuation, bare LF") << true << QByteArray("\n");
}

// Every way of cutting the response in two, and one byte at a time, stores the same file.
void TestResponse::headerSplitAtEveryPosition()
{
    QFETCH(bool, resuming);
    QFETCH(QByteArray, lineEnd);
    // The body looks like a header end in both forms.
    const QByteArray body = "Content-Type: x\n\r\n\nZ";
    // The numbers in the header below depend on these strings: 9 old bytes and a body of 20 give
    // the range 9-28 and the total 29. Changing either string means changing them too.
    const QByteArray existing = resuming ? QByteArray("old bytes") : QByteArray();
    const QByteArray header = resuming
        ? "HTTP/1.1 206 Partial Content" + lineEnd + "Content-Range: bytes 9-28/29" + lineEnd
              + "Content-Length: 20"
        : "HTTP/1.1 200 OK" + lineEnd + "Content-Type: text/plain" + lineEnd + "Content-Length: 20";
    const QByteArray response = header + lineEnd + lineEnd + body;
    const QString path = QStringLiteral("out");

    // Builds fresh fakes for each run, so no state passes from one cut to the next. A failing
    // QCOMPARE leaves the lambda but not the test, which is why the loop asks currentTestFailed()
    // after each call.
    auto run = [&](const QList<QByteArray> &pieces) {
        MemoryFiles files;
        if (resuming)
            files.files[path] = existing;
        ManualClock clock;
        FakeConnection connection;
        Transfer transfer(files, clock, connection);
        QSignalSpy headers(&transfer, &Transfer::headerReceived);
        transfer.start(QStringLiteral("http://h/out"), path,
                       resuming ? Transfer::Mode::Resume : Transfer::Mode::New);
        for (const QByteArray &piece : pieces)
            connection.deliver(piece);
        // The length has already been reached at this point, so the close must not disturb the
        // completed state or the counters.
        connection.closeByPeer();
        QCOMPARE(headers.size(), 1);
        QCOMPARE(transfer.counters().HeaderText, header);
        QCOMPARE(files.files.value(path), existing + body);
        QCOMPARE(transfer.counters().TotalSize, existing.size() + body.size());
        QCOMPARE(transfer.counters().ReceivedPos, existing.size() + body.size() + 1);
        QCOMPARE(transfer.state(), Transfer::State::Completed);
    };
    // Starting at 1 and stopping before size() keeps both pieces non-empty.
    for (qsizetype at = 1; at < response.size(); ++at) {
        run({response.left(at), response.mid(at)});
        if (QTest::currentTestFailed()) {
            qWarning("cut after byte %lld", qlonglong(at));
            return;
        }
    }
    // Single bytes put a border at every position at once, so a search that remembers just the
    // previous piece would fail here even if all cuts in two pass.
    QList<QByteArray> single;
    for (char ch : response)
        single.append(QByteArray(1, ch));
    run(single);
}

// A disk that fills up ends the transfer with the path and the reason; what was written stays.
void TestResponse::diskFillsUpMidway()
{
    MemoryFiles files;
    // Room for the first piece of 1000 bytes and half of the second.
    files.capacity = 1500;
    ManualClock clock;
    FakeConnection connection;
    Transfer transfer(files, clock, connection);
    QSignalSpy failed(&transfer, &Transfer::failed);
    const QByteArray body = bytes(3000, 5);
    transfer.start(QStringLiteral("http://h/out"), QStringLiteral("/data/out"), Transfer::Mode::New);
    connection.deliver("HTTP/1.1 200 OK\r\nContent-Length: 3000\r\n\r\n" + body.left(1000));
    connection.deliver(body.mid(1000, 1000));
    QCOMPARE(failed.size(), 1);
    const auto failure = failed.first().first().value<Transfer::Failure>();
    QCOMPARE(failure.kind, Transfer::Failure::WriteFailed);
    QCOMPARE(failure.path, QStringLiteral("/data/out"));
    QCOMPARE(failure.reason, QStringLiteral("No space left on device"));
    QCOMPARE(transfer.state(), Transfer::State::Failed);
    // Bytes and a close that arrive after the failure have to be ignored: no second signal, and
    // nothing more in the file.
    connection.deliver(body.mid(2000));
    connection.closeByPeer();
    QCOMPARE(failed.size(), 1);
    QCOMPARE(files.files.value(QStringLiteral("/data/out")), body.left(1500));
    // The file keeps the 500 bytes of the second piece that still fitted, but ReceivedPos advances
    // by pieces written in full: 1000 + 1.
    QCOMPARE(transfer.counters().ReceivedPos, qint64(1001));
    QCOMPARE(transfer.counters().TotalSize, qint64(3000));
}

void TestResponse::positionsPast4GiB()
{
    MemoryFiles files;
    // Sizes and write offsets are enough for this test, so no content of that size has to be held
    // in memory.
    files.keepBytes = false;
    // Above 2^32 = 4294967296. Squeezed into 32 bits anywhere on the way, the offset would turn
    // into 705032704 and the comparisons below would fail.
    files.sizes[QStringLiteral("big")] = 5000000000;
    ManualClock clock;
    FakeConnection connection;
    Transfer transfer(files, clock, connection);
    QVERIFY(transfer.start(QStringLiteral("http://h/big"), QStringLiteral("big"), Transfer::Mode::Resume));
    QCOMPARE(transfer.target().ResumeOffset, qint64(5000000000));
    // 60 bytes come with the header and 40 after it, so the second write has to start at
    // 5000000060. This checks that the offset is carried forward in 64 bits, not just read
    // correctly once.
    connection.deliver("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 5000000000-5000000099/"
                       "5000000100\r\nContent-Length: 100\r\n\r\n" + QByteArray(60, 'a'));
    connection.deliver(QByteArray(40, 'b'));
    QCOMPARE(files.offsets, (QList<qint64>{5000000000, 5000000060}));
    QCOMPARE(transfer.counters().TotalSize, qint64(5000000100));
    QCOMPARE(transfer.counters().ReceivedPos, qint64(5000000101));
    QCOMPARE(transfer.state(), Transfer::State::Completed);
}

void TestResponse::headerEnd_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The size leaves out the line end of the last field, while bodyStart lies behind the empty
    // line. In the first row that is 15 + 2 + 4 = 21 and 21 + 4 = 25.
    QTest::addColumn<qsizetype>("headerSize");  // -1: no end yet
    QTest::addColumn<qsizetype>("bodyStart");

    auto row = [](const char *name, const QByteArray &bytes, qsizetype headerSize, qsizetype bodyStart) {
        QTest::newRow(name) << bytes << headerSize << bodyStart;
    };
    row("CR LF", "HTTP/1.1 200 OK\r\nA: 1\r\n\r\nbody", 21, 25);
    row("bare LF", "HTTP/1.1 200 OK\nA: 1\n\nbody", 20, 22);
    row("CR LF, then an empty line in LF", "HTTP/1.1 200 OK\r\nA: 1\r\n\nbody", 21, 24);
    row("LF, then an empty line in CR LF", "HTTP/1.1 200 OK\nA: 1\n\r\nbody", 20, 23);
    row("lines of both kinds", "HTTP/1.1 200 OK\nA: 1\r\nB: 2\n\r\nbody", 26, 29);
    row("status line alone", "HTTP/1.0 200 OK\r\n\r\n", 15, 19);
    row("the first empty line ends it", "H\n\nA: 1\r\n\r\n", 1, 3);
    row("a body that holds empty lines", "H\r\n\r\nx\n\ny\r\n\r\n", 1, 5);
    // Were a lone CR a line end, the CR LF after it would count as an empty line and end the
    // header right after H.
    row("a CR alone is no line end", "H\r\r\nA\r\r\n", -1, -1);
    // Reporting the end at this point would hand the LF still to come to the body as its first
    // byte.
    row("CR LF CR, the LF still to come", "HTTP/1.1 200 OK\r\n\r", -1, -1);
    row("one line end only", "HTTP/1.1 200 OK\r\n", -1, -1);
    row("nothing", "", -1, -1);
}

void TestResponse::headerEnd()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qsizetype, headerSize);
    QFETCH(qsizetype, bodyStart);
    const auto end = Response::FindHeaderEnd(bytes);
    QCOMPARE(end.has_value(), headerSize >= 0);
    if (end) {
        QCOMPARE(end->headerSize, headerSize);
        QCOMPARE(end->bodyStart, bodyStart);
    }
}

void TestResponse::fieldsOnBareLfLines_data()
{
    QTest::addColumn<QByteArray>("lineEnd");
    QTest::newRow("CR LF") << QByteArray("\r\n");
    QTest::newRow("bare LF") << QByteArray("\n");
}

// The lookups read a header the same whichever line end it uses.
void TestResponse::fieldsOnBareLfLines()
{
    QFETCH(QByteArray, lineEnd);
    // The line starting with a tab continues the Location value, the old folded form of a field,
    // and X-Last checks that the lookups find their way past it.
    const QByteArray header = "HTTP/1.1 206 Partial Content" + lineEnd + "Content-Length: 100" + lineEnd
                              + "Content-Range: bytes 512-611/612" + lineEnd + "Location: /a" + lineEnd
                              + "\t/b" + lineEnd + "X-Last: end";
    const auto status = Response::ParseStatus(header);
    QVERIFY(status);
    QCOMPARE(status->code, 206);
    QCOMPARE(status->line, QByteArray("HTTP/1.1 206 Partial Content"));
    QCOMPARE(Response::BodyFraming(header)->length, std::optional<qint64>(100));
    QCOMPARE(ummmmm::GetHeaderField(header, "Content-Range:"), std::optional<QByteArray>("bytes 512-611/612"));
    QCOMPARE(ummmmm::GetHeaderField(header, "X-Last:"), std::optional<QByteArray>("end"));
    // The two lookups differ on a folded field: GetHeaderField stops at the line end and gives /a,
    // while FieldValues joins the next line with one blank and gives /a /b. Swapping one for the
    // other changes the value a caller sees.
    QCOMPARE(ummmmm::GetHeaderField(header, "Location:"), std::optional<QByteArray>("/a"));
    QCOMPARE(Response::FieldValues(header, "Location:"), QList<QByteArray>{"/a /b"});
    // Asked as a continuation from 512 with no total kept from before. The range starts at 512 and
    // its 100 bytes match the length, so the header is accepted.
    const Response::Verdict verdict = Response::Evaluate(header, true, 512, 0);
    QCOMPARE(verdict.kind, Response::Verdict::Accept);
    QCOMPARE(verdict.totalSize, std::optional<qint64>(612));
}

// Runs the slots under a QCoreApplication, which supplies the event loop the waits need without a
// display. The moc output is included after it because the Q_OBJECT class is declared in this
// source file and not in a header.
QTEST_GUILESS_MAIN(TestResponse)
#include "tst_response.moc"
