#pragma once

#include <QAbstractFileIconProvider>

// The icons of the save dialog's folder tree: a folder's and a drive's as the desktop's icon
// theme gives them, and nothing for the other entries of a folder, which the tree reads but
// never shows. Asked of a file, the icon and the type would each look up the file's kind (by
// its name, for some names by its first bytes), for every file of every folder the tree opens.
class FolderIcons : public QAbstractFileIconProvider
{
public:
    using QAbstractFileIconProvider::icon;
    QIcon icon(const QFileInfo &info) const override;
    QString type(const QFileInfo &info) const override;
};
