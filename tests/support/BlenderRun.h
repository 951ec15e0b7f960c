#pragma once

#include <gtest/gtest.h>

#include <QString>

namespace pomtest {

// Runs Debian's /usr/bin/blender headless, without its user settings, on the Python `script` (a
// file path, or the code itself when `isCode`), and puts what it printed (output and errors
// merged) into `output`. Fails, saying why, when Blender is not installed (naming the package),
// does not finish within `timeoutMs`, or ends with an error.
testing::AssertionResult RunBlender(const QString& script, QString& output, int timeoutMs = 180000,
                                    bool isCode = false);

}  // namespace pomtest
