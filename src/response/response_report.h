// The predicted response of a channel as files: SET.N.resp.imp in the layout
// of sweep.imp and its picture.
#pragma once

#include <string>

#include "plot/plot_figure.h"
#include "response/channel_response.h"

namespace qrx {

// Seven comment lines, then "frequency level" lines of the cascade.
std::string formatResponseFile(const std::string& setName, const ChannelModel& model,
                               const ResponseCurves& curves);

// The cascade (thick) and every stage alone, on one level axis.
PlotFigure responseFigure(const std::string& setName, const ChannelModel& model,
                          const ResponseCurves& curves);

// "SET.N.resp" + extension.
std::string responseFileName(const std::string& base, int channel, const char* extension);

}  // namespace qrx
