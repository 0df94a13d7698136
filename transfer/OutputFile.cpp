#include "transfer/OutputFile.h"

#include "platform/FileService.h"

OutputFile::OutputFile(FileService &files)
    : m_files(files)
{
}

bool OutputFile::create(const QString &path, const QByteArray &, QString *error)
{
    return m_files.create(path, error);
}

bool OutputFile::write(const QString &path, qint64 offset, QByteArrayView bytes, QString *error)
{
    return m_files.writeAt(path, offset, bytes, error);
}
