#!/usr/bin/env python3
"""How the server program is linked, read from its file.

  cgi_link_test.py PROGRAM ORDER_FILE [ordered]

- It is one static position-independent program: an ELF file of type DYN without an interpreter,
  so that the resident instance keeps address randomisation and no CGI process maps a shared
  library.
- Its relative relocations are packed (a DT_RELR table, no relative entries of the plain kind).
- With "ordered" (the LLVM linker's link): the names of ORDER_FILE are nearly all in the
  program (a list gone stale after a change leaves a CGI process's start strewn over the file
  again: scripts/cgi-start-order writes it anew); its functions lie together at most twice their
  own size apart, not strewn over its megabytes of code; and so do its data objects in each
  written section (.data, .data.rel.ro, .bss), which the list must hold as well.  (The read-only
  objects it names lie partly in the C library's sections, which the linker moves whole: they are
  counted, not measured.)
"""
import re
import struct
import subprocess
import sys

WRITTEN_DATA = (".data", ".data.rel.ro", ".bss")


def fail(text):
    print("FAIL:", text)
    sys.exit(1)


def main():
    program, order_file = sys.argv[1], sys.argv[2]
    ordered = len(sys.argv) > 3 and sys.argv[3] == "ordered"
    with open(program, "rb") as f:
        data = f.read()
    if data[:4] != b"\x7fELF" or data[4] != 2:
        fail("not a 64-bit ELF file")
    e_type = struct.unpack_from("<H", data, 16)[0]
    e_phoff = struct.unpack_from("<Q", data, 32)[0]
    e_phentsize, e_phnum = struct.unpack_from("<HH", data, 54)
    if e_type != 3:
        fail("ELF type %d, not a position-independent program (3)" % e_type)
    dynamic = None
    for i in range(e_phnum):
        p_type, _, p_offset, _, _, p_filesz = struct.unpack_from("<IIQQQQ", data, e_phoff + i * e_phentsize)
        if p_type == 3:
            fail("it has an interpreter: not a static program")
        if p_type == 2:
            dynamic = (p_offset, p_filesz)
    if dynamic is None:
        fail("no dynamic section: nothing says how the program is relocated")
    tags = {}
    for offset in range(dynamic[0], dynamic[0] + dynamic[1], 16):
        tag, value = struct.unpack_from("<qQ", data, offset)
        if tag == 0:
            break
        tags[tag] = value
    DT_RELASZ, DT_RELACOUNT, DT_RELR, DT_RELRSZ = 8, 0x6FFFFFF9, 36, 35
    if DT_RELR not in tags or tags.get(DT_RELRSZ, 0) == 0:
        fail("no packed relative relocations (DT_RELR)")
    if tags.get(DT_RELACOUNT, 0) > 0:
        fail("%d relative relocations left unpacked" % tags[DT_RELACOUNT])
    if tags.get(DT_RELASZ, 0) > 64 * 1024:
        fail("%d bytes of plain relocations" % tags[DT_RELASZ])
    if not ordered:
        print("a static position-independent program, its relocations packed")
        return
    names = set()
    with open(order_file) as f:
        for line in f:
            line = line.strip()
            if line and not line.startswith("#"):
                names.add(line)
    symbols = subprocess.run(["nm", "-S", program], capture_output=True, text=True, check=True).stdout
    sections = []
    headers = subprocess.run(["readelf", "-S", "-W", program], capture_output=True, text=True, check=True).stdout
    for line in headers.splitlines():
        m = re.match(r"\s*\[\s*\d+\]\s+(\S+)\s+\S+\s+([0-9a-f]+)\s+[0-9a-f]+\s+([0-9a-f]+)", line)
        if m:
            sections.append((m.group(1), int(m.group(2), 16), int(m.group(2), 16) + int(m.group(3), 16)))
    known, functions, data = set(), {}, {}
    for line in symbols.splitlines():
        parts = line.split()
        if len(parts) != 4:
            continue
        known.add(parts[3])
        if parts[3] not in names:
            continue
        address, size = int(parts[0], 16), int(parts[1], 16)
        if parts[2] in "tTwW":
            functions[parts[3]] = (address, size)
        elif parts[2] in "dDbBrRvVu":
            home = [n for n, low, high in sections if low <= address < high and not n.startswith(".t")]
            data.setdefault(home[0] if home else "?", {})[parts[3]] = (address, size)
    found = len(names & known)
    if found < 0.9 * len(names):
        fail("only %d of the %d names of %s are in the program: run scripts/cgi-start-order" %
             (found, len(names), order_file))

    def spread(kind, placed):
        low = min(a for a, _ in placed.values())
        high = max(a + s for a, s in placed.values())
        size = sum(s for _, s in placed.values())
        if high - low > 2 * size:
            fail("the %d listed %s (%d bytes) lie over %d bytes: the order was not applied" %
                 (len(placed), kind, size, high - low))
        return "%d %s (%d bytes) within %d bytes" % (len(placed), kind, size, high - low)

    if len(functions) < 100:
        fail("only %d functions of the list are in the program" % len(functions))
    report = [spread("functions", functions)]
    objects = sum(len(d) for d in data.values())
    if objects < 100:
        fail("only %d data objects of the list are in the program: run scripts/cgi-start-order" % objects)
    for section in WRITTEN_DATA:
        if not data.get(section):
            fail("no data object of the list lies in %s: run scripts/cgi-start-order" % section)
        report.append(spread("objects of " + section, data[section]))
    print("a static position-independent program, its relocations packed; %d of %d names found; %s" %
          (found, len(names), "; ".join(report)))


if __name__ == "__main__":
    main()
