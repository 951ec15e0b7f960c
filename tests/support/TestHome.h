#pragma once

#include <QString>

namespace pomtest {

// The private home folder of this test process. The test main points HOME and the XDG
// variables at it before Qt starts, so tests never read or write the real user's folders.
QString TestHome();

// Creates a fresh, empty folder below the test home and returns its path (ending in "/").
QString MakeTempFolder(const QString& stem);

}  // namespace pomtest
