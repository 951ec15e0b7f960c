# Independent list of the Unicode decimal digits: every code point for which Python's
# unicodedata.decimal gives a value, one per line as "<code point in hex> <value>".
# Run with Debian's python3: /usr/bin/python3 decimal_digits_reference.py
import sys
import unicodedata

print("unidata", unicodedata.unidata_version)
for code in range(0x110000):
    if 0xD800 <= code <= 0xDFFF:
        continue
    value = unicodedata.decimal(chr(code), None)
    if value is not None:
        sys.stdout.write("%x %d\n" % (code, value))
