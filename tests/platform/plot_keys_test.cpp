/*
 * Checks the mapping from SDL keys to plot key codes: arrows give 28 to 31, digits and keypad
 * digits their digit, letters the upper-case letter, page keys 14 and 15, equals and plus '+',
 * minus '-', and every other key 0.
 */
#include "platform/plot_keys.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace qrx {
namespace {

TEST(PlotKeys, WindowKeysBecomeKeySlotCodes) {
    struct Case {
        SDL_Keycode key;
        std::int32_t code;
    };
    const Case cases[] = {
        {SDLK_RIGHT, 28}, {SDLK_LEFT, 29},  {SDLK_UP, 30},      {SDLK_DOWN, 31},  {SDLK_0, 48},
        {SDLK_9, 57},     {SDLK_a, 65},     {SDLK_s, 83},       {SDLK_z, 90},     {SDLK_KP_0, 48},
        {SDLK_KP_1, 49},  {SDLK_KP_7, 55},  {SDLK_KP_9, 57},    {SDLK_F1, 0},     {SDLK_ESCAPE, 0},
        {SDLK_SPACE, 0},  {SDLK_RETURN, 0}, {SDLK_KP_ENTER, 0}, {SDLK_LSHIFT, 0},
        {SDLK_PAGEUP, 14}, {SDLK_PAGEDOWN, 15}, {SDLK_EQUALS, '+'}, {SDLK_KP_PLUS, '+'},
        {SDLK_MINUS, '-'}, {SDLK_KP_MINUS, '-'}, {SDLK_v, 'V'},    {SDLK_HOME, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plotKeyCodeForSdlKey(c.key), c.code) << SDL_GetKeyName(c.key);
}

}  // namespace
}  // namespace qrx
