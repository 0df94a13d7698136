#pragma once

#include <functional>

#include <QList>
#include <QUrl>

#include "app/Services.h"
#include "platform/Clock.h"
#include "platform/FileService.h"
#include "platform/ProgramStarter.h"
#include "platform/SettingsStore.h"
#include "platform/Winsock.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/Messages.h"

// Keeps each message instead of showing a box that would wait for a person; a question gets
// the answer the test set, given when the test says (answering, if set, runs in the asking).
class RecordedMessages : public Messages
{
public:
    QList<Message> log;
    QList<Question> questions;
    bool acceptQuestions = true;
    std::function<void()> whileAsked;

protected:
    void present(QWidget *, const Message &message) override { log.append(message); }
    bool answer(QWidget *, const Question &question) override
    {
        questions.append(question);
        if (whileAsked)
            whileAsked();
        return acceptQuestions;
    }
};

// Notes what would be opened instead of starting programs; with opens false, the desktop has
// no program for anything.
class RecordedDesktop : public Desktop
{
public:
    QList<QUrl> opened;
    bool opens = true;
    void open(const QUrl &url, const std::function<void()> &unopened) override
    {
        opened.append(url);
        if (!opens && unopened)
            unopened();
    }
};

// The program's services with the message boxes and the desktop recorded. The disk, the clock
// and the connection are the real ones unless a test points files, clock or connection at its
// own before it asks for services().
struct TestServices
{
    Services services() { return {*files, *clock, *connection, messages, desktop, settings, programs, reachability}; }

    FileService disk;
    Clock systemClock;
    Winsock winsock;
    RecordedMessages messages;
    RecordedDesktop desktop;
    SettingsStore settings;
    ProgramStarter programs;
    FileService *files = &disk;
    Clock *clock = &systemClock;
    Connection *connection = &winsock;
    NetworkReachability *reachability = nullptr;
};
