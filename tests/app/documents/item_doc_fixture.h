// A tool window over a document for the history and real-size view tests:
// the window of a key with a client of a given size, the fake main
// window's active document, a coded test image and clicks.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "app/documents/bitem_fixture.h"
#include "documents/AppConfig.h"
#include "documents/BItem.h"
#include "documents/BWork.h"

namespace tw::test {

// Back colour set on the client (the same in either byte order).
constexpr uint32_t kMarker = 0x336633;

class ItemDocFixture : public BItemFixture {
 protected:
  ~ItemDocFixture() override { app.active = nullptr; }

  // Opens a window of key with a client of cw x ch; doc is active.
  void Open(int32_t key, int32_t cw, int32_t ch, float zoom = 100) {
    AppConfig.Items[key].Width = cw;
    AppConfig.Items[key].Height = ch;
    AppConfig.ItemZoom = zoom;
    BItemFixture::Open(key);
    ASSERT_NE(item->Client, nullptr);
    ASSERT_EQ(item->Client->Width(), cw);
    ASSERT_EQ(item->Client->Height(), ch);
    app.active = &doc;
  }
  // The document image; pixel (x, y) is opaque with colour y << 12 | x.
  void Image(int32_t w, int32_t h) {
    doc.b.CreateBBI(w, h, 0);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) doc.b.dwSetPixel(x, y, Code(x, y));
  }
  static int32_t Code(int32_t x, int32_t y) {
    return static_cast<int32_t>(0xFF000000u) | (y << 12) | x;
  }
  // The colour of pixel (x, y) as the client shows it.
  static uint32_t Rgb(int32_t x, int32_t y) { return static_cast<uint32_t>(Code(x, y)) & 0xFFFFFF; }
  uint32_t At(int32_t x, int32_t y) const { return ClientAt(x, y); }
  void Mark() {
    item->Client->SetBackColor(kMarker);
    item->Client->Cls();
  }
  // A press and release at (x, y) on the client.
  void Click(int16_t button, int16_t shift, float x, float y) {
    Down(button, x, y, shift);
    Up(button, x, y, shift);
  }

  BWork doc;
};

}  // namespace tw::test
