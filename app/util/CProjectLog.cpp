/*
 * Logs what changed in a program's project between days on which it runs. CreateProjectLog drives
 * it: it counts runs in a time stamp file and, on the first run of another day, loads the last
 * checkpoint into previous_, lets CompareProject fill current_ and the report text, saves current_
 * as the new checkpoint and writes the report. CompareProject relies on base_ and previous_ being
 * set by then. The checkpoint writer and reader must agree on field order and widths, since the
 * format is bare bytes behind a marker.
 */
#include "util/CProjectLog.h"

// CApi.h first: it orders the platform headers it gathers.
#include <algorithm>
#include <ctime>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "platform/launcher.h"
#include "platform/process.h"
#include "util/ArrayBytes.h"
#include "util/CApi.h"
#include "util/CHashList.h"
#include "util/FileNumbers.h"
#include "util/error.h"
#include "util/fs_path.h"
#include "util/text_codec.h"
#include "util/text_compare.h"
#include "util/text_helpers.h"

namespace tw {
namespace {

// The parts of text as strings of their own.
std::vector<std::u16string> SplitOwned(std::u16string_view text, std::u16string_view sep) {
  // The views are copied into strings because callers pass temporaries, such as the result of
  // DeclText.
  const std::vector<std::u16string_view> parts = SplitText(text, sep);
  return {parts.begin(), parts.end()};
}

constexpr std::u16string_view kCrLf = u"\r\n";
constexpr std::u16string_view kLogFolder = u"ProjectLog\\";
constexpr std::u16string_view kTimeStampFile = u"_ProjectTimeStamp.txt";
constexpr std::u16string_view kCheckPointFile = u"_ProjectLastCheckPoint.lcp";
// One less than the field could hold: ByteReader::String refuses the length 0xFFFF, so PutString
// must not write it.
constexpr size_t kMaxStringBytes = 65534;  // the 16-bit length field

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

std::u16string Trim(std::u16string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return std::u16string(s);
}

// The text before the first sep (all of it when there is none).
std::u16string_view Before(std::u16string_view s, std::u16string_view sep) {
  const size_t p = s.find(sep);
  return p == std::u16string_view::npos ? s : s.substr(0, p);
}

// Takes the first word (up to a blank) off line, and the blanks after it.
std::u16string TakeWord(std::u16string& line) {
  // "Alpha  Beta(x)" returns "Alpha" and leaves "Beta(x)". A line starting with a blank gives an
  // empty word, so callers strip leading blanks first.
  size_t end = 0;
  while (end < line.size() && !IsBlank(line[end])) ++end;
  std::u16string word = line.substr(0, end);
  while (end < line.size() && IsBlank(line[end])) ++end;
  line.erase(0, end);
  return word;
}

template <size_t N>
bool OneOf(std::u16string_view word, const std::array<std::u16string_view, N>& words) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

// Whether c begins one of the declaration words.
bool DeclarationLetter(char16_t c) {
  // A cheap, case-sensitive filter that lets CompareProject drop most other lines before it takes
  // words off them.
  const ProjectLogWords& w = kProjectLogWords;
  auto starts = [c](std::u16string_view word) { return !word.empty() && word[0] == c; };
  return std::any_of(w.scopeWords.begin(), w.scopeWords.end(), starts) ||
         std::any_of(w.procedureWords.begin(), w.procedureWords.end(), starts) ||
         std::any_of(w.typeWords.begin(), w.typeWords.end(), starts) || starts(w.externalWord) ||
         starts(w.constantWord);
}

// A file's last-modified time as text (UTC, to the second).
std::u16string StampText(const std::u16string& path) {
  // Empty when the time can't be had. Stamps are compared as text, so the format must stay fixed,
  // and UTC keeps a change of time zone from making every file look updated.
  const auto t = ApiFolders::GetFileVersion(path);
  if (!t) return {};
  const std::time_t secs = std::chrono::system_clock::to_time_t(*t);
  std::tm tm{};
  if (gmtime_r(&secs, &tm) == nullptr) return {};
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y/%m/%d %H:%M:%S", &tm);
  return FromUtf8(buf);
}

// The arguments of a command line: blanks separate, double quotes group.
std::vector<std::string> CommandArguments(std::u16string_view line) {
  // The flag any records that an argument has begun even if it has no characters, so a "b c" ""
  // gives three arguments: a, b c and an empty one. An unclosed quote runs to the end of the line.
  std::vector<std::string> args;
  std::u16string cur;
  bool quoted = false, any = false;
  for (char16_t c : line) {
    if (c == u'"') {
      quoted = !quoted;
      any = true;
    } else if (IsBlank(c) && !quoted) {
      if (any) args.push_back(ToUtf8(cur));
      cur.clear();
      any = false;
    } else {
      cur += c;
      any = true;
    }
  }
  if (any) args.push_back(ToUtf8(cur));
  return args;
}

// ---- checkpoint bytes ----

using arraybytes::PutI32;
using arraybytes::PutU16;

void PutDescriptor(std::vector<uint8_t>& out, size_t count) {
  arraybytes::PutDescriptor(out, static_cast<int32_t>(count));
}

// The length is counted in CP932 bytes, not characters. Nothing is appended on failure, so the
// caller may write a shorter string in its place.
bool PutString(std::vector<uint8_t>& out, std::u16string_view s) {
  const std::string bytes = ToCp932(s);
  if (bytes.size() > kMaxStringBytes) return false;
  PutU16(out, static_cast<uint16_t>(bytes.size()));
  out.insert(out.end(), bytes.begin(), bytes.end());
  return true;
}

bool PutStrings(std::vector<uint8_t>& out, const std::vector<std::u16string>& strings) {
  PutDescriptor(out, strings.size());
  for (const std::u16string& s : strings)
    if (!PutString(out, s)) return false;
  return true;
}

struct ByteReader : arraybytes::Reader {
  // Checks the length against the bytes left before forming the view. A failed read may leave pos
  // behind the length field, so the reader must then be given up.
  bool String(std::u16string& s) {
    uint16_t n = 0;
    if (!U16(n) || n == 0xFFFF || n > Left()) return false;
    s = FromCp932(std::string_view(reinterpret_cast<const char*>(data.data() + pos), n));
    pos += n;
    return true;
  }
  using arraybytes::Reader::Descriptor;
  // Hides the inherited overload unless that is also named by a using declaration; the int32_t
  // argument below selects the inherited one.
  bool Descriptor(size_t& count, size_t minSize) {
    int32_t n = 0;
    if (!Descriptor(n, minSize)) return false;
    count = static_cast<size_t>(n);
    return true;
  }
  bool Strings(std::vector<std::u16string>& out) {
    size_t n = 0;
    // A string takes at least its two-byte length, so a damaged count can't make the resize below
    // exceed half the bytes left.
    if (!Descriptor(n, 2)) return false;
    out.resize(n);
    for (std::u16string& s : out)
      if (!String(s)) return false;
    return true;
  }
};

}  // namespace

CProjectLog::CProjectLog() : CProjectLog(Api()) {}

CProjectLog::CProjectLog(CApi& api) : api_(api) {}

// Appends text as a line, or with take set ignores text and returns the report so far, leaving it
// empty for the next one.
std::u16string CProjectLog::LogText(std::u16string_view text, bool take) {
  if (take) return std::exchange(report_, std::u16string());
  report_ += text;
  report_ += kCrLf;
  return {};
}

// Works like LogText but puts a NUL between declarations, which CompareProject later splits on.
// The separate flag is needed because an empty first declaration would leave decl_ empty and lose
// its separator.
std::u16string CProjectLog::DeclText(std::u16string_view text, bool take) {
  if (take) {
    decl_started_ = false;
    return std::exchange(decl_, std::u16string());
  }
  if (decl_started_) decl_ += u'\0';
  decl_ += text;
  decl_started_ = true;
  return {};
}

void CProjectLog::ClearCheckPoint(ProjectCheckPoint& record) { record = ProjectCheckPoint(); }

// An empty result means that a string was too long; a finished record holds at least its marker
// and counts, so the two can't be confused.
std::vector<uint8_t> CProjectLog::CheckPointBytes(const ProjectCheckPoint& record) {
  std::vector<uint8_t> out;
  PutI32(out, kCheckPointMarker);
  PutI32(out, record.lineCount);
  PutI32(out, record.moduleCount);
  if (!PutStrings(out, record.lines)) return {};
  PutDescriptor(out, record.modules.size());
  for (const ProjectFileEntry& e : record.modules) {
    if (!PutString(out, e.path) || !PutString(out, e.name) || !PutString(out, e.stamp)) return {};
    // A source text too long for its length field is left out: only the
    // names, stamps and declarations are compared.
    if (!PutString(out, e.text)) PutString(out, u"");
    PutU16(out, e.changed ? 0xFFFF : 0);
  }
  if (!PutStrings(out, record.declarations)) return {};
  PutI32(out, record.runCount);
  return out;
}

// Reads into a local record, so the caller gets either a complete one or a cleared one, never a
// part. Bytes after the run count are ignored.
bool CProjectLog::ReadCheckPoint(std::span<const uint8_t> file, ProjectCheckPoint& record) {
  ProjectCheckPoint r;
  ByteReader in{{file}};
  int32_t marker = 0;
  size_t modules = 0;
  // The order of the && terms is the order of the fields. The least size of a module is 10: four
  // two-byte string lengths and the two-byte changed flag.
  bool ok = in.I32(marker) && marker == kCheckPointMarker && in.I32(r.lineCount) &&
            in.I32(r.moduleCount) && in.Strings(r.lines) && in.Descriptor(modules, 10);
  if (ok) {
    r.modules.resize(modules);
    for (ProjectFileEntry& e : r.modules) {
      uint16_t changed = 0;
      ok = in.String(e.path) && in.String(e.name) && in.String(e.stamp) && in.String(e.text) &&
           in.U16(changed);
      if (!ok) break;
      e.changed = changed != 0;
    }
  }
  ok = ok && in.Strings(r.declarations) && in.I32(r.runCount);
  if (!ok) {
    ClearCheckPoint(record);
    return false;
  }
  record = std::move(r);
  return true;
}

// On failure the record stays cleared, so the comparison then treats the whole project as new.
void CProjectLog::LoadCheckPoint(ProjectCheckPoint& record, const std::u16string& file) {
  ClearCheckPoint(record);
  const int16_t n = FileNumbers::FreeFile();
  try {
    if (api_.FileOpenRead(file, n) != 0) return;
  } catch (const Error&) {
    return;
  }
  const int64_t length = FileNumbers::Length(n);
  std::vector<uint8_t> bytes;
  if (length > 0 && length <= std::numeric_limits<int32_t>::max()) {
    bytes.resize(static_cast<size_t>(length));
    // Cuts the buffer to the count Get returns, so a short read is parsed as a shorter file and
    // not as one padded with zeros.
    bytes.resize(FileNumbers::Get(n, 1, bytes.data(), bytes.size()));
  }
  FileNumbers::Close(n);
  ReadCheckPoint(bytes, record);
}

void CProjectLog::SaveCheckPoint(const ProjectCheckPoint& record, const std::u16string& file) {
  const std::vector<uint8_t> bytes = CheckPointBytes(record);
  // Leaves before opening the file, so a record that can't be encoded doesn't touch the checkpoint
  // already there.
  if (bytes.empty()) return;
  const int16_t n = FileNumbers::FreeFile();
  try {
    if (api_.FileOpenWrite(file, n, true) != 0) return;
  } catch (const Error&) {
    return;
  }
  if (FileNumbers::Put(n, 1, bytes.data(), bytes.size())) {
    FileNumbers::Close(n);
  } else {
    FileNumbers::Abandon(n);
  }
}

// "Main; src\Main.bas" gives the name Main and the path of src\Main.bas under base_. Without a
// semicolon the name is the text before the first dot, so "Form1.frm" gives Form1.
void CProjectLog::ParseModuleEntry(std::u16string_view value, ProjectFileEntry& entry) {
  const std::u16string v = Trim(value);
  std::u16string file;
  const size_t semi = v.find(u';');
  if (semi != std::u16string::npos) {
    entry.name = v.substr(0, semi);
    file = v.substr(semi + 1);
  } else {
    entry.name = std::u16string(Before(v, u"."));
    file = v;
  }
  entry.path = api_.GetAbolutePath(base_ + Trim(file));
  entry.stamp = StampText(entry.path);
}

// Returns the number of lines reported, headings not counted. Only additions and updates are
// looked for; removed lines, files and declarations go unreported.
int32_t CProjectLog::CompareProject(const std::u16string& ProjectFileName) {
  const ProjectLogWords& words = kProjectLogWords;
  ClearCheckPoint(current_);
  DeclText(u"", true);
  CHashList known;
  for (const std::u16string& d : previous_.declarations) known.Add(d);

  const std::vector<std::u16string> lines =
      SplitOwned(api_.LoadText(base_ + ProjectFileName), kCrLf);

  // Source-file entries, kind by kind, each in file order.
  std::vector<std::u16string> values[3];
  // The key must match exactly up to the first equals sign; later ones stay in the value.
  for (const std::u16string& line : lines) {
    const size_t eq = line.find(u'=');
    if (eq == std::u16string::npos) continue;
    for (size_t k = 0; k < 3; ++k)
      if (std::u16string_view(line).substr(0, eq) == words.sourceKeys[k])
        values[k].push_back(line.substr(eq + 1));
  }
  const size_t sources = values[0].size() + values[1].size() + values[2].size();
  // A project without sources still gets one blank entry, whose empty path makes the declaration
  // loop skip it.
  current_.moduleCount = static_cast<int32_t>(std::max<size_t>(sources, 1));
  current_.modules.assign(static_cast<size_t>(current_.moduleCount), ProjectFileEntry());
  size_t m = 0;
  for (const std::vector<std::u16string>& kind : values)
    for (const std::u16string& v : kind) ParseModuleEntry(v, current_.modules[m++]);

  current_.lineCount = static_cast<int32_t>(lines.size());
  current_.lines = lines.empty() ? std::vector<std::u16string>(1) : lines;

  int32_t changes = 0;
  // Writes the heading, after an empty line, only once a section has something to say. The caller
  // resets headed between sections.
  auto report = [&](bool& headed, std::u16string_view heading, std::u16string_view text) {
    if (!headed) {
      LogText(u"", false);
      LogText(heading, false);
      headed = true;
    }
    LogText(text, false);
    ++changes;
  };

  // Project lines not among the previous ones.
  const size_t oldLines =
      std::min(previous_.lines.size(), static_cast<size_t>(std::max(previous_.lineCount, 0)));
  // The stored line count is limited to 0 through the number of lines read, since the reader
  // doesn't check one against the other and the iterator must stay within the vector.
  const std::unordered_set<std::u16string> oldSet(
      previous_.lines.begin(), previous_.lines.begin() + static_cast<long>(oldLines));
  bool headed = false;
  for (const std::u16string& line : lines)
    if (!line.empty() && oldSet.count(line) == 0)
      report(headed, u"#プロジェクトファイルの変更点", line);

  // Files that are new or carry another stamp.
  std::unordered_map<std::u16string, std::u16string> oldStamps;
  // Files are matched by name, not path; for a repeated name emplace keeps the first stamp.
  for (const ProjectFileEntry& e : previous_.modules) oldStamps.emplace(e.name, e.stamp);
  headed = false;
  for (ProjectFileEntry& e : current_.modules) {
    const auto it = oldStamps.find(e.name);
    if (it != oldStamps.end() && it->second == e.stamp) continue;
    // Must be set before the declaration loop, which reports only for changed files.
    e.changed = true;
    report(headed, u"#更新されたファイル", e.name);
  }

  // Declarations of every source file; new ones of changed files reported.
  headed = false;
  // Declarations are gathered from unchanged files too, because the new checkpoint must hold the
  // full list for the next comparison.
  for (ProjectFileEntry& e : current_.modules) {
    if (e.path.empty()) continue;
    e.text = api_.LoadText(e.path);
    for (const std::u16string& raw : SplitOwned(e.text, kCrLf)) {
      std::u16string line = raw;
      while (!line.empty() && IsBlank(line.front())) line.erase(0, 1);
      if (line.empty() || !DeclarationLetter(line[0])) continue;
      std::u16string word = TakeWord(line);
      bool scoped = false;
      if (OneOf(word, words.scopeWords)) {
        word = TakeWord(line);
        scoped = true;
      }
      std::u16string decl;
      if (OneOf(word, words.procedureWords)) {
        decl = Trim(Before(line, u"("));
      } else if (word == words.externalWord) {
        // Drops the word after the external word, so that the name comes first.
        TakeWord(line);
        // The blanks around the marker keep a name that merely contains it from being cut.
        const std::u16string marker = u" " + std::u16string(words.libraryMarker) + u" ";
        decl = Trim(Before(line, marker));
      } else if (word == words.constantWord) {
        // Constants without a scope word are left out.
        if (!scoped) continue;
        const std::u16string marker = u" " + std::u16string(words.typeMarker) + u" ";
        // Cuts at the type marker or the equals sign, whichever comes first: "LIMIT = 5" gives
        // LIMIT.
        decl = Trim(Before(Before(line, marker), u"="));
      } else if (OneOf(word, words.typeWords)) {
        // Taken from raw, so the indentation and the type word itself stay; only the text from the
        // first apostrophe on is dropped.
        decl = std::u16string(Before(raw, u"'"));
      } else if (scoped) {
        // A scope word followed by no known keyword is taken to declare a variable, and the word
        // is its name.
        decl = word;
      } else {
        continue;
      }
      // The file name keeps equal names in different files apart.
      decl = e.name + u"." + decl;
      DeclText(decl, false);
      if (e.changed && known.StringTest(decl) < 0) report(headed, u"#追加された宣言文", decl);
    }
  }
  // The explicit length 1 is needed, as a view built from the literal alone would end at its NUL
  // and be empty.
  current_.declarations = SplitOwned(DeclText(u"", true), std::u16string_view(u"\0", 1));
  if (current_.declarations.empty()) current_.declarations.emplace_back();
  return changes;
}

// Returns 1, with nothing written, when ProjectFileName isn't the program's file name plus the
// extension or the project file isn't found beside it; otherwise 0. ShellCommand is altered in
// place if it gets used.
int32_t CProjectLog::CreateProjectLog(std::u16string& ProjectFileName,
                                      std::u16string& ShellCommand) {
  const std::u16string program = FromNativePath(platform::CurrentProcess().ProgramFile());
  const std::u16string own =
      ApiPaths::GetFileName(program) + std::u16string(kProjectLogWords.extension);
  if (program.empty() || CompareTextNoCase(ProjectFileName, own) != 0) return 1;
  base_ = ApiPaths::GetExepath();
  if (base_.empty() || !ApiPaths::DirFile(base_ + ProjectFileName)) return 1;
  log_folder_ = base_ + std::u16string(kLogFolder);
  if (!ApiPaths::DirFolder(log_folder_)) ApiFolders::MakeDir(log_folder_);

  const std::u16string stampFile = log_folder_ + std::u16string(kTimeStampFile);
  const std::u16string stamps = api_.LoadText(stampFile);
  int32_t runs = 0;
  std::u16string lastDate;
  // Each run since the last report has a line ":date,time". The loop counts them and ends with the
  // date of the last.
  for (const std::u16string& line : SplitOwned(stamps, kCrLf)) {
    if (line.empty() || line[0] != u':') continue;
    ++runs;
    lastDate = std::u16string(Before(std::u16string_view(line).substr(1), u","));
  }

  const std::u16string date = ApiTime::GetTimeWideYearMD(true, u"年", true, u"月", true, u"日");
  const std::u16string time = ApiTime::GetTimeWideHourMS(true, u"時", true, u"分", true, u"秒");
  const std::u16string entry = u":" + date + u"," + time + std::u16string(kCrLf);
  // A further run on the same day only adds its stamp; the comparison waits for another date.
  if (runs > 0 && lastDate == date) {
    api_.SaveText(stampFile, stamps + entry);
    return 0;
  }

  const std::u16string checkPointFile = log_folder_ + std::u16string(kCheckPointFile);
  LoadCheckPoint(previous_, checkPointFile);
  // Throws away text left from an earlier call, such as a report without changes, which is not
  // taken below.
  LogText(u"", true);
  LogText(u"日付 " + entry, false);
  const int32_t changes = CompareProject(ProjectFileName);
  // This run isn't included: its stamp is counted by the next report. With 10 runs stored and 3
  // stamps the total is 13. The sum is made in 64 bits so that it can be capped instead of
  // overflowing.
  const int64_t total = static_cast<int64_t>(previous_.runCount) + runs;
  current_.runCount =
      static_cast<int32_t>(std::min<int64_t>(total, std::numeric_limits<int32_t>::max()));
  SaveCheckPoint(current_, checkPointFile);

  std::u16string body = u"変更点はありません";
  std::u16string reportFile = log_folder_ + date + time + u"変更点なし.txt";
  if (changes > 0) {
    body = LogText(u"", true);
    reportFile = log_folder_ + date + time + u".txt";
  }
  const std::u16string crlf(kCrLf);
  const std::u16string content = body + crlf + crlf + u"#実行回数とそのタイムスタンプ" + crlf +
                                 u"今日までに" + DecimalText(current_.runCount) + u"回実行しました" +
                                 crlf + u"昨日は" + DecimalText(runs) + u"回実行しました" + crlf +
                                 stamps;
  api_.SaveText(reportFile, content);
  // Replaces the old stamps, now part of the total, with this run's alone. Keeping them would
  // count them again in the next report.
  api_.SaveText(stampFile, entry);

  if (changes == 0 || ShellCommand.empty()) return 0;
  // An asterisk in the command stands for a double quote, so *b c* d becomes the two arguments b c
  // and d.
  std::replace(ShellCommand.begin(), ShellCommand.end(), u'*', u'"');
  try {
    const std::vector<std::string> args = CommandArguments(ShellCommand);
    if (!args.empty() && platform::Shell().Start(args)) ApiTime::Sleep(1000);
  } catch (...) {
    // A command that does not start is left alone.
  }
  return 0;
}

}  // namespace tw
