#pragma once

#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include "platform/FileService.h"
#include "transfer/FileValidators.h"
#include "transfer/StoredRanges.h"

// The file a download fills. create() and createBeside() (which createReplacing() uses) are the
// only places where a downloaded file comes to exist: a new download's file is made when its
// header has been accepted, also for an empty body (a file overwritten, or a new version of it, is
// made beside it and takes its place), and every later write goes into a file that is already
// there (one that has gone since is not made again with a hole where its start was). The
// validators of the answer that begins the file are kept with it (its extended attributes, where
// the file system has them) from before its first byte, so that a continuation in a later run can
// tell whether the server still has the same file.
class OutputFile
{
public:
    explicit OutputFile(FileService &files);

    // Makes a new empty file at the path and keeps the URL (without credentials, query and
    // fragment) and the validators with it. A file already there is left exactly as it is,
    // attributes and all (AlreadyThere).
    FileService::Creation create(const QString &path, const QString &url,
                                 const FileValidators &validators, QString *error);
    // Makes a file of its own beside the path, kept with the URL and validators as create()
    // does: where a new version of the file gathers until it takes the path's place. Its path,
    // or empty with *error.
    QString createBeside(const QString &path, const QString &url, const FileValidators &validators,
                         QString *error);
    // Makes the file as create() does, in the place of the one at the path: made beside it and
    // put in its place in one step, so that the old file stays whole until the new one is there.
    bool createReplacing(const QString &path, const QString &url, const FileValidators &validators,
                         QString *error);
    // Puts the file made by createBeside() in the place of the one at path.
    bool replace(const QString &beside, const QString &path, QString *error);
    void discard(const QString &beside);
    // Writes the bytes at the 0-based offset of the existing file.
    bool write(const QString &path, qint64 offset, QByteArrayView bytes, QString *error);

    // What is kept with an existing file: everything when it was downloaded from the URL
    // (compared without credentials, query and fragment), only its strong ETag and complete
    // length when it came from another address; values that are not well-formed count as absent.
    FileValidators kept(const QString &path, const QString &url);
    // The bytes the file system of the path can still take; -1 when unknown.
    qint64 freeSpace(const QString &path);

    // Keeps with the existing file which parts of it are stored, in place of what was kept
    // before; none removes them. False with *error where they cannot be kept, also on a file
    // system without extended attributes.
    bool keepRanges(const QString &path, const StoredRanges &ranges, QString *error);
    // The parts kept with the file of this complete length; absent when none are, or when what
    // is kept cannot be trusted.
    std::optional<StoredRanges> storedRanges(const QString &path, qint64 length);
    // Whether the existing file can keep its ranges.
    bool canKeepRanges(const QString &path);
    // Sets aside the disk space of the existing file up to length, its length unchanged; false
    // where its file system cannot.
    bool reserve(const QString &path, qint64 length);

private:
    void keep(const QString &path, const QString &url, const FileValidators &validators);

    FileService &m_files;
};
