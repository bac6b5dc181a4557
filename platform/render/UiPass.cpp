/*
 * Collects coloured, textured quads on the CPU and draws them in as few calls as their order
 * allows. drawLayer turns rectangles, laid-out glyphs and overlays into quads; quad appends four
 * vertices and extends or opens a run of one texture; flush uploads the vertices, draws the runs
 * in order and empties both lists. init must succeed before drawing, since it creates the program,
 * vertex array and buffers. Neither blending nor depth testing is set here, so the state left by
 * the caller applies.
 */
#include "platform/render/UiPass.h"

#include <epoxy/gl.h>

#include <cstddef>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/render/Renderer.h"

namespace tc {
namespace {

// Overwriting z with uDepth times w makes the depth after the perspective divide equal uDepth,
// whatever the projection does to z.
const char* kVertex = R"(#version 330 core
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uProjection;
uniform float uDepth;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = uProjection * vec4(aPosition, 0.0, 1.0);
  gl_Position.z = uDepth * gl_Position.w;
}
)";

const char* kFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 oColor;
void main() { oColor = vColor * texture(uTexture, vUv); }
)";

const void* offsetPtr(size_t bytes) {
  return reinterpret_cast<const void*>(bytes);
}

}  // namespace

UiPass::~UiPass() {
  if (vao_) glDeleteVertexArrays(1, &vao_);
  if (vbo_) glDeleteBuffers(1, &vbo_);
  if (ebo_) glDeleteBuffers(1, &ebo_);
}

bool UiPass::init(std::string* error) {
  if (!program_.build(kVertex, kFragment, error)) return false;
  uProjection_ = program_.uniform("uProjection");
  uDepth_ = program_.uniform("uDepth");
  uTexture_ = program_.uniform("uTexture");
  glGenVertexArrays(1, &vao_);
  glBindVertexArray(vao_);
  glGenBuffers(1, &vbo_);
  glGenBuffers(1, &ebo_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  // The vertex array records this binding, so it must be made while vao_ is bound; flush relies on
  // that when it refills or draws from the index buffer without binding it.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
  const auto stride = static_cast<GLsizei>(sizeof(Vertex));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, offsetPtr(offsetof(Vertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, offsetPtr(offsetof(Vertex, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, offsetPtr(offsetof(Vertex, color)));
  glBindVertexArray(0);
  vertices_.reserve(4096);
  runs_.reserve(64);
  glyphs_.reserve(1024);
  return true;
}

void UiPass::quad(const glm::vec2& p0, const glm::vec2& p1, const glm::vec2& uv0, const glm::vec2& uv1,
                  const glm::vec4& top, const glm::vec4& bottom, unsigned texture) {
  const auto index = static_cast<uint32_t>(vertices_.size() / 4);
  // Joins only neighbouring quads, because later ones must cover earlier ones. Textures A, A, B, A
  // give three runs: A from quad 0 with 2 quads, B from 2 with 1, A from 3 with 1.
  if (runs_.empty() || runs_.back().texture != texture) runs_.push_back({texture, index, 0});
  ++runs_.back().quads;
  // Corners go around the rectangle from p0; the index pattern in flush depends on this order to
  // form two triangles.
  vertices_.push_back({p0, uv0, top});
  vertices_.push_back({{p1.x, p0.y}, {uv1.x, uv0.y}, top});
  vertices_.push_back({p1, uv1, bottom});
  vertices_.push_back({{p0.x, p1.y}, {uv0.x, uv1.y}, bottom});
}

void UiPass::flush(const glm::mat4& projection, float depth, RenderStats& stats) {
  if (vertices_.empty()) return;
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  // Grows at least twofold, so slowly rising counts do not resize each time: with capacity 4096,
  // 5000 vertices give 8192.
  if (vertices_.size() > vertexCapacity_) vertexCapacity_ = std::max(vertices_.size(), vertexCapacity_ * 2);
  // Respecifying the store without data lets the driver hand out fresh memory instead of waiting
  // for draws that still read the old contents.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexCapacity_ * sizeof(Vertex)), nullptr,
               GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)),
                  vertices_.data());
  const size_t quads = vertices_.size() / 4;
  // Indices depend only on a quad's position, so they are rebuilt just when the capacity grows.
  // Quad 1 gets 4, 5, 6 and 4, 6, 7.
  if (quads > quadCapacity_) {
    quadCapacity_ = std::max(quads, quadCapacity_ * 2);
    std::vector<uint32_t> indices(quadCapacity_ * 6);
    for (size_t q = 0; q < quadCapacity_; ++q) {
      const auto v = static_cast<uint32_t>(q * 4);
      const uint32_t pattern[6] = {v, v + 1, v + 2, v, v + 2, v + 3};
      std::copy(pattern, pattern + 6, indices.begin() + static_cast<std::ptrdiff_t>(q * 6));
    }
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)),
                 indices.data(), GL_STATIC_DRAW);
  }
  glUseProgram(program_.id());
  glUniformMatrix4fv(uProjection_, 1, GL_FALSE, glm::value_ptr(projection));
  glUniform1f(uDepth_, depth);
  glUniform1i(uTexture_, 0);
  glActiveTexture(GL_TEXTURE0);
  for (const Run& r : runs_) {
    glBindTexture(GL_TEXTURE_2D, r.texture);
    // The last argument is a byte offset into the index buffer: a run starting at quad 2 begins at
    // 2 * 6 * 4 = 48.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(r.quads * 6), GL_UNSIGNED_INT,
                   offsetPtr(r.firstQuad * 6 * sizeof(uint32_t)));
    ++stats.drawCalls;
  }
  stats.uiQuads += static_cast<int>(quads);
  // Clearing keeps the vectors' memory for the next layer; leaving quads in would draw them again.
  vertices_.clear();
  runs_.clear();
  glBindVertexArray(0);
}

void UiPass::drawLayer(const RenderList& list, const UiFonts& fonts, const TextureStore& textures,
                       RenderStats& stats) {
  const float w = Renderer::kReferenceWidth, h = Renderer::kReferenceHeight;
  for (const RenderList::UiItem& item : list.ui()) {
    if (item.kind == RenderList::UiKind::Rect) {
      const glm::vec2 p0(item.rect.x, item.rect.y);
      const glm::vec2 p1 = p0 + glm::vec2(item.rect.z, item.rect.w);
      quad(p0, p1, {item.uv.x, item.uv.y}, {item.uv.z, item.uv.w}, item.color, item.color,
           textures.glName(item.texture));
      continue;
    }
    const int style = item.style == FontStyle::Bold ? 1 : 0;
    const Font* font = fonts.font[style];
    // Text in a font that did not load is skipped, while the remaining items still draw.
    if (!font) continue;
    glyphs_.clear();
    font->layout(list.text(item), item.rect.x, item.rect.y, item.rect.z, item.align, glyphs_);
    const unsigned atlas = textures.glName(fonts.atlas[style]);
    for (const GlyphQuad& g : glyphs_) quad(g.p0, g.p1, g.uv0, g.uv1, item.color, item.color, atlas);
  }
  for (const glm::vec4& color : list.overlays())
    quad({0, 0}, {w, h}, {0, 0}, {1, 1}, color, color, textures.glName({}));
  // Passing h as bottom and 0 as top puts the origin at the top left with y downwards, in
  // reference units that stretch over the viewport.
  flush(glm::ortho(0.0f, w, h, 0.0f, -1.0f, 1.0f), 0.0f, stats);
}

}  // namespace tc
