#include "transfer/OutputFile.h"

#include "platform/FileService.h"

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
