#!/usr/bin/env python3
"""Writes the small PNG and property-list fixtures of the rendering tests (run once; outputs are committed).

trimmed_source.png  a 20 x 14 picture whose visible part is the 12 x 9 block at (3, 2)
sheet_rotated.png   an atlas holding that block turned 90 degrees clockwise at (10, 4), and an 8 x 8 block
sheet_rotated.plist format-2 description of both frames
premult.png         2 x 1 texels stored premultiplied, for a sheet marked premultiplyAlpha
bad files           truncated.png, not_a_png.png, bad.plist, outside.plist
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def png(path, w, h, pixels):
    rows = b"".join(b"\x00" + bytes(v for px in pixels[y * w:(y + 1) * w] for v in px) for y in range(h))

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xffffffff)

    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")
    with open(os.path.join(HERE, path), "wb") as f:
        f.write(data)
    return data


def content(x, y):  # the visible block, asymmetric so a wrong rotation shows
    return (40 + x * 17, 30 + y * 24, 200 if (x + y) % 3 == 0 else 60, 255 if x != 11 else 128)


W, H, CX, CY, CW, CH = 20, 14, 3, 2, 12, 9
src = [(0, 0, 0, 0)] * (W * H)
for y in range(CH):
    for x in range(CW):
        src[(CY + y) * W + CX + x] = content(x, y)
png("trimmed_source.png", W, H, src)

AW, AH, RX, RY = 32, 32, 10, 4
atlas = [(0, 0, 0, 0)] * (AW * AH)
for y in range(8):
    for x in range(8):
        atlas[y * AW + x] = (255, 0, 0, 255)
# Turned clockwise: rotated[y][x] = content[h-1-x][y]; the rotated block is CH wide and CW tall.
for y in range(CW):
    for x in range(CH):
        atlas[(RY + y) * AW + RX + x] = content(y, CH - 1 - x)
png("sheet_rotated.png", AW, AH, atlas)

plist = """<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
    <key>frames</key>
    <dict>
        <key>plain.png</key>
        <dict>
            <key>frame</key><string>{{0,0},{8,8}}</string>
            <key>offset</key><string>{0,0}</string>
            <key>rotated</key><false/>
            <key>sourceColorRect</key><string>{{0,0},{8,8}}</string>
            <key>sourceSize</key><string>{8,8}</string>
        </dict>
        <key>trimmed.png</key>
        <dict>
            <key>frame</key><string>{{10,4},{12,9}}</string>
            <key>offset</key><string>{-1,0.5}</string>
            <key>rotated</key><true/>
            <key>sourceColorRect</key><string>{{3,2},{12,9}}</string>
            <key>sourceSize</key><string>{20,14}</string>
        </dict>
    </dict>
    <key>metadata</key>
    <dict>
        <key>format</key><integer>2</integer>
        <key>textureFileName</key><string>sheet_rotated.png</string>
        <key>size</key><string>{32,32}</string>
    </dict>
</dict>
</plist>
"""
with open(os.path.join(HERE, "sheet_rotated.plist"), "w") as f:
    f.write(plist)

# Premultiplied texels: (100, 50, 0, 128) is already colour x alpha.
png("premult.png", 2, 1, [(100, 50, 0, 128), (255, 255, 255, 255)])
with open(os.path.join(HERE, "premult.plist"), "w") as f:
    f.write("""<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>frames</key><dict>
    <key>p.png</key><dict><key>frame</key><string>{{0,0},{2,1}}</string><key>offset</key><string>{0,0}</string>
      <key>sourceSize</key><string>{2,1}</string></dict>
  </dict>
  <key>metadata</key><dict><key>format</key><integer>1</integer><key>premultiplyAlpha</key><true/></dict>
</dict></plist>
""")

good = png("bad_source.png", 4, 4, [(1, 2, 3, 255)] * 16)
os.remove(os.path.join(HERE, "bad_source.png"))
with open(os.path.join(HERE, "truncated.png"), "wb") as f:
    f.write(good[: len(good) // 2])
with open(os.path.join(HERE, "not_a_png.png"), "wb") as f:
    f.write(b"GIF89a this is not a PNG at all\n")
with open(os.path.join(HERE, "bad.plist"), "w") as f:
    f.write("<?xml version=\"1.0\"?><plist><dict><key>frames</key><dict><key>x.png</key>")
with open(os.path.join(HERE, "outside.plist"), "w") as f:
    f.write("""<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>frames</key><dict>
    <key>inside.png</key><dict><key>frame</key><string>{{0,0},{8,8}}</string></dict>
    <key>outside.png</key><dict><key>frame</key><string>{{30,30},{8,8}}</string></dict>
    <key>negative.png</key><dict><key>frame</key><string>{{-4,0},{8,8}}</string></dict>
    <key>empty.png</key><dict><key>frame</key><string>{{0,0},{0,8}}</string></dict>
    <key>garbage.png</key><dict><key>frame</key><string>not a rect</string></dict>
  </dict>
  <key>metadata</key><dict><key>format</key><integer>1</integer><key>textureFileName</key><string>sheet_rotated.png</string></dict>
