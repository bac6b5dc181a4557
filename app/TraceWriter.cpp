/*
 * Sends trace lines to a file or stdout through a callback that holds the raw stream pointer, so
 * close() detaches the callback before the stream goes.
 */
#include "app/TraceWriter.h"

#include <cerrno>
#include <cstring>

#include "platform/core/Trace.h"

namespace tc {

bool TraceWriter::open(const std::string& target, std::string& error) {
  close();
  if (target == "-") {
    out_ = stdout;
    owned_ = false;
  } else {
    out_ = std::fopen(target.c_str(), "w");
    if (!out_) {
      error = "cannot write trace file '" + target + "': " + std::strerror(errno);
      return false;
    }
    owned_ = true;
  }
  FILE* f = out_;
  Trace::setWriter([f](const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), f);
    std::fputc('\n', f);
  });
  return true;
}

void TraceWriter::close() {
  if (!out_) return;
  Trace::setWriter({});
  std::fflush(out_);
  // Stdout belongs to the process: it is flushed above but left open.
  if (owned_) std::fclose(out_);
  out_ = nullptr;
}

TraceWriter::~TraceWriter() {
  close();
}

}  // namespace tc
