// The tool table (100 numbered tools with their names and icon cells) and
// the dispatcher a document calls on every mouse event and on every tool
// preview repaint. InitToolTable builds the table once and installs the
// dispatcher for the documents; the table also owns the tools' stroke
// state.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tw {
class BWork;
}

namespace tw::mdTool {

inline constexpr int32_t kToolCount = 100;

struct ToolEntry {
  std::u16string Name;  // empty for a number without a tool
  int32_t Index = 0;
  // Origin of the tool's 32 x 32 cell in the tool icon image.
  int32_t IconX = 0;
  int32_t IconY = 0;
};

// A tool procedure: the document, the tool number (the undo caption's
// key) and the phase (0 a mouse event, 4 a preview).
using ToolProcedure = void (*)(BWork& document, int32_t& tool, int32_t phase);

// Filled by InitToolTable; numbers 0 to 99.
extern std::array<ToolEntry, kToolCount> ToolTable;

// Builds the table and installs the dispatcher, once; every call starts
// the tools' stroke state (StrokeState.h) afresh.
void InitToolTable();
// The name of a tool number; "" for an empty number or one outside 0..99.
std::u16string ToolName(int32_t number);
// The procedure of a tool number, or nullptr.
ToolProcedure ProcedureOf(int32_t number);

// Snaps the document's pointer to AppConfig.ToolGrid toward zero, then
// calls the procedure of AppConfig.Tool.
void ApplyTool(BWork& document, int32_t phase);
// Tools 60 and 61 also draw with the right button.
void ApplyToolRightButton(BWork& document);

}  // namespace tw::mdTool
