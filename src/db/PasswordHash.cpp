/*
 * Hashes and checks login codes in libsodium's Argon2id string format after a one-time library
 * start; a module-wide flag picks the minimum or the interactive cost for new hashes.
 */
#include "db/PasswordHash.h"

#include <sodium.h>

namespace
{
bool g_cheap = false;

bool ensureSodium()
{
    // Initialised once on first use; a failed sodium_init stays cached, so hash then returns empty
    // and stored hashes never match.
    static const bool ready = sodium_init() >= 0;
    return ready;
}
} // namespace

namespace PasswordHash
{
QString hash(const QString& password)
{
    if (password.isEmpty() || !ensureSodium()) {
        return QStringLiteral("");
    }
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    const unsigned long long ops = g_cheap ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE;
    const size_t mem = g_cheap ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE;
    if (crypto_pwhash_str_alg(
            out, utf8.constData(), static_cast<unsigned long long>(utf8.size()), ops, mem, crypto_pwhash_ALG_ARGON2ID13)
        != 0) {
        return QString();
    }
    return QString::fromLatin1(out);
}

bool isHash(const QString& stored)
{
    return stored.startsWith(QLatin1String("$argon2id$"));
}

bool matches(const QString& stored, const QString& input)
{
    if (stored.isEmpty()) {
        return input.isEmpty();
    }
    if (!isHash(stored)) {
        return stored == input;
    }
    if (!ensureSodium()) {
        return false;
    }
    const QByteArray hashText = stored.toLatin1();
    const QByteArray utf8 = input.toUtf8();
    // The verifier reads the cost from the stored string, so cheap and interactive hashes both
    // verify, whatever g_cheap is now.
    return crypto_pwhash_str_verify(
               hashText.constData(), utf8.constData(), static_cast<unsigned long long>(utf8.size()))
           == 0;
}

void setCostForTesting(bool cheap)
{
    g_cheap = cheap;
}
} // namespace PasswordHash
