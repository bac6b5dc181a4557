#pragma once
#include <string>

namespace tc {

/// A linked GLSL program. Internal to the renderer; needs a current context.
class GlProgram {
 public:
  GlProgram() = default;
  ~GlProgram();
  GlProgram(const GlProgram&) = delete;
  GlProgram& operator=(const GlProgram&) = delete;

  /// Compiles and links; false with the compiler's log in `error`.
  bool build(const char* vertexSource, const char* fragmentSource, std::string* error);
  unsigned id() const { return program_; }
  int uniform(const char* name) const;

 private:
  unsigned program_ = 0;
};

}  // namespace tc
