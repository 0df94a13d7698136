#pragma once

#include <functional>
#include <list>
#include <memory>

#include <QList>
#include <QObject>
#include <QTimer>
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
// the answer the test set (whileAsked, if set, runs while it is open). Like the real boxes it
// returns at once: the boxes are answered from the event loop soon after, oldest first, as a
// user would, or at once by answerOpen(); with answerSoon false only answerOpen() answers.
class RecordedMessages : public Messages
{
public:
    QList<Message> log;
    QList<Question> questions;
    bool acceptQuestions = true;
    std::function<void()> whileAsked;
    bool answerSoon = true;

    // The boxes opened and not answered yet.
    int openBoxes() const { return int(m_open.size()); }

    // The user answers each box open now, the oldest first; boxes these answers open stay open.
    void answerOpen()
    {
        std::list<std::function<void()>> now;
        now.swap(m_open);
        for (const std::function<void()> &answer : now)
            answer();
    }

protected:
    void present(QWidget *, const Message &message, std::function<void()> closed) override
    {
        log.append(message);
        keepOpen(std::move(closed));
    }
    void answer(QWidget *, const Question &question, std::function<void(bool)> answered) override
    {
        questions.append(question);
        if (whileAsked)
            whileAsked();
        keepOpen([answered, yes = acceptQuestions] { answered(yes); });
    }

private:
    void keepOpen(std::function<void()> answer)
    {
        m_open.push_back(std::move(answer));
        if (answerSoon)
            QTimer::singleShot(0, &m_alive, [this] { answerOpen(); });
    }

    std::list<std::function<void()>> m_open;
    QObject m_alive;  // no answer comes after the recorder is gone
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
    Services services()
    {
        return {*files, *clock, *connection, messages, desktop, settings, programs, reachability, passwords, moreConnections};
    }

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
    PasswordStore *passwords = nullptr;
    // None: each download keeps to its one connection.
    std::function<std::unique_ptr<Connection>()> moreConnections;
};
