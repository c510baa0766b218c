#pragma once

#include <QString>

// Passwords are kept as Argon2id hashes (libsodium's crypto_pwhash_str). An empty stored code still
// means "no password". A stored code that is not a hash (a book carried over from elsewhere) is a
// plain-text password that the next successful login replaces with its hash.
namespace PasswordHash
{
QString hash(const QString& password); // "" for an empty password
bool isHash(const QString& stored);
bool matches(const QString& stored, const QString& input);

// Tests lower the cost; the program uses libsodium's interactive limits.
void setCostForTesting(bool cheap);
} // namespace PasswordHash
