#pragma once

#include <functional>
#include <optional>

#include <QByteArray>
#include <QString>

#include "transfer/AuthAnswer.h"
#include "transfer/Origin.h"

// Where passwords the user chose to remember are kept: the desktop's password store, or a
// test's. Nothing else keeps a password beyond the download that used it.
class PasswordStore
{
public:
    virtual ~PasswordStore() = default;
    using Found = std::function<void(const std::optional<Credentials> &credentials)>;
    // Whether anything can be remembered at all; a desktop without a store remembers nothing.
    virtual bool available() const = 0;
    // What is kept under the key; found is called once, now or later, also when nothing is.
    virtual void find(const QString &key, Found found) = 0;
    virtual void store(const QString &key, const Credentials &credentials) = 0;

    // A password is kept for one scheme, host, port and realm.
    static QString KeyFor(const Origin &origin, const QByteArray &realm)
    {
        return origin.key() + QLatin1Char(' ') + QString::fromUtf8(realm);
    }
};
