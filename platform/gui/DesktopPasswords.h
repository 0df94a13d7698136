#pragma once

#include <QObject>

#include "transfer/PasswordStore.h"

// The desktop's Secret Service (GNOME Keyring, KWallet) through QtKeychain: a sign-in is kept
// under its scheme, host, port and realm, the user name and password together. Where the
// session bus has no such service nothing is remembered, and nothing is written anywhere else.
class DesktopPasswords : public QObject, public PasswordStore
{
    Q_OBJECT
public:
    explicit DesktopPasswords(QObject *parent = nullptr);

    bool available() const override;
    void find(const QString &key, Found found) override;
    void store(const QString &key, const Credentials &credentials) override;

    // The service name the entries are kept under.
    static QString service();
};
