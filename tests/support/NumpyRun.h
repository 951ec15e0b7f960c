#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <string>

namespace pomtest {

// Runs the numpy reference `script` with Debian's /usr/bin/python3, `arguments` after it, and puts
// what it printed into `output`. Fails, naming the Debian package, when python3 is missing or the script ends with an
// error (numpy missing among them), with the script's error output.
testing::AssertionResult RunNumpyScript(const QString& script, std::string& output,
                                        const QStringList& arguments = {});

}  // namespace pomtest
