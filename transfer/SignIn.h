#pragma once

#include <QByteArray>

#include "transfer/AuthAnswer.h"
#include "transfer/AuthChallenge.h"
#include "transfer/Origin.h"

// A sign-in the server accepted, or is about to be asked to: the challenge it answers and the
// credentials it answers with, and for Digest the count of the nonce's uses. Each request to
// its origin carries the next answer; nothing of it goes anywhere else.
class SignIn
{
public:
    SignIn() = default;
    SignIn(const Origin &origin, const AuthChallenge::Challenge &challenge, const Credentials &credentials);

    bool isValid() const { return m_origin.isValid(); }
    const Origin &origin() const { return m_origin; }
    const AuthChallenge::Challenge &challenge() const { return m_challenge; }
    const Credentials &credentials() const { return m_credentials; }
    // The field's value for the next request `method uri` to the origin; empty when the
    // credentials cannot be sent in it.
    QByteArray nextAnswer(QByteArrayView method, QByteArrayView uri);
    // stale=true: the same credentials with the server's new nonce, counted from one again.
    void renew(const AuthChallenge::Challenge &challenge);

private:
    Origin m_origin;
    AuthChallenge::Challenge m_challenge;
    Credentials m_credentials;
    quint32 m_nonceCount = 0;
    QByteArray m_clientNonce;
};
