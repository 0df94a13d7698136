/*
 * Turns an argument into a local path and decides whether the download of the file there can go
 * on. localPath() judges the text and, for a relative name, the disk; read() then asks FileService
 * for the length and the kept attributes. The first check in read() that fails sets the refusal
 * and returns, so originUrl is filled only when there is no refusal.
 */
#include "transfer/PartialFile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QUrl>

#include "platform/FileService.h"
#include "transfer/Request.h"
#include "transfer/TypedUrl.h"

namespace {

// The context this file's texts are translated in.
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(PartialFile)
};

}

namespace PartialFile {

QString localPath(const QString &argument)
{
    if (argument.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(argument);
        // A file on another host is no file here.
        const bool here = url.host().isEmpty() || url.host() == QLatin1String("localhost");
        return url.isLocalFile() && here ? url.toLocalFile() : QString();
    }
    // With any other scheme it is a web address, even if a file of that name exists.
    if (argument.contains(QLatin1String("://")))
        return {};
    const QFileInfo info(argument);
    // An absolute path passes even when nothing is there; read() then refuses it. A relative one
    // must be an existing file, since "host/a.zip" could as well be an address typed without its
    // scheme.
    if (argument.startsWith(QLatin1Char('/')) || info.isFile())
        return info.absoluteFilePath();
    return {};
}

Reading read(FileService &files, const QString &path)
{
    Reading reading;
    const QString name = QFileInfo(path).fileName();
    const qint64 length = files.length(path);
    if (length < 0) {
        reading.refusal = Texts::tr("\"%1\" cannot be continued: it does not exist or is no file.").arg(path);
        return reading;
    }
    const KeptAttributes kept = files.kept(path);
    if (kept.originUrl.isEmpty()) {
        reading.refusal = Texts::tr("\"%1\" cannot be continued: it does not say where it was downloaded "
                                    "from (it has no user.xdg.origin.url attribute).")
                              .arg(name);
        return reading;
    }
    // Kept by whoever could write the file: read as a typed URL would be.
    const TypedUrl::Reading origin = TypedUrl::Read(kept.originUrl);
    // The kept text is handed on as it stands, so it has to spell out its scheme.
    if (!origin.refusal.isEmpty() || !Request::IsValidUrl(kept.originUrl)
        || !kept.originUrl.contains(QLatin1String("://"))) {
        reading.refusal = Texts::tr("\"%1\" cannot be continued: the address it says it came from is no "
                                    "web address that can be downloaded.")
                              .arg(name);
        return reading;
    }
    // With a kept length of 1000, a file of 1000 bytes or more is complete. A negative one means
    // unknown, and then only a kept SHA-256 tells.
    if ((kept.completeLength >= 0 && length >= kept.completeLength) || !kept.sha256.isEmpty()) {
        reading.refusal = Texts::tr("\"%1\" is already complete: nothing is left to download.").arg(name);
        return reading;
    }
    reading.originUrl = kept.originUrl;
    return reading;
}

}
