/*
 * Turns the argument list into one CommandLine that says whether to start, answer or refuse.
 * parse() declares the options, settles help and version first, then looks for a reason to refuse,
 * and fills in the values for a start only when there is none. It prints nothing and does not
 * exit: the texts are stored in the result, and answer() writes them out when the caller asks.
 */
#include "app/CommandLine.h"

#include <cstdio>

#include <QCommandLineParser>
#include <QCoreApplication>

#include "app/ConnectionsSetting.h"
#include "transfer/RateText.h"

namespace {

// The context this file's texts are translated in.
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(CommandLine)
};

}

CommandLine CommandLine::parse(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        Texts::tr("Downloads one file over HTTP and shows its progress."));
    // Not addHelpOption(): its --help-all can only be answered by a parser that exits.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  Texts::tr("Displays this help."));
    parser.addOption(help);
    // Registers -v and --version. Since parse() is used below and not process(), Qt does not print
    // the version and exit by itself.
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption checksum(
        QStringLiteral("checksum"),
        Texts::tr("The digest the file must have, as sha-256=HEX (also sha-512, sha-384, sha-1, "
                  "md5): a file that does not match fails."),
        QStringLiteral("algorithm=hex"));
    parser.addOption(checksum);
    const QCommandLineOption limitRate(
        QStringLiteral("limit-rate"),
        Texts::tr("Reads at most this many bytes a second, as curl counts them: 500k, 2M, 1.5m "
                  "(k = 1024); 0 for no limit. For this window, in place of the speed limit "
                  "set in File > Limit Speed."),
        QStringLiteral("rate"));
    parser.addOption(limitRate);
    const QCommandLineOption connections(
        QStringLiteral("connections"),
        Texts::tr("Uses at most this many connections for a download, 1 to %1: more than one only "
                  "where the server allows ranges, and only while they make the download faster. "
                  "Kept for the next windows, which use %2 until a number is given.")
            .arg(ConnectionsSetting::Most)
            .arg(ConnectionsSetting::Default),
        QStringLiteral("n"));
    parser.addOption(connections);
    const QCommandLineOption fromBrowser(
        QStringLiteral("from-browser"),
        Texts::tr("Takes the link the browser extension hands over on standard input (its URL, "
                  "referrer, file name and cookies), as fetchmere-browser-host starts the program."));
    parser.addOption(fromBrowser);
    // This only describes the URL for the help text. Qt does not limit how many positional
    // arguments are given, so the count is checked below.
    parser.addPositionalArgument(
        QStringLiteral("url"),
        Texts::tr("The file to download: put in the URL box, then asked where to save it. A partial "
                  "file (a path or a file:// URL) is continued from the address it was downloaded "
                  "from."),
        QStringLiteral("[url]"));

    CommandLine result;
    // A failure is only remembered here, because the options that were recognised can still be
    // asked for with isSet().
    const bool parsed = parser.parse(arguments);
    // --help and --version answer even beside a mistake, as most programs do.
    if (parser.isSet(help)) {
        result.m_action = Action::Help;
        result.m_output = parser.helpText();
        return result;
    }
    // Help was tested first, so -h and -v together show the help.
    if (parser.isSet(version)) {
        result.m_action = Action::Version;
        result.m_output = QCoreApplication::applicationName() + QLatin1Char(' ')
                          + QCoreApplication::applicationVersion() + QLatin1Char('\n');
        return result;
    }
    // An empty list has no first element to read, so the name stays empty.
    const QString program = arguments.isEmpty() ? QString() : arguments.constFirst();
    const QString tryHelp = Texts::tr("Try '%1 --help' for more information.").arg(program);
    QString reason;
    // The first reason found wins, and one mistake is reported at a time. Errors from the parser
    // come first, then combinations that contradict each other; the values of the options are
    // looked at only after these pass.
    if (!parsed)
        reason = parser.errorText();
    else if (parser.positionalArguments().size() > 1)
        reason = Texts::tr("Only one URL can be given; %1 were.").arg(parser.positionalArguments().size());
    else if (parser.isSet(fromBrowser) && !parser.positionalArguments().isEmpty())
        reason = Texts::tr("--from-browser takes its URL from standard input, not from the command line.");
    else if (parser.isSet(fromBrowser) && parser.isSet(checksum))
        reason = Texts::tr("--checksum cannot be given with --from-browser.");
    else if (parser.isSet(checksum) && parser.positionalArguments().isEmpty())
        reason = Texts::tr("--checksum needs the URL of the file it is for.");
    ExpectedDigest::Parsed given;
    if (reason.isEmpty() && parser.isSet(checksum)) {
        given = ExpectedDigest::fromCommandLine(parser.value(checksum));
        // No error leaves the reason empty, which lets the checks that follow run.
        reason = given.error;
    }
    RateText::Parsed rate;
    if (reason.isEmpty() && parser.isSet(limitRate)) {
        rate = RateText::parse(parser.value(limitRate));
        if (!rate.error.isEmpty())
            reason = QStringLiteral("--limit-rate: ") + rate.error;
    }
    std::optional<int> connectionCount;
    if (reason.isEmpty() && parser.isSet(connections)) {
        bool number = false;
        const int count = parser.value(connections).toInt(&number);
        // Both tests are needed: "4x" does not convert, while "0" and "17" convert but lie outside
        // 1 to 16. Out of range is refused here, not clamped as ConnectionsSetting::write() does.
        if (number && count >= 1 && count <= ConnectionsSetting::Most)
            connectionCount = count;
        else
            reason = QStringLiteral("--connections: ")
                     + Texts::tr("\"%1\" is no number of connections: give one from 1 to %2.")
                           .arg(parser.value(connections))
                           .arg(ConnectionsSetting::Most);
    }
    if (!reason.isEmpty()) {
        // The result returned here carries no URL, digest, rate or connection count, even if some
        // of them were read without a mistake. The message takes two lines, the reason after the
        // program's name and then the hint about --help.
        result.m_action = Action::Refuse;
        result.m_error = program + QStringLiteral(": ") + reason + QLatin1Char('\n') + tryHelp
                         + QLatin1Char('\n');
        return result;
    }
    if (!parser.positionalArguments().isEmpty())
        result.m_url = parser.positionalArguments().constFirst();
    // The action is still Start, its initial value. A connection count that was not given stays
    // unset, so the caller can tell it from a number and use the kept setting.
    result.m_checksum = given.digest;
    result.m_limitRate = rate.bytesPerSecond;
    result.m_connections = connectionCount;
    result.m_fromBrowser = parser.isSet(fromBrowser);
    return result;
}

void CommandLine::answer() const
{
    // For a start both texts are empty and nothing is written. fputs() adds no newline and does
    // not interpret percent signs, so an argument quoted in an error comes out as it was typed.
    if (!m_output.isEmpty()) {
        std::fputs(qPrintable(m_output), stdout);
        std::fflush(stdout);
    }
    if (!m_error.isEmpty()) {
        std::fputs(qPrintable(m_error), stderr);
        std::fflush(stderr);
    }
}
