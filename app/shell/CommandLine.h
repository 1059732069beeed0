// What the program takes from its command line: the name of one file to
// open, nothing else. Arguments are never toolkit options, so a file named
// "-reverse" or "-style=x.png" opens as a file; "--" may come before the
// name.
#pragma once

#include <string>

namespace tw {

// The file argument as given: the first argument, or the one after a
// leading "--"; empty when there is none.
std::string CommandFileArgument(int argc, const char* const* argv);

// That file as an absolute name in the system's form ("Z:\..."), "" for none.
std::u16string CommandFile(int argc, const char* const* argv);

}  // namespace tw
