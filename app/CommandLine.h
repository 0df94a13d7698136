#pragma once

#include <optional>

#include <QString>
#include <QStringList>

#include "transfer/ExpectedDigest.h"

// What the program was asked to do on its command line: start (with or without a URL), answer
// --help or --version, or refuse arguments it does not take.
class CommandLine
{
public:
    enum class Action { Start, Help, Version, Refuse };

    // The arguments as QCoreApplication::arguments() gives them, the program's name first.
    static CommandLine parse(const QStringList &arguments);

    Action action() const { return m_action; }
    // The URL given, as typed; empty when none was.
    QString url() const { return m_url; }
    // What the file at url() must hash to (--checksum ALGORITHM=HEX); none when not given.
    std::optional<Digest> checksum() const { return m_checksum; }
    // The most bytes a second this window's downloads read (--limit-rate RATE, 0 for none); none
    // when not given, and the settings' default holds.
    std::optional<qint64> limitRate() const { return m_limitRate; }
    // The most connections a download uses (--connections N, 1 to ConnectionsSetting::Most);
    // none when not given, and the settings' number holds.
    std::optional<int> connections() const { return m_connections; }
    // --from-browser: the link comes on standard input, as the browser host hands it over.
    bool fromBrowser() const { return m_fromBrowser; }

    // For every action but Start: what goes to standard output and to standard error, and the
    // exit code the program ends with.
    QString output() const { return m_output; }
    QString error() const { return m_error; }
    int exitCode() const { return m_action == Action::Refuse ? 2 : 0; }

    // Writes output() and error() to the standard streams.
    void answer() const;

private:
    Action m_action = Action::Start;
    QString m_url;
    std::optional<Digest> m_checksum;
    std::optional<qint64> m_limitRate;
    std::optional<int> m_connections;
    bool m_fromBrowser = false;
    QString m_output;
    QString m_error;
};
