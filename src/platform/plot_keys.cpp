/*
 * Maps an SDL keycode to a plot key code: named keys through the switch first, then ranges for
 * digits, letters and keypad 1 to 9, and 0 for anything else.
 */
#include "platform/plot_keys.h"

#include <SDL.h>

#include "ui/plot_surface.h"

namespace qrx {

std::int32_t plotKeyCodeForSdlKey(std::int32_t key) {
    switch (key) {
        case SDLK_RIGHT:
            return kPlotKeyRight;
        case SDLK_LEFT:
            return kPlotKeyLeft;
        case SDLK_UP:
            return kPlotKeyUp;
        case SDLK_DOWN:
            return kPlotKeyDown;
        // Keypad 0 is caught here because the keypad range below covers only 1 to 9.
        case SDLK_KP_0:
            return '0';
        case SDLK_PAGEUP:
            return kPlotKeyPageUp;
        case SDLK_PAGEDOWN:
            return kPlotKeyPageDown;
        // '+' shares its key with '=' on most layouts.
        case SDLK_PLUS:
        case SDLK_EQUALS:
        case SDLK_KP_PLUS:
            return '+';
        case SDLK_MINUS:
        case SDLK_KP_MINUS:
            return '-';
        default:
            break;
    }
    // Example: SDLK_7 gives '0' + 7, that is '7'.
    if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
    // SDLK_a to SDLK_z are lower-case codes, so the q key gives 'Q'.
    if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
    // SDL numbers the keypad digits 1 to 9 in order, with 0 after them.
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return '1' + (key - SDLK_KP_1);
    return 0;
}

}  // namespace qrx
