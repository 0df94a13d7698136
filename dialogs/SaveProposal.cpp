#include "dialogs/SaveProposal.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>

namespace SaveProposal {

namespace {

// The longest name Linux file systems take, in bytes of the name's encoding.
constexpr qsizetype NameLimit = 255;
// Longer than this after its last dot, a name has no extension worth keeping whole.
constexpr qsizetype LongestExtension = 16;

bool usable(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (QChar c : name) {
        if (c == QLatin1Char('/') || c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

qsizetype bytes(QStringView text)
{
    return QFile::encodeName(text.toString()).size();
}

// The name cut to the limit at a character's end, its extension kept.
QString shortened(const QString &name)
{
    if (bytes(name) <= NameLimit)
        return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot > 0 && name.size() - dot <= LongestExtension ? name.mid(dot) : QString();
    QString stem = name.left(name.size() - extension.size());
    const qsizetype room = NameLimit - bytes(extension);
    while (!stem.isEmpty() && bytes(stem) > room) {
        stem.chop(1);
        if (!stem.isEmpty() && stem.back().isHighSurrogate())
            stem.chop(1);
    }
    return stem + extension;
}

// Marks that reorder how text is shown ("gpj.exe" read as "exe.jpg"): none belongs in a name.
bool isDirectionMark(QChar c)
{
    const char16_t u = c.unicode();
    return u == 0x061c || u == 0x200e || u == 0x200f || (u >= 0x202a && u <= 0x202e)
           || (u >= 0x2066 && u <= 0x2069);
}

}

QString folder()
{
    const QString current = QDir::cleanPath(QDir::currentPath());
    if (current != QDir::cleanPath(QDir::homePath()))
        return current;
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (downloads.isEmpty() || !QFileInfo(downloads).isDir())
        return current;
    return QDir::cleanPath(downloads);
}

QString fileName(const QString &url)
{
    QString rest = url;
    if (const qsizetype scheme = rest.indexOf(QLatin1String("://")); scheme >= 0)
        rest = rest.mid(scheme + 3);
    // The query is no part of the name, whatever slashes it holds.
    rest.truncate(rest.indexOf(QLatin1Char('?')) >= 0 ? rest.indexOf(QLatin1Char('?')) : rest.size());
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return {};
    const QString segment = rest.mid(rest.lastIndexOf(QLatin1Char('/')) + 1);
    if (segment.isEmpty())
        return {};
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8.decode(QByteArray::fromPercentEncoding(segment.toUtf8()));
    if (!utf8.hasError() && usable(decoded))
        return shortened(decoded);
    if (usable(segment))
        return shortened(segment);
    return QStringLiteral("download");
}

QString suggestedName(const QString &name)
{
    QString last = name.mid(std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\'))) + 1);
    last.removeIf([](QChar c) {
        return c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Control
               || isDirectionMark(c);
    });
    last = last.trimmed();
    while (last.startsWith(QLatin1Char('.')))
        last.remove(0, 1);
    last = last.trimmed();
    return usable(last) ? shortened(last) : QString();
}

}
