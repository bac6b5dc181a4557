/*
 * Sends trace lines to a file or stdout through a callback that open() installs and close()
 * removes before the stream is closed. The first write, flush or close error is kept with its
 * errno, later lines are then dropped, and close() reports it.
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
  target_ = target;
  failed_ = false;
  FILE* f = out_;
  // The callback captures `this`, so the object must stay at one address until close() detaches
  // it.
  Trace::setWriter([this, f](const std::string& line) {
    if (failed_) return;
    if (std::fwrite(line.data(), 1, line.size(), f) != line.size() || std::fputc('\n', f) == EOF) {
      failed_ = true;
      errno_ = errno;
    }
  });
  return true;
}

bool TraceWriter::close(std::string* error) {
  if (!out_) return true;
  Trace::setWriter({});
  if (std::fflush(out_) != 0 && !failed_) {
    failed_ = true;
    errno_ = errno;
  }
  // stdout is flushed above but not closed.
  if (owned_ && std::fclose(out_) != 0 && !failed_) {
    failed_ = true;
    errno_ = errno;
  }
  out_ = nullptr;
  if (failed_ && error)
    *error = "cannot write trace file '" + target_ + "': " + std::strerror(errno_ ? errno_ : EIO);
  return !failed_;
}

TraceWriter::~TraceWriter() {
  close();
}

}  // namespace tc
