// `qrx-eval plot FILE... [-o OUT]`: pictures of result files.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace qrx {

// Draws the files (overlaid when several) into out, or FILE.png beside the
// first file when out is empty. Returns 0, or 1 after a one-line error
// naming the file that could not be read, recognised or written.
int runPlotCommand(const std::vector<std::string>& files, const std::string& out,
                   std::ostream& messages);

}  // namespace qrx
