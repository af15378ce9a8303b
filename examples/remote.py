#!/usr/bin/env python3
"""Drives qrx-eval's remote control over SCPI, as a bench instrument is driven:
loads a set, tunes channel 3's NCO, computes and programs the board, then
measures the peak of output D and prints it.

    qrx-eval --board=sim serve --listen 127.0.0.1:5025 &
    python3 examples/remote.py 127.0.0.1:5025 my-set

Needs Debian's python3-pyvisa and python3-pyvisa-py.
"""
import sys
import time

import pyvisa


def main():
    address = sys.argv[1] if len(sys.argv) > 1 else "127.0.0.1:5025"
    set_name = sys.argv[2] if len(sys.argv) > 2 else "default"
    host, port = address.rsplit(":", 1)
    rm = pyvisa.ResourceManager("@py")
    # The server may still be starting: try for ten seconds.
    for attempt in range(100):
        try:
            board = rm.open_resource(f"TCPIP::{host}::{port}::SOCKET", read_termination="\n",
                                     write_termination="\n", timeout=60000)
            break
        except (pyvisa.errors.VisaIOError, OSError):  # pyvisa-py passes a refused connection on
            if attempt == 99:
                raise
            time.sleep(0.1)
    print(board.query("*IDN?"))
    board.write(f'CONFigure:LOAD "{set_name}"')
    board.write("CHANnel3:NCO:FREQuency 50 kHz")
    board.write("COMPute")
    errors, first = board.query("COMPute:STATus?").split(",", 1)
    if int(errors):
        sys.exit(f"the set has configuration errors: {first}")
    board.write("PROGram")
    board.write("OUTPut:SELect D")
    frequency = float(board.query("MEASure:PEAK:FREQuency?"))
    level = float(board.query("MEASure:PEAK:LEVel?"))
    error = board.query("SYSTem:ERRor?")
    if not error.startswith("0,"):
        sys.exit(f"the board reported: {error}")
    print(f"peak: {frequency:.1f} Hz at {level:.2f} dBFS")
    board.close()


if __name__ == "__main__":
    main()
