#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class FileService;

// The file a download fills. create() is the one place where a downloaded file comes to exist:
// a new download's file is made when its header has been accepted, also for an empty body, and
// every later write goes into a file that is already there (one that has gone since is not
// made again with a hole where its start was).
class OutputFile
{
public:
    explicit OutputFile(FileService &files);

    // Makes the file empty at the path, leaving one that is already there as it is. header is
    // the accepted response header the file's bytes come with.
    bool create(const QString &path, const QByteArray &header, QString *error);
    // Writes the bytes at the 0-based offset of the existing file.
    bool write(const QString &path, qint64 offset, QByteArrayView bytes, QString *error);

private:
    FileService &m_files;
};
