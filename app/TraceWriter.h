#pragma once
#include <cstdio>
#include <string>

namespace tc {

/// Writes the trace as JSON Lines to a file or to stdout ("-"); installs itself as the trace writer.
class TraceWriter {
 public:
  /// False with `error` set when the file cannot be opened.
  bool open(const std::string& target, std::string& error);
  ~TraceWriter();
  /// Flushes and closes; false with `error` naming the file and the reason when any line could
  /// not be written (a full disk), so the run does not end as if its trace were whole.
  bool close(std::string* error = nullptr);

 private:
  FILE* out_ = nullptr;
  bool owned_ = false;
  bool failed_ = false;
  int errno_ = 0;
  std::string target_;
};

}  // namespace tc
