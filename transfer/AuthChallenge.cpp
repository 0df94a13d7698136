/*
 * Splits authentication fields into the challenges they list and picks the one to answer.
 * Strongest() runs a Reader over each field value, which yields Written entries with a scheme and
 * raw parameters, and turns an entry into a Challenge if its scheme, algorithm and qop can be
 * handled. A comma separates parameters as well as challenges, so Reader looks ahead past it to
 * tell which follows. What cannot be used is noted in `unsupported` or `malformed`, also when
 * another challenge is chosen.
 */
#include "transfer/AuthChallenge.h"

#include <QMap>

namespace AuthChallenge {

namespace {

// One challenge as written: its scheme and its parameters, names in lower case.
struct Written
{
    QByteArray scheme;
    QMap<QByteArray, QByteArray> params;
    // Set when the scheme was followed by one bare token68 value; `params` is then empty and the
    // value itself is not kept.
    bool token68 = false;
};

// The token characters of RFC 9110. Comma, '=', the double quote and blanks are not among them, so
// token() stops there.
bool isTokenChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

// '=' is left out because readParams() counts it separately, as padding at the end only.
bool isToken68Char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
           || QByteArrayView("-._~+/").contains(c);
}

// Reads one field value from left to right. m_pos only moves forward and is never reset, so a
// Reader serves for one readAll().
class Reader
{
public:
    explicit Reader(const QByteArray &text) : m_text(text) {}

    // False when the syntax breaks anywhere in the field.
    bool readAll(QList<Written> *out)
    {
        skipListSeparators();
        while (!atEnd()) {
            Written w;
            w.scheme = token();
            if (w.scheme.isEmpty())
                return false;
            const bool spaced = skipSpaces();
            // A scheme with no parameters, as Negotiate in `Negotiate, Basic realm="a"`, is
            // complete here.
            if (atEnd() || peek() == ',') {
                out->append(w);
                skipListSeparators();
                continue;
            }
            // A blank must part the scheme from what follows. readParams() stops at the next
            // challenge or the end, where the loop carries on.
            if (!spaced || !readParams(&w))
                return false;
            out->append(w);
        }
        return true;
    }

private:
    bool atEnd() const { return m_pos >= m_text.size(); }
    char peek() const { return m_text.at(m_pos); }
    bool skipSpaces()
    {
        const qsizetype from = m_pos;
        while (!atEnd() && (peek() == ' ' || peek() == '\t'))
            ++m_pos;
        return m_pos > from;
    }
    void skipListSeparators()
    {
        while (!atEnd() && (peek() == ' ' || peek() == '\t' || peek() == ','))
            ++m_pos;
    }
    QByteArray token()
    {
        const qsizetype from = m_pos;
        while (!atEnd() && isTokenChar(peek()))
            ++m_pos;
        return m_text.mid(from, m_pos - from);
    }
    // Expects m_pos on the opening quote. A backslash is dropped and the character after it taken
    // as it is, so an escaped quote does not end the value. Text that ends before the closing
    // quote fails.
    bool quoted(QByteArray *value)
    {
        ++m_pos;  // the opening quote
        while (!atEnd()) {
            const char c = m_text.at(m_pos++);
            if (c == '"')
                return true;
            if (c == '\\') {
                if (atEnd())
                    return false;
                *value += m_text.at(m_pos++);
            } else {
                *value += c;
            }
        }
        return false;
    }
    // After a list separator: a parameter ("name=") goes on this challenge, a token without '='
    // begins the next one.
    bool paramFollows()
    {
        // Looks ahead with its own position and leaves m_pos alone. In `Digest realm="a",
        // nonce="b", Basic realm="c"` the word nonce is followed by '=' and stays with Digest,
        // while Basic is followed by a blank and another word and so begins a new challenge.
        qsizetype p = m_pos;
        while (p < m_text.size() && isTokenChar(m_text.at(p)))
            ++p;
        if (p == m_pos)
            return false;
        while (p < m_text.size() && (m_text.at(p) == ' ' || m_text.at(p) == '\t'))
            ++p;
        return p < m_text.size() && m_text.at(p) == '=';
    }
    bool readParams(Written *w)
    {
        // token68: a run of its characters, '=' padding, then the end or a comma.
        {
            // Tried first, and m_pos moves only if it fits. `YWJj==` runs to the end and is
            // token68; `realm="a"` has a quote after its '=', so it falls through to the
            // parameters below.
            qsizetype p = m_pos;
            while (p < m_text.size() && isToken68Char(m_text.at(p)))
                ++p;
            qsizetype q = p;
            while (q < m_text.size() && m_text.at(q) == '=')
                ++q;
            qsizetype r = q;
            while (r < m_text.size() && (m_text.at(r) == ' ' || m_text.at(r) == '\t'))
                ++r;
            const bool ends = r >= m_text.size() || m_text.at(r) == ',';
            if (p > m_pos && ends) {
                w->token68 = true;
                m_pos = r;
                skipListSeparators();
                return true;
            }
        }
        for (;;) {
            const QByteArray name = token().toLower();
            if (name.isEmpty())
                return false;
            skipSpaces();
            if (atEnd() || peek() != '=')
                return false;
            ++m_pos;
            skipSpaces();
            if (atEnd())
                return false;
            QByteArray value;
            if (peek() == '"') {
                if (!quoted(&value))
                    return false;
            } else {
                value = token();
                if (value.isEmpty())
                    return false;
            }
            // Names are in lower case by now, so `realm` and `Realm` are the same one. A repeat
            // fails the whole field rather than choosing between two values.
            if (w->params.contains(name))
                return false;
            w->params.insert(name, value);
            skipSpaces();
            if (atEnd())
                return true;
            if (peek() != ',')
                return false;
            skipListSeparators();
            // A trailing comma is allowed. Where something else follows, m_pos now stands at its
            // start for readAll() to read as the next scheme.
            if (atEnd() || !paramFollows())
                return true;
        }
    }

