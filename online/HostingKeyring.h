#pragma once
// The model-hosting password in the desktop's keyring (the Secret Service through Qt Keychain),
// one entry per service user name. Nothing is ever written to a file: where no keyring service
// answers, nothing is kept and the caller asks the user again. Each call waits for the keyring's
// answer, at most TimeoutMs, on the calling thread (GUI thread only), ignoring user input meanwhile.

#include <QString>

namespace hostingkeyring {

constexpr int TimeoutMs = 5000;

// The keyring entries' service name.
QString ServiceName();

// True when the password of `user` was read into `password` (left untouched otherwise).
bool ReadPassword(const QString& user, QString& password);
// True when the keyring now holds `password` for `user`.
bool WritePassword(const QString& user, const QString& password);
// Removes the entry of `user`; true when the keyring answered (also when there was none).
bool DeletePassword(const QString& user);

}  // namespace hostingkeyring
