#pragma once

#include <QCoreApplication>
#include <QString>

// What a path typed into the save dialog stands for, and whether a file can be made there.
class SavePath
{
    Q_DECLARE_TR_FUNCTIONS(SavePath)
public:
    // A leading "~" or "~/" stands for the home folder, as in a shell; "~user" is left as typed.
    static QString expandHome(const QString &typed);

    // Why no file can be saved at the path, in words: its folder does not exist or is not one,
    // the user may not write there, or the name or path is longer than the file system takes.
    // Empty when the path can be used. A path that is a folder is the caller's to refuse.
    static QString problem(const QString &path);
};
