#pragma once

#include <optional>

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include "transfer/FileValidators.h"
#include "transfer/Response.h"
#include "transfer/RetryPolicy.h"

// What a final answer means for the request it answers, judged from its header and what the
// download knows when it arrives. The readings are tried in an order that settles which wins:
// a sign-in, then a redirect, a status to try again after, the file's version, and only then
// whether its body can be stored. Nothing is done here; the download acts on what is decided.
struct AnswerDecision
{
    // What the answer is judged against.
    struct Context
    {
        QString hopUrl;            // what this request asked for
        int hopsFollowed = 0;      // redirects followed before it
        bool resuming = false;     // the request asked for the rest of a part of resumeOffset bytes
        qint64 resumeOffset = 0;
        bool sentIfRange = false;  // the continuation carried If-Range
        bool ownAttempt = false;   // the download's own attempt after a wait, not one the user asked for
        FileValidators kept;       // the version of the part, with its complete length where known
        std::optional<qint64> total;  // the length an earlier answer of this download told
        bool httpProxy = false;    // the connection goes through a proxy that reads plain http requests
        QDateTime now;             // a Retry-After date is read against it
    };

    enum class Kind {
        Challenge,         // sign in, to the proxy or to the server, answering `challenges`
        Redirect,          // ask `url` next
        Retry,             // the server failed this time or asks to come back: `retryReason`, `retryAfter`, `message`
        Refuse,            // the answer is not stored: `refusal`, `message`
        AlreadyComplete,   // the part continued is the whole file
        Accept,            // store the body
        AcceptNewVersion,  // the whole of another version: kept beside the part while the user chooses
        StartOver,         // the whole of the kept version to the download's own attempt: the file anew
    };
    enum class Refusal {
        ServerError,      // an error status, a redirect not followed, or an answer that cannot be stored
        ResumeRefused,    // the continuation was not granted
        ChangedOnServer,  // the range granted is of another version of the file
    };

    Kind kind = Kind::Refuse;
    std::optional<Response::Status> status;  // its status line, absent where it has none

    // Challenge:
    bool proxy = false;
    QList<QByteArray> challenges;
    // Redirect: absolute, as Redirect::Decide makes it.
    QString url;
    // Retry:
    RetryPolicy::Reason retryReason = RetryPolicy::Reason::Final;
    std::optional<double> retryAfter;  // seconds the server asked for
    // Refuse:
    Refusal refusal = Refusal::ServerError;
    QString message;  // Refuse and Retry: why, for the user

    // Accept, AcceptNewVersion and StartOver:
    std::optional<qint64> totalSize;  // the file's complete length, where the answer tells it
    std::optional<qint64> bodyEnd;    // the file's length once this body is stored (Accept)
    bool chunked = false;
    FileValidators answered;          // the answer's own ETag and Last-Modified date
    bool offersRanges = false;
    // StartOver: the length of the part the new file replaces.
    qint64 past = -1;

    static AnswerDecision Decide(const QByteArray &header, const Context &context);
};