</dict></plist>
""")


def raw_png(path, w, h, bit_depth, color_type, rows, extra=b""):
    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xffffffff)

    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, bit_depth, color_type, 0, 0, 0))
    data += extra + chunk(b"IDAT", zlib.compress(b"".join(b"\x00" + r for r in rows), 9)) + chunk(b"IEND", b"")
    with open(os.path.join(HERE, path), "wb") as f:
        f.write(data)


def plte_chunk(tag, data):
    return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xffffffff)


# Other colour types, 2 x 2 each; the test knows the expected RGBA of pixel (1, 0).
raw_png("grey1.png", 2, 2, 1, 0, [bytes([0b01000000]), bytes([0b10000000])])  # (1,0) white
raw_png("greyalpha.png", 2, 2, 8, 4, [bytes([10, 255, 200, 100]), bytes([0, 0, 0, 0])])  # (1,0) 200,200,200,100
raw_png("palette.png", 2, 2, 8, 3, [bytes([0, 1]), bytes([1, 0])],
        plte_chunk(b"PLTE", bytes([255, 0, 0, 0, 0, 255])) + plte_chunk(b"tRNS", bytes([255, 77])))  # (1,0) 0,0,255,77
raw_png("rgb16.png", 2, 2, 16, 2, [bytes([0, 0, 0, 0, 0, 0, 0x12, 0x34, 0x80, 0x00, 0xff, 0xff]), bytes(12)])
# (1,0) 18,128,255,255

# A three-glyph bitmap font: "A" a hollow box, "B" a filled box, "C" a diagonal; page 24 x 8.
page = [(0, 0, 0, 0)] * (24 * 8)
for y in range(8):
    for x in range(6):
        if x in (0, 5) or y in (0, 7):
            page[y * 24 + x] = (255, 255, 255, 255)
        page[y * 24 + 8 + x] = (255, 200, 0, 255)
        if abs(x - y * 6 // 8) < 1:
            page[y * 24 + 16 + x] = (0, 255, 255, 255)
png("bmfont.png", 24, 8, page)
with open(os.path.join(HERE, "bmfont.fnt"), "w") as f:
    f.write("""info face="Blocks" size=8 bold=0 italic=0 charset="" unicode=1 stretchH=100 smooth=0 aa=1 padding=0,0,0,0 spacing=1,1
common lineHeight=10 base=8 scaleW=24 scaleH=8 pages=1 packed=0
page id=0 file="bmfont.png"
chars count=4
char id=65 x=0 y=0 width=6 height=8 xoffset=0 yoffset=1 xadvance=7 page=0 chnl=15
char id=66 x=8 y=0 width=6 height=8 xoffset=0 yoffset=1 xadvance=7 page=0 chnl=15
char id=67 x=16 y=0 width=6 height=8 xoffset=0 yoffset=1 xadvance=7 page=0 chnl=15
char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=4 page=0 chnl=15
kernings count=1
kerning first=65 second=66 amount=-1
""")
with open(os.path.join(HERE, "bad.fnt"), "w") as f:
    f.write("""common lineHeight=10 base=8 pages=1
page id=0 file="bmfont.png"
char id=65 x=20 y=0 width=60 height=8 xadvance=7 page=0
char id=66 x=0 y=0 width=6 height=8 xadvance=7 page=3
char id=oops
""")


def interlaced_png(path, w, h, pixels):
    """RGBA8 with Adam7 interlacing: each pass's pixels as their own rows, empty passes left out."""
    passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
    raw = b""
    for sx, sy, dx, dy in passes:
        for y in range(sy, h, dy):
            row = [pixels[y * w + x] for x in range(sx, w, dx)]
            if row:
                raw += b"\x00" + bytes(v for px in row for v in px)
    data = b"\x89PNG\r\n\x1a\n" + plte_chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 1))
    data += plte_chunk(b"IDAT", zlib.compress(raw, 9)) + plte_chunk(b"IEND", b"")
    with open(os.path.join(HERE, path), "wb") as f:
        f.write(data)


# 5 x 5, alpha from clear to opaque across the picture: (x, y) = (40 x + 10, 50 y + 5, 200, min(255, 55 x + 15 y)).
interlaced_png("interlaced.png", 5, 5, [(40 * x + 10, 50 * y + 5, 200, min(255, 55 * x + 15 * y))
                                          for y in range(5) for x in range(5)])
