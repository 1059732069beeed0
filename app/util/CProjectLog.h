// The project change log, a development aid: when the program runs from a
// folder that also holds its own development project file, every start is
// recorded in a time-stamp file and the first start of each day compares
// the project with the checkpoint of the previous comparison and writes a
// change report. An installed copy has no project file beside it, and
// nothing happens.
//
// Files in the log folder "ProjectLog\" of the program's folder:
//   _ProjectTimeStamp.txt       ":" date "," time, one line per start
//   _ProjectLastCheckPoint.lcp  the checkpoint (layout below)
//   <date><time>.txt            a report with changes
//   <date><time>変更点なし.txt   a report without
// Checkpoint (little-endian, strings as a 16-bit CP932 byte length and the
// bytes): marker 103, line count, module count, the lines, the modules
// (path, name, stamp, text, changed as 0 or 0xFFFF), the declarations,
// each array after its descriptor (dims 1, count, lower bound 0), then the
// run count. A source text of 65535 bytes or more is stored empty (it is
// never compared); any other string that long refuses the save.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

class CApi;

// The words of the development project and its sources, in one place.
struct ProjectLogWords {
  std::u16string_view extension;                  // of the project file
  std::array<std::u16string_view, 3> sourceKeys;  // forms, modules, classes
  std::array<std::u16string_view, 3> scopeWords;
  std::array<std::u16string_view, 4> procedureWords;
  std::u16string_view externalWord;   // an outside procedure
  std::u16string_view libraryMarker;  // ends its name
  std::u16string_view constantWord;
  std::u16string_view typeMarker;                // ends a constant's name
  std::array<std::u16string_view, 3> typeWords;  // type, enumeration, interface
};

inline constexpr ProjectLogWords kProjectLogWords = {
    u".twp",
    {u"Form", u"Module", u"Class"},
    {u"Public", u"Private", u"Friend"},
    {u"Sub", u"Function", u"Property", u"Event"},
    u"Declare",
    u"Lib",
    u"Const",
    u"As",
    {u"Type", u"Enum", u"Implements"},
};

// The project file name the program hands over at start-up.
inline constexpr std::u16string_view kProjectFileName = u"tintwick.twp";

struct ProjectFileEntry {
  std::u16string path;  // absolute path of the source file
  std::u16string name;
  std::u16string stamp;  // last-modified time as text, empty when missing
  std::u16string text;   // the whole file
  bool changed = false;
};

struct ProjectCheckPoint {
  int32_t lineCount = 0;
  int32_t moduleCount = 0;
  std::vector<std::u16string> lines{1};
  std::vector<ProjectFileEntry> modules{1};
  std::vector<std::u16string> declarations{1};
  int32_t runCount = 0;
};

class CProjectLog {
 public:
  static constexpr int32_t kCheckPointMarker = 103;

  CProjectLog();
  explicit CProjectLog(CApi& api);

  // 1 when the log does not apply (ProjectFileName is not the program's
  // name with the project extension, or no such file lies in the
  // program's folder), else 0. With changes found, a non-empty
  // ShellCommand has every "*" turned into a double quote and is started
  // as a program with its arguments (split at blanks, double quotes
  // grouping), never through a shell.
  int32_t CreateProjectLog(std::u16string& ProjectFileName, std::u16string& ShellCommand);

  // The checkpoint file's bytes; empty when a string cannot be stored.
  static std::vector<uint8_t> CheckPointBytes(const ProjectCheckPoint& record);
  // Reads checkpoint bytes; false (record cleared) unless they start with
  // the marker and every count and length fits in what is there.
  static bool ReadCheckPoint(std::span<const uint8_t> file, ProjectCheckPoint& record);

 private:
  int32_t CompareProject(const std::u16string& ProjectFileName);
  void ParseModuleEntry(std::u16string_view value, ProjectFileEntry& entry);
  static void ClearCheckPoint(ProjectCheckPoint& record);
  void LoadCheckPoint(ProjectCheckPoint& record, const std::u16string& file);
  void SaveCheckPoint(const ProjectCheckPoint& record, const std::u16string& file);
  std::u16string LogText(std::u16string_view text, bool take);
  std::u16string DeclText(std::u16string_view text, bool take);

  CApi& api_;
  std::u16string base_;
  std::u16string log_folder_;
  ProjectCheckPoint previous_;
  ProjectCheckPoint current_;
  std::u16string report_;
  std::u16string decl_;
  bool decl_started_ = false;
};

}  // namespace tw
