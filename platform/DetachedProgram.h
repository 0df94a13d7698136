#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Starts a program that outlives its starter: in a session of its own, its standard output
// nowhere, its standard input a pipe that carries the given bytes and then ends. What the pipe
// carries is seen by that program alone, unlike its arguments, which every user can read.
namespace DetachedProgram {

// Returns once the program runs in the folder and has its input, without waiting for it to end.
// False, with the reason, when it could not be started.
bool start(const QString &program, const QStringList &arguments, const QString &folder,
           const QByteArray &input, QString *error);

}
