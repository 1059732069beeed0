#include "util/PVAData.h"

#include <cfloat>
#include <charconv>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "util/error.h"
#include "util/numbers.h"
#include "util/text_helpers.h"

namespace tw {
namespace {

constexpr std::u16string_view kCrLf = u"\r\n";

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The leading number of s from pos: blanks skipped, an optional sign,
// digits with an optional "." fraction and an optional exponent, read up
// to the first character that does not fit; 0 when no number starts
// there. Never throws: a value beyond the double range gives the largest
// double of its sign, one too small for it gives 0.
double ReadNumber(std::u16string_view s, size_t pos) {
  const size_t n = s.size();
  while (pos < n && s[pos] == u' ') ++pos;
  bool negative = false;
  if (pos < n && (s[pos] == u'+' || s[pos] == u'-')) negative = s[pos++] == u'-';

  std::string text;  // normalised ASCII form for from_chars
  if (negative) text += '-';
  const size_t int_start = pos;
  while (pos < n && IsDigit(s[pos])) ++pos;
  const size_t int_end = pos;
  size_t frac_start = pos, frac_end = pos;
  if (pos < n && s[pos] == u'.') {
    frac_start = ++pos;
    while (pos < n && IsDigit(s[pos])) ++pos;
    frac_end = pos;
  }
  if (int_end == int_start && frac_end == frac_start) return 0.0;  // no digits

  // Decimal magnitude of the first significant digit, to tell overflow
  // from underflow when the conversion is out of range.
  int64_t magnitude = 0;
  bool nonzero = false;
  for (size_t k = int_start; k < int_end && !nonzero; ++k) {
    if (s[k] != u'0') {
      nonzero = true;
      magnitude = static_cast<int64_t>(int_end - k);
    }
  }
  for (size_t k = frac_start; k < frac_end && !nonzero; ++k) {
    if (s[k] != u'0') {
      nonzero = true;
      magnitude = -static_cast<int64_t>(k - frac_start);
    }
  }

  if (int_end == int_start) {
    text += '0';
  } else {
    for (size_t k = int_start; k < int_end; ++k) text += static_cast<char>(s[k]);
  }
  if (frac_end > frac_start) {
    text += '.';
    for (size_t k = frac_start; k < frac_end; ++k) text += static_cast<char>(s[k]);
  }

  // Exponent, only when at least one digit follows the letter and sign.
  if (pos < n && (s[pos] == u'e' || s[pos] == u'E')) {
    size_t p = pos + 1;
    bool exp_negative = false;
    if (p < n && (s[p] == u'+' || s[p] == u'-')) exp_negative = s[p++] == u'-';
    if (p < n && IsDigit(s[p])) {
      int64_t e = 0;
      for (; p < n && IsDigit(s[p]); ++p) {
        if (e < 100000000) e = e * 10 + (s[p] - u'0');  // saturates far past any double
      }
      if (exp_negative) e = -e;
      magnitude += e;
      text += 'e';
      text += std::to_string(e);
    }
  }

  if (!nonzero) return negative ? -0.0 : 0.0;
  double value = 0.0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  if (r.ec == std::errc::result_out_of_range) {
    if (magnitude > 0) return negative ? -DBL_MAX : DBL_MAX;
    return negative ? -0.0 : 0.0;
  }
  if (r.ec != std::errc()) return 0.0;
  return value;
}

// General number form: at most 15 significant digits, trailing zeros
// dropped, plain digits for integers below 1E+15, "." as the point.
void AppendNumber(std::u16string& out, double v) {
  if (v != v || v == 0.0) {  // no text for NaN; -0 is written as 0
    out += u'0';
    return;
  }
  if (v > DBL_MAX) v = DBL_MAX;
  if (v < -DBL_MAX) v = -DBL_MAX;
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
  for (const char* p = buf; p != r.ptr; ++p) out += static_cast<char16_t>(*p == 'e' ? 'E' : *p);
}

void AppendCount(std::u16string& out, char16_t tag, size_t count) {
  out += u'\\';
  out += tag;
  out += u' ';
  out += DecimalText(static_cast<int64_t>(count));
  out += kCrLf;
}

template <typename Vec>
void Resize(Vec& v, int32_t count) {
  if (count <= 0) {
    v.clear();
    return;
  }
  if (count > PVAData::kMaxCount) RaiseError(kErrOutOfMemory);
  try {
    v.resize(static_cast<size_t>(count));
  } catch (const std::bad_alloc&) {
    RaiseError(kErrOutOfMemory);
  } catch (const std::length_error&) {
    RaiseError(kErrOutOfMemory);
  }
}

}  // namespace

struct PVAData::Reader {
  const std::vector<std::u16string>& lines;
  int64_t last;
  int64_t budget;  // entries the counts may still declare

  // The count on line i, from its third character; checked against the
  // text before anything is sized from it.
  int32_t Count(int64_t i) {
    const std::u16string& line = lines[i];
    const int32_t count = RoundToInt(ReadNumber(line, 2));
    if (count > 0) {
      budget -= count;
      if (budget < 0 || count > kMaxCount) RaiseError(kErrOutOfMemory);
    }
    return count;
  }

  static bool Starts(const std::u16string& line, char16_t c) { return !line.empty() && line[0] == c; }

