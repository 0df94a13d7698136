#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

// A link the browser extension hands over: one JSON object of strings, "url" (http or https)
// and, when the browser knows them, "referrer", "fileName" (the name the browser determined)
// and "cookie" (its Cookie line for the URL). The browser host checks it and passes it on to the
// window it starts, which checks it again: both read it with parse().
struct BrowserHandover
{
    // The longest message taken, in bytes of its JSON.
    static constexpr qsizetype LongestMessage = 64 * 1024;

    QString url;
    QString referrer;
    QString fileName;  // cleaned as SaveProposal::suggestedName cleans; empty: the URL's own
    QByteArray cookie;

    struct Parsed;
    static Parsed parse(QByteArrayView json);
    // parse() of what standard input brings until it ends.
    static Parsed readStandardInput();

    // The handover as parse() reads it.
    QByteArray toJson() const;
};

struct BrowserHandover::Parsed
{
    std::optional<BrowserHandover> handover;
    QString refusal;  // why nothing is handed over, in words; empty when accepted
};
