/*
 * Produces one authentication value per request: Basic sends the same credentials each time, while
 * Digest counts its answers under one client nonce until renew() replaces the challenge, count and
 * nonce together.
 */
#include "transfer/SignIn.h"

SignIn::SignIn(const Origin &origin, const AuthChallenge::Challenge &challenge, const Credentials &credentials)
    : m_origin(origin), m_challenge(challenge), m_credentials(credentials), m_clientNonce(AuthAnswer::NewClientNonce())
{
}

QByteArray SignIn::nextAnswer(QByteArrayView method, QByteArrayView uri)
{
    if (m_challenge.scheme == AuthChallenge::Scheme::Basic)
        return AuthAnswer::Basic(m_credentials);
    if (m_clientNonce.isEmpty())
        return {};
    // Incremented before use, so the first answer after construction or renew() counts 1.
    return AuthAnswer::Digest(m_challenge, m_credentials, method, uri, ++m_nonceCount, m_clientNonce);
}

void SignIn::renew(const AuthChallenge::Challenge &challenge)
{
    m_challenge = challenge;
    m_nonceCount = 0;
    m_clientNonce = AuthAnswer::NewClientNonce();
}
