#include "transfer/OutputFile.h"

#include <QCoreApplication>

#include "platform/FileService.h"

namespace {

// The context this file's texts are translated in.
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(OutputFile)
};

}

OutputFile::OutputFile(FileService &files)
    : m_files(files)
{
}

void OutputFile::keep(const QString &path, const QString &url, const FileValidators &validators)
{
    KeptAttributes kept;
    kept.originUrl = url;
    (validators.hasStrongEtag() ? kept.etag : kept.weakEtag) = validators.etag;
    kept.lastModified = validators.lastModified;
    kept.completeLength = validators.completeLength;
    // A file system without attributes, or one that refuses them, keeps the download as it
    // always was: continued later, it is checked by its length alone.
    m_files.keep(path, kept);
}

FileService::Creation OutputFile::create(const QString &path, const QString &url,
                                         const FileValidators &validators, QString *error)
{
    const FileService::Creation made = m_files.create(path, error);
    if (made == FileService::Creation::Made)
        keep(path, url, validators);
    return made;
}

QString OutputFile::createBeside(const QString &path, const QString &url,
                                 const FileValidators &validators, QString *error)
{
    const QString beside = m_files.createBeside(path, error);
    if (!beside.isEmpty())
        keep(beside, url, validators);
    return beside;
}

bool OutputFile::createReplacing(const QString &path, const QString &url,
                                 const FileValidators &validators, QString *error)
{
    const QString beside = createBeside(path, url, validators, error);
    if (beside.isEmpty())
        return false;
    if (replace(beside, path, error))
        return true;
    discard(beside);
    return false;
}

bool OutputFile::replace(const QString &beside, const QString &path, QString *error)
{
    return m_files.replace(beside, path, error);
}

void OutputFile::discard(const QString &beside)
{
    QString ignored;
    m_files.remove(beside, &ignored);
}

bool OutputFile::write(const QString &path, qint64 offset, QByteArrayView bytes, QString *error)
{
    return m_files.writeAt(path, offset, bytes, error);
}

FileValidators OutputFile::kept(const QString &path, const QString &url)
{
    const KeptAttributes kept = m_files.kept(path);
    const QString origin = FileAttributes::originOf(url);
    if (!kept.originUrl.isEmpty() && !origin.isEmpty() && kept.originUrl == origin)
        return FileValidators::checked(kept.etag.isEmpty() ? kept.weakEtag : kept.etag,
                                       kept.lastModified, kept.completeLength);
    // Another address for the same file (a mirror, a new signed link): a strong tag names the
    // bytes wherever they are served, and the complete length is the file's own. A date or a weak
    // tag is only the origin's way of telling its versions apart.
    return FileValidators::checked(kept.etag, {}, kept.completeLength);
}

qint64 OutputFile::freeSpace(const QString &path)
{
    return m_files.freeSpace(path).value_or(-1);
}

bool OutputFile::keepRanges(const QString &path, const StoredRanges &ranges, QString *error)
{
    // A longer list would be refused when read back, and the gaps it names taken for none.
    const FileAttributes::Outcome outcome = ranges.ranges().size() > StoredRanges::MaximumRanges
        ? FileAttributes::Outcome::Failed
        : m_files.keepRanges(path, ranges.toText());
    switch (outcome) {
    case FileAttributes::Outcome::Stored:
        return true;
    case FileAttributes::Outcome::Unsupported:
        *error = Texts::tr("The file system of the file keeps no extended attributes, so which parts "
                           "of it are stored cannot be kept with it.");
        return false;
    case FileAttributes::Outcome::Failed:
        break;
    }
    *error = Texts::tr("Which parts of the file are stored could not be kept with it.");
    return false;
}

std::optional<StoredRanges> OutputFile::storedRanges(const QString &path, qint64 length)
{
    const QByteArray text = m_files.keptRanges(path);
    if (text.isEmpty())
        return std::nullopt;
    return StoredRanges::fromText(text, length);
}

bool OutputFile::canKeepRanges(const QString &path)
{
    return m_files.keepsAttributes(path);
}

bool OutputFile::reserve(const QString &path, qint64 length)
{
    return m_files.reserve(path, length);
}
