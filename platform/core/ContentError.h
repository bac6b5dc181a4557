#pragma once
#include <stdexcept>
#include <string>

namespace tc {

/// Bad content or configuration: names the file, the JSON path and what is wrong.
class ContentError : public std::runtime_error {
 public:
  ContentError(std::string file, std::string jsonPath, const std::string& problem)
      : std::runtime_error(file + ": " + (jsonPath.empty() ? "/" : jsonPath) + ": " + problem),
        file_(std::move(file)),
        path_(std::move(jsonPath)),
        problem_(problem) {}
  const std::string& file() const { return file_; }
  const std::string& jsonPath() const { return path_; }
  const std::string& problem() const { return problem_; }

 private:
  std::string file_, path_, problem_;
};

}  // namespace tc
