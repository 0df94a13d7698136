#pragma once

#include <optional>

#include <QByteArrayView>
#include <QString>

#include "platform/FileAttributes.h"

// The output file's services: opened for each write and closed again, never truncated, never
// written through a link or anything else that took its place (ExistingFile).
class FileService
{
public:
    virtual ~FileService() = default;

    // Writes the bytes at the 0-based offset of an existing file, extending it as needed. On
    // failure returns false and puts a readable reason into *error.
    virtual bool writeAt(const QString &path, qint64 offset, QByteArrayView bytes, QString *error);
    enum class Creation { Made, AlreadyThere, Failed };
    // Makes a new empty file at the path. A file already there, whoever put it there, is left
    // exactly as it is (AlreadyThere); on Failed *error holds the reason.
    virtual Creation create(const QString &path, QString *error);
    // The file's length in bytes, or -1 when it cannot be measured (no such file, a folder).
    virtual qint64 length(const QString &path);
    virtual bool remove(const QString &path, QString *error);
    // Whether another file could take the path's place as remove() would make room for it: the
    // file is there and is no folder, and its folder may be written. Touches nothing; on false
    // *error holds the reason deleting it would give.
    virtual bool canReplace(const QString &path, QString *error);
    // Whether a connection may put the body into the file itself, past writeAt: true for the
    // files on disk that this service writes.
    virtual bool allowsDirectWrites() const { return true; }

    // What is kept with the file in its extended attributes (FileAttributes).
    virtual FileAttributes::Outcome keep(const QString &path, const KeptAttributes &kept);
    virtual KeptAttributes kept(const QString &path);
    // The parts of the file stored so far, kept with it alone and often (FileAttributes::
    // writeRanges); empty text removes them.
    virtual FileAttributes::Outcome keepRanges(const QString &path, const QByteArray &text);
    virtual QByteArray keptRanges(const QString &path);
    // Whether the existing file's file system keeps extended attributes for it.
    virtual bool keepsAttributes(const QString &path);
    // Sets aside the disk space of the existing file up to length, its length unchanged. False,
    // and nothing changed, where its file system cannot or the file is no longer one.
    virtual bool reserve(const QString &path, qint64 length);
    // The bytes that may still be written on the path's file system; absent when unknown.
    virtual std::optional<qint64> freeSpace(const QString &path);
    // Makes an empty file of a name no other file has, in the path's folder; its path, or empty
    // with *error.
    virtual QString createBeside(const QString &path, QString *error);
    // Puts the file at from in the place of the one at to, in one step.
    virtual bool replace(const QString &from, const QString &to, QString *error);
};
