/*
 * Keeps rectangles in a vector of slots whose index is their lasting identity: removing one only
 * marks its slot free, so the others never shift. Searches go through Eligible, which skips free
 * slots and, on request, disabled ones. The item accessors check the index through ItemExist and
 * fall back to an empty result or do nothing. Settings text travels one line per slot, with the
 * index in the line, so gaps between slots survive a save and a load.
 */
#include "util/CRects.h"

// CApi.h first: it orders the platform headers it gathers.
#include "util/CApi.h"
#include "util/ApiMath.h"
#include "util/ApiStrings.h"
#include "util/numbers.h"
#include "util/text_codec.h"
#include "util/text_helpers.h"

namespace tw {
namespace {

}  // namespace

// Does no range check; callers pass an index from 0 to count() - 1.
bool CRects::Eligible(int32_t i, bool EnabledCheck) const {
  const Slot& s = slots_[static_cast<size_t>(i)];
  return s.exists && (!EnabledCheck || s.enabled);
}

int32_t CRects::LowestEligible(bool EnabledCheck) const {
  for (int32_t i = 0; i < count(); ++i)
    if (Eligible(i, EnabledCheck)) return i;
  return -1;
}

int32_t CRects::PointIndex(int32_t x, int32_t y, bool EnabledCheck) const {
  for (int32_t i = 0; i < count(); ++i)
    if (Eligible(i, EnabledCheck) && slots_[static_cast<size_t>(i)].rect.PointIn(x, y)) return i;
  return -1;
}

int32_t CRects::LinearIndex(int32_t Index, int32_t Vec, bool EnabledCheck) const {
  const int32_t n = count();
  // An empty list leaves here too, so the remainders below never divide by 0.
  if (Index < 0 || Index >= n) return LowestEligible(EnabledCheck);
  for (int32_t k = 1; k <= n; ++k) {
    // Adding n before the second remainder lifts a negative one: n = 5, Index = 1, k = 3 backwards
    // gives -2, then 3. At k = n the search is back at Index itself.
    const int32_t i = Vec >= 0 ? (Index + k) % n : ((Index - k) % n + n) % n;
    if (Eligible(i, EnabledCheck)) return i;
  }
  return -1;
}

// Measures from top-left corner to top-left corner in two passes: first from slot Index, then,
// when nothing lies that way, from a point moved far back against the direction. Equal distances
// keep the lower index.
int32_t CRects::NextIndex(int32_t Index, int32_t x, int32_t y, bool EnabledCheck) const {
  const int32_t n = count();
  if (Index < 0 || Index >= n) return LowestEligible(EnabledCheck);
  if ((x == 0 && y == 0) || !slots_[static_cast<size_t>(Index)].exists)
    return LinearIndex(Index, 1, EnabledCheck);
  int32_t sx = slots_[static_cast<size_t>(Index)].rect.Left;
  int32_t sy = slots_[static_cast<size_t>(Index)].rect.Top;
  // Also the search limit: a slot at this distance or more is not found.
  float best = 99999.0f;
  int32_t found = -1;
  auto pass = [&](bool first) {
    for (int32_t i = 0; i < n; ++i) {
      if ((first && i == Index) || !Eligible(i, EnabledCheck)) continue;
      const int32_t cx = slots_[static_cast<size_t>(i)].rect.Left;
      const int32_t cy = slots_[static_cast<size_t>(i)].rect.Top;
      // A slot must lie strictly ahead on each axis that has a direction; an axis given as 0 puts
      // no limit on it.
      if ((x < 0 && cx >= sx) || (x > 0 && cx <= sx) || (y < 0 && cy >= sy) || (y > 0 && cy <= sy))
        continue;
      float px = static_cast<float>(cx);
      float py = static_cast<float>(cy);
      // Sideways offsets count 1.3 times, so slots in line are preferred. Moving right, a slot 10
      // right and 10 down measures about 16.4 and loses to one 16 straight ahead. The 64-bit
      // difference keeps far-apart coordinates from overflowing.
      if (first && x == 0) {
        px = static_cast<float>(sx) + 1.3f * static_cast<float>(int64_t{cx} - sx);
      } else if (first && y == 0) {
        py = static_cast<float>(sy) + 1.3f * static_cast<float>(int64_t{cy} - sy);
      }
      const float d =
          ApiMath::Math_Length(static_cast<float>(sx), static_cast<float>(sy), px, py);
      if (d < best) {
        best = d;
        found = i;
      }
    }
  };
  pass(true);
  if (found >= 0) return found;
  // The lambda holds sx and sy by reference, so the second pass measures from the moved point.
  // With x = 1 and Left 300 it starts at -700, and the leftmost slots come out nearest. Index
  // itself now takes part and can be the answer.
  sx = WrapSub(sx, WrapMul(1000, x));
  sy = WrapSub(sy, WrapMul(1000, y));
  pass(false);
  return found;
}

bool CRects::ItemExist(int32_t Index) const {
  return Index >= 0 && Index < count() && slots_[static_cast<size_t>(Index)].exists;
}

CRect* CRects::Item(int32_t Index) {
  return ItemExist(Index) ? &slots_[static_cast<size_t>(Index)].rect : nullptr;
}

std::u16string CRects::ItemCaption(int32_t Index) const {
  return ItemExist(Index) ? slots_[static_cast<size_t>(Index)].caption : std::u16string();
}

void CRects::ItemCaption(int32_t Index, std::u16string_view caption) {
  if (ItemExist(Index)) slots_[static_cast<size_t>(Index)].caption = caption;
}

bool CRects::ItemEnabled(int32_t Index) const {
  return ItemExist(Index) && slots_[static_cast<size_t>(Index)].enabled;
}

void CRects::ItemEnabled(int32_t Index, bool enabled) {
  if (ItemExist(Index)) slots_[static_cast<size_t>(Index)].enabled = enabled;
}

int32_t CRects::Add(int32_t Index, bool Retry) {
  if (Index < 0) return -1;
  while (Index < count() && slots_[static_cast<size_t>(Index)].exists) {
    if (!Retry || Index == INT32_MAX) return -1;
    ++Index;
  }
  if (Index >= kMaxSlots) return -1;
  // Growing past the end leaves the slots in between free: Add(5, false) on an empty list makes
  // six slots, of which only slot 5 exists. The claimed slot starts disabled.
  if (Index >= count()) slots_.resize(static_cast<size_t>(Index) + 1);
  slots_[static_cast<size_t>(Index)].exists = true;
  return Index;
}

int32_t CRects::Remove(int32_t Index) {
  if (!ItemExist(Index)) return -1;
  Slot& s = slots_[static_cast<size_t>(Index)];
  // The slot is wiped as well as freed, because Add sets only the exists flag when it reuses one.
  s.exists = false;
  s.enabled = false;
  s.caption.clear();
  s.rect.Delete();
  return 0;
}

void CRects::Resize(int32_t n) {
  if (n < 1) {
    slots_.clear();
    return;
  }
  if (n > kMaxSlots) return;
  slots_.resize(static_cast<size_t>(n));
  // Slots freed earlier come back as existing too, not only the new ones.
  for (Slot& s : slots_) s.exists = true;
}

int32_t CRects::Setting(std::u16string_view line) {
  const std::vector<std::u16string_view> f = SplitText(line, u",");
  if (f.size() < 5) return -1;
  const int32_t index = ApiStrings::LVal(f[0]);
  if (index < 0 || index >= kMaxSlots) return -1;
  if (index >= count()) slots_.resize(static_cast<size_t>(index) + 1);
  Slot& s = slots_[static_cast<size_t>(index)];
  s.exists = true;
  s.rect.Create(ApiStrings::LVal(f[1]), ApiStrings::LVal(f[2]), ApiStrings::LVal(f[3]),
                ApiStrings::LVal(f[4]));
  // The last two fields may be missing: the slot is then disabled or has an empty caption. An
  // index seen before is overwritten.
  s.enabled = f.size() > 5 && ApiStrings::LVal(f[5]) != 0;
  s.caption = f.size() > 6 ? std::u16string(f[6]) : std::u16string();
  return 0;
}

void CRects::SetSettingStr(std::u16string_view text) {
  slots_.clear();
  for (std::u16string_view line : SplitText(text, u"\r\n")) Setting(line);
}

std::u16string CRects::SettingLine(int32_t i) const {
  const Slot& s = slots_[static_cast<size_t>(i)];
  return DecimalText(i) + u"," + DecimalText(s.rect.Left) + u"," + DecimalText(s.rect.Top) + u"," +
         DecimalText(s.rect.Width) + u"," + DecimalText(s.rect.Height) + u"," + (s.enabled ? u"1" : u"0") +
         u"," + s.caption;
}

std::u16string CRects::GetSettingStr() const {
  std::u16string out;
  for (int32_t i = 0; i < count(); ++i)
    if (slots_[static_cast<size_t>(i)].exists) out += SettingLine(i) + u"\r\n";
  return out;
}

int32_t CRects::Load(std::u16string_view file) {
  const std::u16string text = Api().LoadText(file);
  if (text.empty()) return 1;
  SetSettingStr(text);
  return 0;
}

void CRects::SaveToText(std::u16string_view file) const { Api().SaveText(file, GetSettingStr()); }

}  // namespace tw
