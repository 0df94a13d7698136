#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include "transfer/AuthChallenge.h"

// A user name and password, held in memory only.
struct Credentials
{
    QString user;
    QString password;
    bool operator==(const Credentials &) const = default;
};

// The value of Authorization or Proxy-Authorization that answers a challenge.
namespace AuthAnswer {

// RFC 7617: "Basic " and base64 of user:password in UTF-8.
QByteArray Basic(const Credentials &credentials);

// RFC 7616's answer for the request `method uri`, the nonce's `nonceCount`th use, with the
// client's nonce `cnonce` (used with qop=auth and the -sess forms). Empty when the user name
// holds a line break or NUL, which the quoted field cannot carry.
QByteArray Digest(const AuthChallenge::Challenge &challenge, const Credentials &credentials,
                  QByteArrayView method, QByteArrayView uri, quint32 nonceCount, QByteArrayView cnonce);

// A client nonce: 16 random bytes in hex.
QByteArray NewClientNonce();

}
