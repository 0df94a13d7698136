#pragma once

#include <QString>
#include <QStringList>

#include "transfer/Transfer.h"

// What the window says while a download waits to try again: the reason in a few words, the time
// to the next attempt, and its number. "Connection lost: trying again in 4 s (attempt 2)"
QString WaitingText(const Transfer::Retry &retry, double now);
// The widest of them: every reason, at the longest wait in seconds and in minutes.
QStringList WidestWaitingTexts();