    // A reference, not a copy: the text must outlive the Reader.
    const QByteArray &m_text;
    qsizetype m_pos = 0;
};

// Basic ranks 1, Digest with MD5 2 and with SHA-256 3; a -sess form ranks with its plain one.
int strength(const Challenge &c)
{
    if (c.scheme == Scheme::Basic)
        return 1;
    return c.algorithm == DigestAlgorithm::Sha256 || c.algorithm == DigestAlgorithm::Sha256Sess ? 3 : 2;
}

}

Choice Strongest(const QList<QByteArray> &fieldValues)
{
    Choice choice;
    for (const QByteArray &value : fieldValues) {
        QList<Written> written;
        // Challenges already read from a field that breaks later are dropped with it; the other
        // fields are still read.
        if (!Reader(value).readAll(&written)) {
            choice.malformed = true;
            continue;
        }
        for (const Written &w : written) {
            const QByteArray scheme = w.scheme.toLower();
            Challenge c;
            if (scheme == "basic") {
                c.scheme = Scheme::Basic;
                c.realm = w.params.value("realm");
            } else if (scheme == "digest") {
                c.scheme = Scheme::Digest;
                if (w.token68 || !w.params.contains("realm") || !w.params.contains("nonce")) {
                    choice.malformed = true;
                    continue;
                }
                c.realm = w.params.value("realm");
                c.nonce = w.params.value("nonce");
                c.hasOpaque = w.params.contains("opaque");
                c.opaque = w.params.value("opaque");
                c.stale = w.params.value("stale").toLower() == "true";
                // A missing algorithm means MD5. Upper case lets the comparisons below ignore how
                // the server wrote it.
                const QByteArray algorithm = w.params.value("algorithm", "MD5").toUpper();
                if (algorithm == "MD5")
                    c.algorithm = DigestAlgorithm::Md5;
                else if (algorithm == "MD5-SESS")
                    c.algorithm = DigestAlgorithm::Md5Sess;
                else if (algorithm == "SHA-256")
                    c.algorithm = DigestAlgorithm::Sha256;
                else if (algorithm == "SHA-256-SESS")
                    c.algorithm = DigestAlgorithm::Sha256Sess;
                else {
                    if (choice.unsupported.isEmpty())
                        choice.unsupported = "Digest " + w.params.value("algorithm");
                    continue;
                }
                if (w.params.contains("qop")) {
                    // The value is a list: `auth-int, auth` splits into two options, and the
                    // second matches once trimmed.
                    bool auth = false;
                    for (const QByteArray &option : w.params.value("qop").split(','))
                        auth = auth || option.trimmed().toLower() == "auth";
                    // auth-int alone would hash a body; a download sends none, but no server
                    // offers it alone in practice, and guessing is worse than saying so.
                    if (!auth) {
                        if (choice.unsupported.isEmpty())
                            choice.unsupported = "Digest qop=" + w.params.value("qop");
                        continue;
                    }
                    c.qopAuth = true;
                }
            } else {
                if (choice.unsupported.isEmpty())
                    choice.unsupported = w.scheme;
                continue;
            }
            // Only a greater strength replaces the choice, so the first of two equals stays: after
            // a Digest with MD5 (2), a Basic (1) or another MD5 changes nothing, while SHA-256 (3)
            // takes over.
            if (!choice.challenge || strength(c) > strength(*choice.challenge))
                choice.challenge = c;
        }
    }
    return choice;
}

}
