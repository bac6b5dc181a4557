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
  void close();

 private:
  FILE* out_ = nullptr;
  bool owned_ = false;
};

}  // namespace tc
