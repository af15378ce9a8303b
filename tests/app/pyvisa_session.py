"""A whole remote session through pyvisa-py, as lab software drives an
instrument: identification, load, settings, compute, program, measurements,
capture in both formats, sweep, response, the error queue. Exit status 0
when every answer was as expected; the first that was not is printed."""
import struct
import sys

import pyvisa


def check(condition, what):
    if not condition:
        sys.exit("FAILED: " + what)


def main():
    host, port = sys.argv[1].rsplit(":", 1)
    rm = pyvisa.ResourceManager("@py")
    dev = rm.open_resource(f"TCPIP::{host}::{port}::SOCKET",
                           read_termination="\n", write_termination="\n", timeout=60000)
    idn = dev.query("*IDN?").split(",")
    check(len(idn) == 4 and idn[0] == "qrx-eval" and idn[1] in ("QRX74310", "QRV7431")
          and idn[2] == "0", f"*IDN? gave {idn}")
    check(dev.query("SYST:ERR?") == '0,"No error"', "empty error queue")

    dev.write('CONF:LOAD "s"')
    check(dev.query("CONF:NAME?") == '"s"', "set loaded")
    dev.write("CHANnel3:NCO:FREQuency 1.5 MHz")
    check(float(dev.query("chan3:nco:freq?")) == 1.5e6, "NCO read back in long and short form")
    dev.write("CHAN3:NCO:FREQ 2e9")
    check(dev.query("SYST:ERR?").startswith("-222,"), "out of range NCO refused")
    check(float(dev.query("CHAN3:NCO:FREQ?")) == 1.5e6, "refused value changed nothing")
    dev.write("CHAN3:NCO:FREQ -1MHz")

    dev.write("PROG")
    check(dev.query("SYST:ERR?").startswith("-221,"), "stale register files refused")
    dev.write("COMP")
    check(dev.query("COMP:STAT?").startswith("0,"), "compute without configuration errors")
    dev.write("PROG")
    check(dev.query("*OPC?") == "1", "*OPC?")
    check(dev.query("SYST:ERR?") == '0,"No error"', "programmed without errors")

    dev.write("OUTP:SEL D")
    freq = float(dev.query("MEAS:PEAK:FREQ?"))
    level = float(dev.query("MEAS:PEAK:LEV?"))
    snr = float(dev.query("MEAS:SNR?"))
    check(abs(level) < 9e37 and abs(snr) < 9e37 and abs(freq) < 9e37,
          f"measurements are numbers: {freq} {level} {snr}")
    spectrum = [float(v) for v in dev.query("SPECTRUM:DATA?").split(",")]
    check(len(spectrum) == 512, f"spectrum has 256 pairs, not {len(spectrum) // 2}")

    dev.write("CAPT:GRO 32")
    block = dev.query_binary_values("CAPT:DATA?", datatype="i", is_big_endian=False)
    check(len(block) == 64, f"capture block of 32 I,Q pairs, not {len(block)} words")
    dev.write("FORM ASC")
    ascii_words = [int(v) for v in dev.query("CAPT:DATA?").split(",")]
    check(len(ascii_words) == 64, "capture as ASCII numbers")
    check(any(w != 0 for w in block + ascii_words), "captured samples are not all zero")

    dev.write("SWE:STAR 0;STOP 40 kHz;STEP 10k")
    sweep = [float(v) for v in dev.query("SWE:DATA?").split(",")]
    check(sweep[0::2] == [0, 10000, 20000, 30000, 40000], f"sweep frequencies {sweep[0::2]}")
    response = [float(v) for v in dev.query("RESP:DATA? 3").split(",")]
    check(len(response) == 10, "response on the sweep's grid")

    dev.write("NO:SUCH:THING 1;*OPC")
    check(dev.query("SYST:ERR?").startswith("-113,"), "undefined header queued")
    check(int(dev.query("*ESR?")) & 0x21 == 0x21, "command error and operation complete in *ESR?")
    dev.write('CONF:LOAD "../etc/passwd"')
    check(dev.query("SYST:ERR?").startswith("-257,"), "paths outside the folder refused")
    check(dev.query("SYST:ERR?") == '0,"No error"', "queue drained")
    dev.close()
    print("session complete")


if __name__ == "__main__":
    main()
