#pragma once
#include <memory>
#include <string>

#include "platform/core/FieldCodec.h"
#include "platform/render/Image.h"

namespace tc {

/// One promoted app of the cross-promotion list. The addresses come from the scene (or the
/// service settings); Link, shouldShow and CpTexture fill in as downloads finish and are shared
/// by the manager's downloads and every box showing this entry (the last finished write wins).
/// A shipped creative (a picture in content/, its text and link) fills CpTexture and Link before
/// any box starts; addresses, when set, are still fetched and replace it as they answer.
struct Links {
  std::string name;                        ///< label only
  std::string TextUrl;                     ///< text resource whose body is the link to open
  std::string statusUrl;                   ///< text resource whose body is the show status
  std::string ImageUrl;                    ///< the promotion image
  std::string imageFile;                   ///< the shipped picture, relative to the content folder
  std::string caption;                     ///< the creative's words, drawn over the picture
  std::string Link;                        ///< the shipped link, or fetched from TextUrl
  std::string shouldShow;                  ///< fetched from statusUrl; not interpreted
  std::shared_ptr<const Image> CpTexture;  ///< fetched from ImageUrl; empty until then
};

/// Scene data: {"name": "...", "TextUrl": "...", "statusUrl": "...", "ImageUrl": "...",
/// "imageFile": "...", "caption": "...", "Link": "..."}; every key optional, nothing else allowed.
template <>
struct FieldCodec<Links> {
  static void decode(const nlohmann::json& j, Links& v, LoadContext& c) {
    c.expect(j.is_object(), "an object with name, TextUrl, statusUrl and ImageUrl");
    const std::string base = c.path;
    for (auto& [key, value] : j.items()) {
      c.path = base + "/" + key;
      std::string* target = key == "name"        ? &v.name
                            : key == "TextUrl"   ? &v.TextUrl
                            : key == "statusUrl" ? &v.statusUrl
                            : key == "ImageUrl"  ? &v.ImageUrl
                            : key == "imageFile" ? &v.imageFile
                            : key == "caption"   ? &v.caption
                            : key == "Link"      ? &v.Link
                                                 : nullptr;
      if (!target) c.fail("unknown key '" + key + "'");
      FieldCodec<std::string>::decode(value, *target, c);
    }
    c.path = base;
  }
};

}  // namespace tc
