/*
 * Turns netrc text into an ordered list of entries and looks credentials up in it. Parse works as
 * a small state machine: a keyword sets what the next token means, and a login or password fills
 * the entry appended last. ReadFromHome feeds it the user's file, and find answers from the first
 * entry that fits the host, so file order decides between duplicates.
 */
#include "transfer/NetrcFile.h"

#include <QDir>
#include <QFile>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

}

NetrcFile NetrcFile::Parse(const QByteArray &text)
{
    enum class Expect { Keyword, Machine, Login, Password, Account };
    NetrcFile file;
    // Kept across lines, so a keyword's value may stand on the line after it.
    Expect expect = Expect::Keyword;
    bool inMacro = false;
    for (const QByteArray &line : text.split('\n')) {
        qsizetype p = 0;
        while (p < line.size() && isBlank(line.at(p)))
            ++p;
        if (inMacro) {
            // A macro ends at the first empty line.
            if (p == line.size())
                inMacro = false;
            continue;
        }
        while (p < line.size()) {
            while (p < line.size() && isBlank(line.at(p)))
                ++p;
            // A '#' counts only where a token would begin: pa#ss stays one token.
            if (p == line.size() || line.at(p) == '#')
                break;
            QByteArray token;
            const bool quoted = line.at(p) == '"';
            if (quoted)
                ++p;
            while (p < line.size() && (quoted ? line.at(p) != '"' : !isBlank(line.at(p)))) {
                if (line.at(p) == '\\' && p + 1 < line.size())
                    ++p;
                token += line.at(p++);
            }
            if (quoted && p < line.size())
                ++p;

            const QString value = QString::fromUtf8(token);
            // Values are taken before keywords are looked for, so a password spelled machine is
            // stored and begins no entry.
            switch (expect) {
            case Expect::Machine:
                file.m_entries.append({value, {}, {}, false});
                expect = Expect::Keyword;
                continue;
            case Expect::Login:
                if (!file.m_entries.isEmpty())
                    file.m_entries.last().login = value;
                expect = Expect::Keyword;
                continue;
            case Expect::Password:
                if (!file.m_entries.isEmpty()) {
                    file.m_entries.last().password = value;
                    // Tells an empty password, written "", from an entry that names none; find()
                    // answers only for the former.
                    file.m_entries.last().hasPassword = true;
                }
                expect = Expect::Keyword;
                continue;
            case Expect::Account:
                expect = Expect::Keyword;
                continue;
            case Expect::Keyword:
                break;
            }
            if (token == "machine")
                expect = Expect::Machine;
            else if (token == "default")
                file.m_entries.append(Entry{});
            else if (token == "login")
                expect = Expect::Login;
            else if (token == "password")
                expect = Expect::Password;
            else if (token == "account")
                expect = Expect::Account;
            else if (token == "macdef") {
                // The rest of this line belongs to the macro, so it is dropped with the lines that
                // follow.
                inMacro = true;
                break;
            }
        }
    }
    return file;
}

NetrcFile NetrcFile::ReadFromHome()
{
    QFile file(QDir::homePath() + QLatin1String("/.netrc"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A netrc is a few lines; one that is not is not read further than this.
    return Parse(file.read(1024 * 1024));
}

std::optional<Credentials> NetrcFile::find(const QString &host, const QString &user) const
{
    const auto answer = [&](const Entry &e) -> std::optional<Credentials> {
        if (!e.hasPassword || (!user.isEmpty() && e.login != user))
            return std::nullopt;
        return Credentials{e.login, e.password};
    };
    for (const Entry &e : m_entries) {
        // A host match ends the search even when answer() gives nothing: the default entry does
        // not stand in for a login that differs.
        if (!e.host.isEmpty() && e.host.compare(host, Qt::CaseInsensitive) == 0)
            return answer(e);
    }
    for (const Entry &e : m_entries) {
        if (e.host.isEmpty())
            return answer(e);
    }
    return std::nullopt;
}
