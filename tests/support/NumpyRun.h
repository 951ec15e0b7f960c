#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <istream>
#include <sstream>
#include <string>
#include <vector>

namespace pomtest {

// Runs the numpy reference `script` with Debian's /usr/bin/python3, `arguments` after it, and puts
// what it printed into `output`. Fails, naming the Debian package, when python3 is missing or the script ends with an
// error (numpy missing among them), with the script's error output.
testing::AssertionResult RunNumpyScript(const QString& script, std::string& output,
                                        const QStringList& arguments = {});

// Splits what a numpy reference printed into records of type Record: a line whose first word is
// `start` opens a new record (`begin(record, rest of the line)`), and every other line goes to
// `read(last record, first word, rest of the line)`. Lines before the first record are passed over.
template <class Record, class Begin, class Read>
std::vector<Record> ReadPeerRecords(const std::string& text, const std::string& start, Begin begin, Read read) {
  std::vector<Record> records;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream in(line);
    std::string kind;
    in >> kind;
    if (kind == start) {
      records.emplace_back();
      begin(records.back(), in);
    } else if (!records.empty()) {
      read(records.back(), kind, in);
    }
  }
  return records;
}

// Appends to `values` every number left on `in`.
template <class T>
void ReadAll(std::istream& in, std::vector<T>& values) {
  for (T v{}; in >> v;) values.push_back(v);
}

// Reads a count, then appends the numbers after it to `values`; empties `values` unless it then
// holds `perCount` numbers for each counted one.
template <class T>
void ReadCounted(std::istream& in, std::vector<T>& values, size_t perCount) {
  size_t count = 0;
  in >> count;
  ReadAll(in, values);
  if (values.size() != perCount * count) values.clear();
}

}  // namespace pomtest
