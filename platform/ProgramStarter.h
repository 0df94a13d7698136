#pragma once

#include <QString>

// Starts programs for the about box; tests replace it to see what would run.
class ProgramStarter
{
public:
    virtual ~ProgramStarter() = default;

    // Starts the program at the path with no arguments and no shell, and returns at once
    // without waiting for it. False when it cannot be started.
    virtual bool start(const QString &path);
    // True when the path names an ordinary file (a link to one counts; a folder does not).
    virtual bool isFile(const QString &path);
};
