#include "fit/fitted_channels.h"

#include "workspace/number_format.h"

std::string fittedChannelsProblem(std::int32_t channelZero, std::int32_t channelsAfterCut,
                                  std::int32_t fitStartChannel, std::int32_t fitEndChannel) {
  if (channelsAfterCut < 1) {
    return "nach dem Abschneiden von " + formatInteger(channelZero) +
           " Kanälen vor dem Kanal 0 bleibt kein Kanal";
  }
  if (fitEndChannel > channelsAfterCut) {
    return "der letzte Fitkanal " + formatInteger(fitEndChannel) +
           " liegt hinter dem letzten aufbereiteten Kanal " + formatInteger(channelsAfterCut);
  }
  // -e 1 alone is the dialogue's one channel window and stays its own concern.
  if (fitStartChannel > 1 && fitStartChannel >= fitEndChannel) {
    return "der erste Fitkanal " + formatInteger(fitStartChannel) +
           " liegt nicht vor dem letzten Fitkanal " + formatInteger(fitEndChannel);
  }
  return {};
}
