#include "platform/ChainVerification.h"

#include <memory>

#include <QDateTime>

#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

namespace {

// The error as Qt's own handshake names OpenSSL's, so that it is told in the same words.
QSslError::SslError qtError(int code)
{
    // Codes without a Qt counterpart here, such as that for a key too small for the security
    // level, become UnspecifiedError.
    switch (code) {
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT: return QSslError::UnableToGetIssuerCertificate;
    case X509_V_ERR_UNABLE_TO_DECRYPT_CERT_SIGNATURE: return QSslError::UnableToDecryptCertificateSignature;
    case X509_V_ERR_UNABLE_TO_DECODE_ISSUER_PUBLIC_KEY: return QSslError::UnableToDecodeIssuerPublicKey;
    case X509_V_ERR_CERT_SIGNATURE_FAILURE: return QSslError::CertificateSignatureFailed;
    case X509_V_ERR_CERT_NOT_YET_VALID: return QSslError::CertificateNotYetValid;
    case X509_V_ERR_CERT_HAS_EXPIRED: return QSslError::CertificateExpired;
    case X509_V_ERR_ERROR_IN_CERT_NOT_BEFORE_FIELD: return QSslError::InvalidNotBeforeField;
    case X509_V_ERR_ERROR_IN_CERT_NOT_AFTER_FIELD: return QSslError::InvalidNotAfterField;
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT: return QSslError::SelfSignedCertificate;
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN: return QSslError::SelfSignedCertificateInChain;
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY: return QSslError::UnableToGetLocalIssuerCertificate;
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE: return QSslError::UnableToVerifyFirstCertificate;
    case X509_V_ERR_CERT_REVOKED: return QSslError::CertificateRevoked;
    case X509_V_ERR_INVALID_CA: return QSslError::InvalidCaCertificate;
    case X509_V_ERR_PATH_LENGTH_EXCEEDED: return QSslError::PathLengthExceeded;
    case X509_V_ERR_INVALID_PURPOSE: return QSslError::InvalidPurpose;
    case X509_V_ERR_CERT_UNTRUSTED: return QSslError::CertificateUntrusted;
    case X509_V_ERR_CERT_REJECTED: return QSslError::CertificateRejected;
    default: return QSslError::UnspecifiedError;
    }
}

// The level a TLS client of this machine verifies chains at (key sizes, digests), from its
// OpenSSL settings.
int securityLevel()
{
    // Worked out once, on first use, from a throwaway client context; if none can be created the
    // level is 1. At level 2, for example, RSA keys shorter than 2048 bits are refused.
    static const int level = [] {
        std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
        return context ? SSL_CTX_get_security_level(context.get()) : 1;
    }();
    return level;
}

// Every error is noted and the verification goes on, as the handshake's does, so that none
// hides another.
int noteError(int ok, X509_STORE_CTX *context)
{
    if (!ok) {
        auto *errors = static_cast<QList<ChainError> *>(X509_STORE_CTX_get_app_data(context));
        QSslCertificate certificate;
        if (X509 *current = X509_STORE_CTX_get_current_cert(context)) {
            unsigned char *der = nullptr;
            const int size = i2d_X509(current, &der);
            if (size > 0)
                certificate = QSslCertificate(QByteArray(reinterpret_cast<const char *>(der), size), QSsl::Der);
            OPENSSL_free(der);
        }
        const int code = X509_STORE_CTX_get_error(context);
        const QSslError::SslError named = qtError(code);
        *errors << ChainError{QSslError(named, certificate), named == QSslError::UnspecifiedError ? code : 0};
    }
    return 1;
}

}

QList<ChainError> verifyServerChain(const QList<QSslCertificate> &chain, const QList<QSslCertificate> &anchors)
{
    if (chain.isEmpty())
        return {{QSslError(QSslError::NoPeerCertificate)}};
    std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> store(X509_STORE_new(), X509_STORE_free);
    std::unique_ptr<STACK_OF(X509), void (*)(STACK_OF(X509) *)>
        sent(sk_X509_new_null(), [](STACK_OF(X509) *stack) { sk_X509_free(stack); });
    std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> context(X509_STORE_CTX_new(),
                                                                            X509_STORE_CTX_free);
    if (!store || !sent || !context)
        return {{QSslError(QSslError::UnspecifiedError)}};
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const QSslCertificate &anchor : anchors) {
        if (anchor.expiryDate() >= now)
            X509_STORE_add_cert(store.get(), static_cast<X509 *>(anchor.handle()));
    }
    for (const QSslCertificate &certificate : chain)
        sk_X509_push(sent.get(), static_cast<X509 *>(certificate.handle()));
    QList<ChainError> errors;
    if (!X509_STORE_CTX_init(context.get(), store.get(), static_cast<X509 *>(chain.first().handle()), sent.get())
        || !X509_STORE_CTX_set_default(context.get(), "ssl_server"))
        return {{QSslError(QSslError::UnspecifiedError)}};
    X509_VERIFY_PARAM_set_auth_level(X509_STORE_CTX_get0_param(context.get()), securityLevel());
    X509_STORE_CTX_set_app_data(context.get(), &errors);
    X509_STORE_CTX_set_verify_cb(context.get(), noteError);
    if (X509_verify_cert(context.get()) <= 0 && errors.isEmpty()) {
        const int code = X509_STORE_CTX_get_error(context.get());
        const QSslError::SslError named = qtError(code);
        errors << ChainError{QSslError(named, chain.first()), named == QSslError::UnspecifiedError ? code : 0};
    }
    return errors;
}
