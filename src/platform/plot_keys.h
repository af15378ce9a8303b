// Keys pressed in the plot window, as the codes Run and Display reads from
// the key slot: cursor keys 28 to 31, page up and down 14 and 15, digits
// (main keyboard and keypad) and + and - as their characters, letters as
// upper case, anything else 0.
#pragma once

#include <cstdint>

namespace qrx {

// sdlKeycode is an SDL_Keycode (SDLK_...).
std::int32_t plotKeyCodeForSdlKey(std::int32_t sdlKeycode);

}  // namespace qrx
