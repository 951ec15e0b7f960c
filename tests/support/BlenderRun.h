#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <vector>

namespace pomtest {

// Runs Debian's /usr/bin/blender headless, without its user settings, on the Python `script` (a
// file path, or the code itself when `isCode`), and puts what it printed (output and errors
// merged) into `output`. Fails, saying why, when Blender is not installed (naming the package),
// does not finish within `timeoutMs`, or ends with an error.
testing::AssertionResult RunBlender(const QString& script, QString& output, int timeoutMs = 180000,
                                    bool isCode = false);

// Runs the script file `script` as RunBlender does, with `arguments` after "--" on Blender's command
// line (the script reads them from sys.argv), and with this folder on Python's module path: the
// scripts that make test data share blender_scene.py from here.
testing::AssertionResult RunBlenderScript(const QString& script, const QStringList& arguments,
                                          QString& output, int timeoutMs = 300000);

// Runs Blender on `script` as RunBlender does and reads the numbers it printed: one row for each
// printed line that starts with `tag` and a space, in order, holding the words after the tag read
// as numbers in C's notation (decimal, with an exponent, or hexadecimal as Python's float.hex()
// writes them). Fails, with what Blender printed, when Blender fails, when no line has the tag, or
// when such a line holds a word that is no number.
testing::AssertionResult RunBlenderNumbers(const QString& script, const QString& tag,
                                           std::vector<std::vector<double>>& rows, int timeoutMs = 180000,
                                           bool isCode = false);

}  // namespace pomtest
