/*
 * Checks for a directory first, so the base class looks up nothing else.
 */
#include "dialogs/FolderIcons.h"

QIcon FolderIcons::icon(const QFileInfo &info) const
{
    return info.isDir() ? QAbstractFileIconProvider::icon(info) : QIcon();
}

QString FolderIcons::type(const QFileInfo &info) const
{
    return info.isDir() ? QAbstractFileIconProvider::type(info) : QString();
}
