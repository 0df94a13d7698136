/*
 * Finds the end of a header in bytes received so far and takes apart its status line, keeping no
 * state between calls.
 */
#include "platform/HeaderReader.h"

namespace HeaderReader {

std::optional<HeaderEnd> FindHeaderEnd(const QByteArray &bytes)
{
    qsizetype lf = bytes.indexOf('\n');
    // A line feed as the last byte decides nothing yet; the caller needs more bytes.
    while (lf >= 0 && lf + 1 < bytes.size()) {
        const qsizetype afterEmptyLine = bytes[lf + 1] == '\n' ? lf + 2
            : bytes[lf + 1] == '\r' && lf + 2 < bytes.size() && bytes[lf + 2] == '\n' ? lf + 3
            : -1;
        if (afterEmptyLine > 0) {
            // In "HTTP/1.1 200 OK\r\n\r\n" lf is 16, so the header size is 15 and the body starts
            // at 19.
            const qsizetype headerSize = lf > 0 && bytes[lf - 1] == '\r' ? lf - 1 : lf;
            return HeaderEnd{headerSize, afterEmptyLine};
        }
        lf = bytes.indexOf('\n', lf + 1);
    }
    return std::nullopt;
}

std::optional<Status> ParseStatus(const QByteArray &header)
{
    const qsizetype end = header.indexOf('\n');
    QByteArray line = end < 0 ? header : header.left(end);
    if (line.endsWith('\r'))
        line.chop(1);
    // Fixed positions, indexed only once the length is known to be 12 or more: "HTTP/1.1 200"
    // passes, "HTTP/1.1 2000" does not.
    const auto digit = [&](qsizetype i) { return line[i] >= '0' && line[i] <= '9'; };
    // "HTTP/d.d ddd" at least
    if (line.size() < 12 || !line.startsWith("HTTP/") || line[6] != '.' || line[8] != ' ' || !digit(5)
        || !digit(7) || !digit(9) || !digit(10) || !digit(11) || (line.size() > 12 && line[12] != ' '))
        return std::nullopt;
    Status s;
    s.major = line[5] - '0';
    s.minor = line[7] - '0';
    s.code = (line[9] - '0') * 100 + (line[10] - '0') * 10 + (line[11] - '0');
    s.line = line;
    return s;
}

}