  void Parse(PVAData& node, int64_t& i, int depth) {
    node.Clear();
    if (i < 0) return;
    while (i <= last) {
      const std::u16string& line = lines[i];
      if (!Starts(line, u'\\')) {
        ++i;
        continue;
      }
      const char16_t tag = line.size() >= 2 ? line[1] : u'\0';
      if (tag == u't') {
        const int32_t count = Count(i);
        node.DataCount(count);
        if (++i > last) return;
        for (int32_t k = 0; k < count; ++k) {
          if (!Starts(lines[i], u'@')) break;  // the rest keep their values
          std::u16string& s = node.strings_[k];
          s.assign(lines[i], 1);
          if (++i > last) return;
          while (Starts(lines[i], u'$')) {
            s += kCrLf;
            s.append(lines[i], 1);
            if (++i > last) return;
          }
        }
      } else if (tag == u'n') {
        const int32_t count = Count(i);
        node.NumberCount(count);
        if (++i > last) return;
        for (int32_t k = 0; k < count; ++k) {
          if (!Starts(lines[i], u':')) break;
          node.numbers_[k] = ReadNumber(lines[i], 1);
          if (++i > last) return;
        }
      } else if (tag == u'c') {
        const int32_t count = Count(i);
        node.ChildCount(count);
        ++i;
        for (int32_t k = 0; k < count; ++k) {
          if (depth >= kMaxDepth) i = last + 1;  // too deep: the reading ends here
          if (i > last) {
            // An empty slot reads as an empty node, as a child that parsed
            // nothing would be.
            for (int32_t j = k; j < count; ++j) node.children_[j].reset();
            break;
          }
          auto& child = node.children_[k];
          if (!child) child = std::make_unique<PVAData>();
          Parse(*child, i, depth + 1);
        }
      } else if (tag == u'e') {
        ++i;
        return;
      } else {
        ++i;
      }
    }
  }
};

PVAData::PVAData() = default;
PVAData::~PVAData() = default;

std::u16string PVAData::Data(int32_t index) const {
  if (index < 0 || index >= DataCount()) return {};
  return strings_[index];
}

void PVAData::Data(int32_t index, std::u16string text) {
  if (index < 0 || index >= DataCount()) return;
  strings_[index] = std::move(text);
}

void PVAData::DataCount(int32_t count) { Resize(strings_, count); }

double PVAData::Number(int32_t index) const {
  if (index < 0 || index >= NumberCount()) return 0.0;
  return numbers_[index];
}

void PVAData::Number(int32_t index, double value) {
  if (index < 0 || index >= NumberCount()) return;
  numbers_[index] = value;
}

void PVAData::NumberCount(int32_t count) { Resize(numbers_, count); }

PVAData* PVAData::Child(int32_t index) {
  if (index < 0 || index >= ChildCount()) return nullptr;
  auto& child = children_[index];
  if (!child) child = std::make_unique<PVAData>();
  return child.get();
}

void PVAData::ChildCount(int32_t count) { Resize(children_, count); }

std::u16string PVAData::strData() {
  std::u16string out;
  Write(out);
  return out;
}

void PVAData::Write(std::u16string& out) {
  if (!strings_.empty()) {
    AppendCount(out, u't', strings_.size());
    for (const std::u16string& s : strings_) {
      char16_t lead = u'@';
      size_t start = 0;
      for (;;) {
        const size_t end = s.find(kCrLf, start);
        out += lead;
        out.append(s, start, end == std::u16string::npos ? std::u16string::npos : end - start);
        out += kCrLf;
        if (end == std::u16string::npos) break;
        start = end + kCrLf.size();
        lead = u'$';
      }
    }
  }
  if (!numbers_.empty()) {
    AppendCount(out, u'n', numbers_.size());
    for (double v : numbers_) {
      out += u':';
      AppendNumber(out, v);
      out += kCrLf;
    }
  }
  if (!children_.empty()) {
    AppendCount(out, u'c', children_.size());
    for (auto& child : children_) {
      if (!child) child = std::make_unique<PVAData>();
      child->Write(out);
    }
  }
  out += u"\\e";
  out += kCrLf;
}

void PVAData::strData(std::u16string_view text) {
  std::vector<std::u16string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find(kCrLf, start);
    if (end == std::u16string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + kCrLf.size();
    if (start == text.size()) lines.emplace_back();  // text ending in CR LF
  }
  int32_t index = 0;
  strDataProg(lines, index);
}

void PVAData::strDataProg(const std::vector<std::u16string>& lines, int32_t& index) {
  const int64_t last = static_cast<int64_t>(lines.size()) - 1;
  const int64_t left = index < 0 ? 0 : last - index + 1;
  Reader reader{lines, last, (left > 0 ? left : 0) + kCountSlack};
  PVAData result;
  int64_t i = index;
  reader.Parse(result, i, 0);
  Swap(result);
  index = i > INT32_MAX ? INT32_MAX : static_cast<int32_t>(i);
}

void PVAData::strInport(const std::vector<std::u16string>& texts) {
  if (texts.size() > static_cast<size_t>(kMaxCount)) RaiseError(kErrOutOfMemory);
  strings_ = texts;
}

void PVAData::Clear() {
  strings_.clear();
  numbers_.clear();
  children_.clear();
}

void PVAData::Swap(PVAData& other) {
  strings_.swap(other.strings_);
  numbers_.swap(other.numbers_);
  children_.swap(other.children_);
}

}  // namespace tw
