#include "transfer/AnswerDecision.h"

#include <algorithm>

#include <QCoreApplication>

#include "transfer/Redirect.h"
#include "transfer/TypedUrl.h"

namespace {

// The context this file's texts are translated in.
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(AnswerDecision)
};

AnswerDecision refused(AnswerDecision decision, AnswerDecision::Refusal refusal, const QString &message)
{
    decision.kind = AnswerDecision::Kind::Refuse;
    decision.refusal = refusal;
    decision.message = message;
    return decision;
}

AnswerDecision accepted(AnswerDecision decision, AnswerDecision::Kind kind, const Response::Verdict &verdict,
                        const QByteArray &header)
{
    decision.kind = kind;
    decision.totalSize = verdict.totalSize;
    decision.bodyEnd = verdict.bodyEnd;
    decision.chunked = verdict.chunked;
    decision.offersRanges = Response::OffersRanges(header);
    return decision;
}

}

AnswerDecision AnswerDecision::Decide(const QByteArray &header, const Context &context)
{
    AnswerDecision decision;
    decision.status = Response::ParseStatus(header);
    // What is not an HTTP/1 answer has no status to act on; it is refused as no answer at all.
    const bool http1 = decision.status && decision.status->major == 1;
    const int code = decision.status ? decision.status->code : 0;

    // A 407 is the proxy's own where the proxy read the request; through a tunnel it would be
    // the server's, and no sign-in of the proxy's.
    const bool proxy = code == 407 && context.httpProxy && !TypedUrl::IsSecure(context.hopUrl);
    if (http1 && (code == 401 || proxy)) {
        const QList<QByteArray> fields =
            Response::FieldValues(header, proxy ? "Proxy-Authenticate:" : "WWW-Authenticate:");
        // Without a challenge a 401 is an error answer like any other.
        if (!fields.isEmpty() || proxy) {
            decision.kind = Kind::Challenge;
            decision.proxy = proxy;
            decision.challenges = fields;
            return decision;
        }
    }

    const Redirect::Decision redirect = Redirect::Decide(context.hopUrl, header, context.hopsFollowed);
    switch (redirect.kind) {
    case Redirect::Decision::NotRedirect:
        break;
    case Redirect::Decision::Refuse:
        return refused(decision, Refusal::ServerError, redirect.message);
    case Redirect::Decision::Follow:
        decision.kind = Kind::Redirect;
        decision.url = redirect.url;
        return decision;
    }

    // A server that failed this time, or asks to come back later, also when asked for a range.
    if (const RetryPolicy::Reason reason = RetryPolicy::forStatus(code); http1 && RetryPolicy::retries(reason)) {
        decision.kind = Kind::Retry;
        decision.retryReason = reason;
        if (const auto value = ummmmm::GetHeaderField(header, "Retry-After:"))
            decision.retryAfter = RetryPolicy::parseRetryAfter(
                *value, ummmmm::GetHeaderField(header, "Date:").value_or(QByteArray()), context.now);
        decision.message = Response::Evaluate(header, false, 0, 0).message;
        return decision;
    }

    decision.answered = FileValidators::fromHeader(header);
    const qint64 part = context.resumeOffset;
    if (context.resuming && code == 200 && (context.sentIfRange || context.ownAttempt)) {
        const Response::Verdict whole = Response::Evaluate(header, false, 0, 0);
        const bool keptVersion = context.kept.confirmedBy(decision.answered);
        // The server compared the If-Range validator and sends the whole file: another version,
        // unless the answer names the kept one (a server that ignores ranges is refused as ever).
        if (whole.kind == Response::Verdict::Accept && context.sentIfRange && !keptVersion)
            return accepted(decision, Kind::AcceptNewVersion, whole, header);
        // The whole file of the very version kept, to the download's own attempt: a server that
        // ignores ranges. Nobody asked to continue, so the file is started over from this
        // answer; the user's own continuation is refused as ever. A length no longer than the
        // part says nothing the part does not have: refused as ever.
        if (whole.kind == Response::Verdict::Accept && context.ownAttempt && keptVersion
            && whole.totalSize.value_or(part + 1) > part) {
            decision = accepted(decision, Kind::StartOver, whole, header);
            decision.past = part;
            return decision;
        }
    }

    // The complete length kept with a file from an earlier run checks a continuation as an
    // earlier answer's total does.
    const qint64 knownTotal = context.total.value_or(std::max<qint64>(context.kept.completeLength, 0));
    const Response::Verdict verdict = Response::Evaluate(header, context.resuming, part, knownTotal);
    switch (verdict.kind) {
    case Response::Verdict::ResumeRefused:
        return refused(decision, Refusal::ResumeRefused, Texts::tr("Server did not accept resuming."));
    case Response::Verdict::ServerError:
        return refused(decision, Refusal::ServerError, verdict.message);
    case Response::Verdict::AlreadyComplete:
        decision.kind = Kind::AlreadyComplete;
        decision.totalSize = verdict.totalSize;
        return decision;
    case Response::Verdict::Accept:
        break;
    }
    // A server that ignores If-Range, or one asked without it: its range is of another file.
    if (context.resuming && context.kept.contradictedBy(decision.answered))
        return refused(decision, Refusal::ChangedOnServer,
                       Texts::tr("The file on the server has changed since this download started."));
    return accepted(decision, Kind::Accept, verdict, header);
}
