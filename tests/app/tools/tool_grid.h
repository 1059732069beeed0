// Small helpers for the tool tests: images written and read as grids of
// characters, one character per pixel.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "image/CtwBBI.h"

namespace tw::test {

// Fills an image from rows of characters; key maps each character to a
// packed pixel.
inline void FillGrid(CtwBBI& im, const std::vector<std::string>& rows,
                     const std::map<char, int32_t>& key) {
  im.CreateBBI(static_cast<int32_t>(rows.at(0).size()), static_cast<int32_t>(rows.size()), 0);
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t x = 0; x < rows[y].size(); ++x)
      im.dwSetPixel(static_cast<int32_t>(x), static_cast<int32_t>(y), key.at(rows[y][x]));
}

// The image as rows of characters: each pixel's key character, '?' for a
// value the key does not name.
inline std::vector<std::string> ReadGrid(const CtwBBI& im, const std::map<char, int32_t>& key) {
  std::vector<std::string> rows;
  for (int32_t y = 0; y < im.Height(); ++y) {
    std::string row;
    for (int32_t x = 0; x < im.Width(); ++x) {
      char c = '?';
      for (const auto& [k, v] : key)
        if (v == im.dwGetPixel(x, y)) c = k;
      row += c;
    }
    rows.push_back(row);
  }
  return rows;
}

// Rows x .. x + w - 1 of rows y .. y + h - 1 as characters: '#' where the
// pixel equals on, '.' elsewhere.
inline std::vector<std::string> Window(const CtwBBI& im, int32_t x, int32_t y, int32_t w, int32_t h,
                                       int32_t on) {
  std::vector<std::string> rows;
  for (int32_t j = y; j < y + h; ++j) {
    std::string row;
    for (int32_t i = x; i < x + w; ++i) row += im.dwGetPixel(i, j) == on ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

}  // namespace tw::test
