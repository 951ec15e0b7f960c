# Independent transcription of the editors' time-unit rules in numpy float32:
#   factor = 1000 / frame rate (milliseconds shown) or 1 (frames shown)
#   shown  = floor(frames * factor + 0.5)
#   frames = floor(typed / factor + 0.5)
# every product, quotient and sum rounded to float32. For each rate of 24, 25 and 30 frames a second
# it prints "rate <fps>", then one line "shown" and one line "frames" with the values for the
# integers -10000 to 10000 in order.
# Run with Debian's python3 and python3-numpy: /usr/bin/python3 time_unit_reference.py
import numpy as np

values = np.arange(-10000, 10001, dtype=np.int64)
half = np.float32(0.5)
for rate in (24, 25, 30):
    factor = np.float32(1000) / np.float32(rate)
    x = values.astype(np.float32)
    shown = np.floor((x * factor).astype(np.float32) + half).astype(np.int64)
    frames = np.floor((x / factor).astype(np.float32) + half).astype(np.int64)
    print("rate", rate)
    print("shown", " ".join(str(v) for v in shown))
    print("frames", " ".join(str(v) for v in frames))
