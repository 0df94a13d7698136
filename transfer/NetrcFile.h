#pragma once

#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>

#include "transfer/AuthAnswer.h"

// ~/.netrc, read as wget reads it: whitespace-separated tokens, "machine NAME" or "default"
// beginning an entry, "login" and "password" filling it, "account" read past, "macdef" skipped
// to its blank line, '#' ending a line, a token in double quotes holding blanks and '\' taking
// the next character as it is.
class NetrcFile
{
public:
    static NetrcFile Parse(const QByteArray &text);
    // $HOME/.netrc; nothing when it is missing or unreadable.
    static NetrcFile ReadFromHome();

    // The first machine entry for the host (any case), else the default entry. When a user is
    // given (the URL named one), the entry's login must be that user.
    std::optional<Credentials> find(const QString &host, const QString &user = {}) const;

private:
    struct Entry
    {
        QString host;  // empty: the default entry
        QString login;
        QString password;
        bool hasPassword = false;
    };
    QList<Entry> m_entries;
};
