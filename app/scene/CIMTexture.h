// The scene kit's texture list: each distinct name (letter case ignored)
// gets a small index in order of first sight and a slot holding its
// graphic object, loaded once through a list of search-path pairs; names
// beginning with "?" make built-in textures (soft discs and a numbered
// grid). Nothing is written to disk.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/spLibShared.h"
#include "scene/CGraphics.h"
#include "scene/SceneShared.h"
#include "util/CHashList.h"

namespace tw {

class CIMTexture : public EngineObject, public SceneTextureSource {
 public:
  CIMTexture();
  ~CIMTexture() override;
  CIMTexture(const CIMTexture&) = delete;
  CIMTexture& operator=(const CIMTexture&) = delete;

  // Drops every slot, the search paths and the keys; the pair ("", "")
  // stays.
  void Clear();
  // The key's index (-1 for an empty key), growing the slots to index + 20
  // when needed.
  void Add(std::u16string_view key, int32_t& index);
  // 0 made, 1 not made, 2 already present.
  int32_t AddLoad(std::u16string_view key, int32_t& index, bool CreateAlphaChannel);
  // nullptr for an empty slot or an index outside the slots.
  CGraphics* Item(int32_t index) const;
  // Stores into a slot in range; other indices are ignored.
  void Item(int32_t index, std::unique_ptr<CGraphics> g);
  CGraphics* ItemAs(std::u16string_view key);
  void ItemAs(std::u16string_view key, std::unique_ptr<CGraphics> g);
  void SearchPathAdd(std::u16string_view pathLeft, std::u16string_view pathRight);

  int32_t SlotCount() const { return static_cast<int32_t>(slots_.size()); }
  const std::vector<std::pair<std::u16string, std::u16string>>& SearchPaths() const {
    return paths_;
  }

  // The texture source of the device state.
  bool HasTexture(int32_t index) override { return Item(index) != nullptr; }
  bool ExistDDSTexture(int32_t index, bool Create, bool Restore) override;
  DDS TextureDDS(int32_t index) override;

 private:
  int32_t MakeBuiltIn(CGraphics& g, std::u16string_view key);
  static void SoftDisc(CGraphics& g, int32_t size, int32_t ramp);
  static int32_t NumberedGrid(CGraphics& g, int32_t size, int32_t cells);

  std::unique_ptr<CHashList> keys_;
  std::vector<std::unique_ptr<CGraphics>> slots_;
  std::vector<std::pair<std::u16string, std::u16string>> paths_;
};

}  // namespace tw
