#pragma once

#include <QByteArray>

namespace corvanta {

// Bytes from the operating system's cryptographic generator, for salts, nonces and keys.
// Not OpenSSL's generator: that keeps a state per thread which pool threads never give back.
QByteArray secureRandomBytes(qsizetype count);

} // namespace corvanta
