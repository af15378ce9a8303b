/*
 * Draws the title frame and the small box from box-drawing characters, one printAt call per cell.
 * Edges are drawn and corners placed at their ends, with no cell written twice. The title frame
 * covers columns 1 to 80 of rows 1 to 3.
 */
#include "ui/screen_furniture.h"

namespace qrx {

void drawTitleFrame(Console& console) {
    // Columns 2 to 79 lie between the corners at 1 and 80.
    for (int column = 2; column <= 79; ++column) {
        console.printAt(column, 1, "═");
        console.printAt(column, 3, "═");
    }
    console.printAt(1, 1, "╔");
    console.printAt(80, 1, "╗");
    console.printAt(1, 3, "╚");
    console.printAt(80, 3, "╝");
    console.printAt(1, 2, "║");
    console.printAt(80, 2, "║");
    console.printAt(18, 2, " QRV7431 / QRX74310 CONFIGURATION SOFTWARE");
    console.printAt(20, 25, "Version %s", kProgramVersion);
}

void drawSmallBox(Console& console, int column, int row) {
    console.printAt(column, row, "┌");
    console.printAt(column, row + 3, "└");
    console.printAt(column + 10, row, "┐");
    console.printAt(column + 10, row + 3, "┘");
    // Nine dashes fill the columns between the corners at column and column + 10, giving the box
    // 11 columns; its sides fill the two rows between row and row + 3.
    for (int c = column + 1; c <= column + 9; ++c) {
        console.printAt(c, row, "─");
        console.printAt(c, row + 3, "─");
    }
    console.printAt(column, row + 1, "│");
    console.printAt(column + 10, row + 1, "│");
    console.printAt(column, row + 2, "│");
    console.printAt(column + 10, row + 2, "│");
}

}  // namespace qrx
