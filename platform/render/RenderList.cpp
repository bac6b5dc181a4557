/*
 * Records a frame as plain arrays for a renderer to read later. Each scene owns a contiguous run
 * of the draw array, which holds because draws are appended to the latest open scene. Texture
 * names become small indices and text goes into one shared string.
 */
#include "platform/render/RenderList.h"

namespace tc {

RenderList::RenderList() {
  // Entry 0 stands for no texture, and gives lastName_ a valid entry to start from.
  names_.emplace_back();
}

void RenderList::clear() {
  scenes_.clear();
  draws_.clear();
  ui_.clear();
  overlays_.clear();
  text_.clear();
  sceneOpen_ = false;
}

void RenderList::beginScene(const FrameParams& params) {
  Scene s;
  s.params = params;
  s.firstDraw = static_cast<uint32_t>(draws_.size());
  scenes_.push_back(s);
  sceneOpen_ = true;
}

uint16_t RenderList::intern(const std::string& name) {
  if (name.empty()) return 0;
  // Runs of draws with the same texture skip the hash lookup.
  if (names_[lastName_] == name) return lastName_;
  auto it = nameIndex_.find(name);
  if (it != nameIndex_.end()) return lastName_ = it->second;
  // A game uses tens of textures; past 65535 distinct names new ones draw untextured.
  if (names_.size() > 0xFFFF) return 0;
  const auto index = static_cast<uint16_t>(names_.size());
  names_.push_back(name);
  nameIndex_.emplace(name, index);
  return lastName_ = index;
}

void RenderList::draw(MeshId mesh, const Material& material, const glm::mat4& model) {
  if (!sceneOpen_ || !mesh) return;
  uint8_t flags = 0;
  if (material.unlit) flags |= kUnlit;
  if (material.transparent) flags |= kTransparent;
  draws_.push_back(
      {model, material.color, material.mainTextureOffset, mesh, intern(material.texture), flags});
  ++scenes_.back().drawCount;
}

void RenderList::drawRect(float x, float y, float width, float height, const glm::vec4& color,
                          TextureId texture, const glm::vec4& uv) {
  ui_.push_back(
      {UiKind::Rect, TextAlign::Left, FontStyle::Regular, texture, {x, y, width, height}, color, uv, 0, 0});
}

void RenderList::drawText(std::string_view text, float x, float y, float pixelSize, const glm::vec4& color,
                          TextAlign align, FontStyle style) {
  if (text.empty()) return;
  // An offset stays valid when text_ reallocates, where a pointer would not. Drawing "AB" then
  // "CDE" stores offsets 0 and 2.
  const auto offset = static_cast<uint32_t>(text_.size());
  text_.append(text);
  ui_.push_back({UiKind::Text,
                 align,
                 style,
                 {},
                 {x, y, pixelSize, 0.0f},
                 color,
                 {},
                 offset,
                 static_cast<uint32_t>(text.size())});
}

void RenderList::drawOverlay(const glm::vec4& color) {
  overlays_.push_back(color);
}

}  // namespace tc
