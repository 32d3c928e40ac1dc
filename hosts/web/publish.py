#!/usr/bin/env python3
"""Publishes the browser build: turns the linked program (glyphmaze.js, glyphmaze.wasm) and the desktop
build's resource folder into the static page folder a web host serves.

    publish.py --link DIR --res DIR --src hosts/web --manifest tools/assets/manifest.txt --out build/web

What it writes into --out (and nothing else stays there):
  index.html, sw.js          the page and its service worker; never cached by the browser (no-cache)
  NAME.HASH.EXT              every other file, named after its content, so a host may cache it for ever
  NAME.HASH.EXT.br / .gz     the same, compressed, wherever that makes it smaller
  licenses/                  the licences of the fonts the page carries

The resources go into three packages, loaded in this order: "start" (everything the loading scene and
the home screen read), "rest" (the other pictures and effects, loaded once the home screen shows) and
"music"; the larger picture sets (the resource folder's "2x/" and "3x/") each go into a package of their
own ("set2", "set3"), of which the page fetches only the one the frame's scale asks for, after "rest".
The loading scene loads every sprite sheet; a sheet no frame of which the home screen shows starts as
a blank stand-in of its size (a few hundred bytes), one some of whose frames it shows as a stand-in
holding only those, and the whole picture comes with "rest" under SWAP_DIR, from where the page moves
it into place and has the game read it into the texture it made (input waits for "rest", so no other
screen sees a stand-in). The chapter levels start with their first lines (HEAD_LINES) and the
dictionary comes with "rest" too. The logo and the loading background are separate files, because the
page shows them itself while the program loads; the page then hands them to the game (the background
as the pipeline's 256-colour copy, web/login_bg1.png). Text files that are one base64 string (the
level files) travel decoded under BASE64_DIR and the page encodes them again. PNG pictures are stored
with their image data uncompressed (still valid PNG files): the host's brotli compresses the whole
package better than each file's own deflate would. The fonts keep only the characters the game can
show.
"""
import argparse
import base64
import binascii
import gzip
import hashlib
import json
import os
import plistlib
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

# The files the page shows itself and hands to the game: resource path -> the game's name for it. The
# loading background is the browser's copy (256 colours, far fewer bytes), which stands for the game's.
PAGE_FILES = {'logo.png': 'logo.png', 'web/login_bg1.png': 'login_bg1.png'}
MUSIC = ['sound/background.mp3']
# Effects the home screen plays (its buttons' click).
START_SOUNDS = ['sound/button.mp3']
# Texts only the board reads (the dictionary of extra words): no tap reaches it before "rest" is in.
LATER_TEXTS = ['lang/words.txt']
START_SCREENS = {'loading', 'home', 'all'}
# Latin text, the typographic punctuation and the few symbols the game's texts use.
FONT_UNICODES = ('U+0020-007E,U+00A0-00FF,U+0131,U+0152-0153,U+2013-2014,U+2018-201E,U+2022,U+2026,'
                 'U+2039-203A,U+20AC,U+2122,U+2190-2193,U+2212')
SWAP_DIR = '__later__'
# The larger picture sets: folder in the resource root -> package.
PICTURE_SETS = {'2x/': 'set2', '3x/': 'set3'}
# Text files that are one base64 string (the level files) travel decoded, which compresses better; the
# page encodes them again before the game starts.
BASE64_DIR = '__base64__'
# Level files whose first lines are all the start needs (the game reads the lines up to the player's
# level + 29 at launch and the rest of the file when a later level is asked for, which only a tap does):
# the start package carries that many lines, "rest" the whole file, which replaces them as it arrives.
HEAD_LINES = {'_glyphmaze2.txt': 100}
COMPRESSED_TYPES = ('.js', '.wasm', '.data', '.html', '.webmanifest', '.png', '.json', '.txt')


def fail(message):
    print('publish: ' + message, file=sys.stderr)
    sys.exit(1)


def digest(data):
    return hashlib.sha256(data).hexdigest()[:10]


def hashed_name(name, data):
    stem, ext = os.path.splitext(os.path.basename(name))
    return '%s.%s%s' % (stem, digest(data), ext)


def png_chunks(data):
    pos = 8
    while pos + 8 <= len(data):
        length = struct.unpack('>I', data[pos:pos + 4])[0]
        kind = data[pos + 4:pos + 8]
        yield kind, data[pos + 8:pos + 8 + length]
        pos += 12 + length


def png_chunk(kind, body):
    return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body) & 0xffffffff)


def stored_png(data):
    """The same picture with its image data in stored (uncompressed) deflate blocks."""
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        return data
    chunks = list(png_chunks(data))
    raw = zlib.decompress(b''.join(body for kind, body in chunks if kind == b'IDAT'))
    out, written = [data[:8]], False
    for kind, body in chunks:
        if kind == b'IDAT':
            if not written:
                out.append(png_chunk(b'IDAT', zlib.compress(raw, 0)))
                written = True
        else:
            out.append(png_chunk(kind, body))
    return b''.join(out)


def png_size(data):
    return struct.unpack('>II', data[16:24])


def blank_png(width, height):
    """A fully transparent picture of that size: one-bit grey whose single shade is transparent."""
    row = b'\0' * (1 + (width + 7) // 8)
    ihdr = struct.pack('>IIBBBBB', width, height, 1, 0, 0, 0, 0)
    return b''.join([b'\x89PNG\r\n\x1a\n', png_chunk(b'IHDR', ihdr), png_chunk(b'tRNS', b'\0\0'),
                     png_chunk(b'IDAT', zlib.compress(row * height, 9)), png_chunk(b'IEND', b'')])


def frames_only_png(data, rects):
    """The same RGBA picture with every texel outside `rects` ((x, y, w, h) in texels) transparent, its
    image data stored; None when the picture is not 8-bit RGBA with unfiltered rows (what the asset
    pipeline writes)."""
    width, height = png_size(data)
    chunks = list(png_chunks(data))
    ihdr = next(body for kind, body in chunks if kind == b'IHDR')
    if ihdr[8:13] != bytes([8, 6, 0, 0, 0]):
        return None
    raw = zlib.decompress(b''.join(body for kind, body in chunks if kind == b'IDAT'))
    stride = 1 + width * 4
    if len(raw) != stride * height or any(raw[y * stride] for y in range(height)):
        return None
    out = bytearray(len(raw))
    for x, y, w, h in rects:
        x0, x1 = max(0, x), min(width, x + w)
        for row in range(max(0, y), min(height, y + h)):
            at = row * stride + 1
            out[at + 4 * x0:at + 4 * x1] = raw[at + 4 * x0:at + 4 * x1]
    parts, written = [data[:8]], False
    for kind, body in chunks:
        if kind != b'IDAT':
            parts.append(png_chunk(kind, body))
        elif not written:
            parts.append(png_chunk(b'IDAT', zlib.compress(bytes(out), 0)))
            written = True
    return b''.join(parts)


def sheet_rects(plist_path, names):
    """The texel rectangles of the frames `names` in a sheet description, each with a margin of two
    texels (its one-texel border of edge copies and one more for filtering)."""
    with open(plist_path, 'rb') as f:
        frames = plistlib.load(f).get('frames', {})
    rects = []
    for name in sorted(names & set(frames)):
        x, y, w, h = (int(v) for v in re.findall(r'-?\d+', frames[name]['frame']))
        if frames[name].get('rotated'):
            w, h = h, w
        rects.append((x - 2, y - 2, w + 4, h + 4))
    return rects


def base64_payload(data):
    """The bytes `data` encodes when it is exactly one standard base64 string, else None."""
    try:
        decoded = base64.b64decode(data, validate=True)
    except (binascii.Error, ValueError):
        return None
    return decoded if decoded and base64.b64encode(decoded) == data else None


def subset_font(path, out):
    subprocess.run([sys.executable, '-m', 'fontTools.subset', path, '--output-file=' + out,
                    '--unicodes=' + FONT_UNICODES, "--layout-features=*", '--no-hinting'],
                   check=True, stderr=subprocess.DEVNULL)


def read_manifest(manifest):
    """The image files the loading scene or the home screen shows, the sheets (texture file names) none
    of whose frames they show, and the sheets only some of whose frames they show (texture file name ->
    description file, names of the frames shown)."""
    images, sheets, shown, hidden = set(), {}, {}, set()
    with open(manifest, encoding='utf-8') as f:
        for line in f:
            fields = line.split('#', 1)[0].split()
            if len(fields) >= 3 and fields[0] == 'sheet':
                sheets[fields[2]] = fields[1]
            elif len(fields) >= 6 and fields[0] == 'frame':
                if START_SCREENS & set(fields[5].split(',')):
                    shown.setdefault(fields[1], set()).add(fields[2])
                else:
                    hidden.add(fields[1])
            elif len(fields) >= 5 and fields[0] == 'image' and START_SCREENS & set(fields[4].split(',')):
                images.add(fields[1])
    png = {key: os.path.splitext(plist)[0] + '.png' for key, plist in sheets.items()}
    later = {png[key] for key in sheets if key not in shown}
    partly = {png[key]: (sheets[key], shown[key]) for key in sheets if key in shown and key in hidden}
    return images, later, partly


def package_of(rel, start_pictures, res):
    if rel in PAGE_FILES:
        return 'page'
    if rel in PAGE_FILES.values():
        return None
    if rel in MUSIC:
        return 'music'
    if rel.startswith('web/') or rel.endswith('.LICENSE.txt'):
        return None
    for folder, pkg in PICTURE_SETS.items():
        if rel.startswith(folder):
            return None if rel.startswith(folder + 'web/') else pkg
    ext = os.path.splitext(rel)[1].lower()
    if rel in LATER_TEXTS:
        return 'rest'
    if ext in ('.plist', '.ttf', '.otf', '.txt', '.xml') or rel in START_SOUNDS:
        return 'start'
    # The loading scene loads every sheet; a sheet's texture sits beside its description file.
    if ext == '.png' and (rel in start_pictures or os.path.exists(os.path.join(res, rel[:-4] + '.plist'))):
        return 'start'
    return 'rest'


def stage_resources(res, staging, manifest):
    """Copies the resources into one folder per package, transformed for the page. Returns the page
    files and the files that come later under SWAP_DIR."""
    start_pictures, later_sheets, partly_shown = read_manifest(manifest)
    page, swapped, encoded = {}, [], []
    for root, _, files in os.walk(res):
        for name in sorted(files):
            src = os.path.join(root, name)
            rel = os.path.relpath(src, res).replace(os.sep, '/')
            pkg = package_of(rel, start_pictures, res)
            if pkg is None:
                continue
            stand_in = None
            if pkg == 'start' and (rel in later_sheets or rel in partly_shown):
                with open(src, 'rb') as f:
                    data = f.read()
                width, height = png_size(data)
                if rel in later_sheets:
                    stand_in = blank_png(width, height)
                else:
                    plist, names = partly_shown[rel]
                    stand_in = frames_only_png(data, sheet_rects(os.path.join(res, plist), names))
            if stand_in is not None:
                dst = os.path.join(staging, 'start', rel)
                os.makedirs(os.path.dirname(dst), exist_ok=True)
                with open(dst, 'wb') as f:
                    f.write(stand_in)
                swapped.append({'path': '/res/' + rel, 'width': width, 'height': height})
                pkg, rel = 'rest', SWAP_DIR + '/' + rel
            dst = os.path.join(staging, pkg, rel)
            os.makedirs(os.path.dirname(dst), exist_ok=True)
            ext = os.path.splitext(rel)[1].lower()
            if ext in ('.ttf', '.otf'):
                subset_font(src, dst)
            else:
                with open(src, 'rb') as f:
                    data = f.read()
                # A larger set's pictures keep their own deflate: stored, the 2x set would take about
                # 150 MB of the page's memory (its file system) and minutes of brotli at each build, for
                # about a third fewer bytes sent.
                if ext == '.png' and pkg not in PICTURE_SETS.values():
                    data = stored_png(data)
                elif ext == '.txt' and base64_payload(data) is not None:
                    data = base64_payload(data)
                    dst = os.path.join(staging, pkg, BASE64_DIR, rel)
                    os.makedirs(os.path.dirname(dst), exist_ok=True)
                    encoded.append('/res/' + rel)
                    if pkg == 'start' and rel in HEAD_LINES:
                        whole = os.path.join(staging, 'rest', BASE64_DIR, rel)
                        os.makedirs(os.path.dirname(whole), exist_ok=True)
                        with open(whole, 'wb') as f:
                            f.write(data)
                        data = b''.join(line + b'\n' for line in data.split(b'\n')[:HEAD_LINES[rel]])
                with open(dst, 'wb') as f:
                    f.write(data)
            if pkg == 'page':
                page[PAGE_FILES[rel]] = dst
    for rel, name in PAGE_FILES.items():
        if name not in page:
            fail('the resource folder has no ' + rel)
    return page, sorted(swapped, key=lambda e: e['path']), sorted(encoded)


def run_packager(staging, pkg, work):
    src = os.path.join(staging, pkg)
    data, js = os.path.join(work, pkg + '.data'), os.path.join(work, pkg + '.js')
    packager = os.environ.get('EMSCRIPTEN_FILE_PACKAGER', '/usr/share/emscripten/tools/file_packager.py')
    # Its reminder to build the program with FORCE_FILESYSTEM (hosts/web/CMakeLists.txt does) is noise;
    # what it says when it fails is not.
    done = subprocess.run([sys.executable, packager, data, '--preload', src + '@/res', '--js-output=' + js,
                           '--no-node'], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if done.returncode != 0:
        fail('the file packager failed for %s:\n%s' % (pkg, done.stderr))
    return data, js


def compress_beside(path, force):
    """Writes path.gz and path.br where they come out smaller (kept when already there)."""
    if not path.endswith(COMPRESSED_TYPES):
        return
    with open(path, 'rb') as f:
        data = f.read()
    for ext in ('.gz', '.br'):
        out = path + ext
        if os.path.exists(out) and not force:
            continue
        if ext == '.gz':
            packed = gzip.compress(data, 9, mtime=0)
        else:
            packed = subprocess.run(['brotli', '-c', '-q', '11', '-w', '24', path], check=True,
                                    stdout=subprocess.PIPE).stdout
        if len(packed) < len(data) * 0.95:
            with open(out + '.part', 'wb') as f:  # a build stopped half-way leaves no truncated copy
                f.write(packed)
            os.replace(out + '.part', out)
        elif os.path.exists(out):
            os.remove(out)


def main():
    p = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    p.add_argument('--link', required=True, help='folder with the linked glyphmaze.js and glyphmaze.wasm')
    p.add_argument('--res', required=True, help='the desktop build\'s resource folder')
    p.add_argument('--src', required=True, help='hosts/web (index.html, sw.js)')
    p.add_argument('--manifest', required=True, help='tools/assets/manifest.txt')
    p.add_argument('--out', required=True)
    args = p.parse_args()
    if not shutil.which('brotli'):
        fail('brotli is not installed (scripts/web installs it)')

    work = tempfile.mkdtemp(prefix='glyphmaze-publish-')
    try:
        staging = os.path.join(work, 'stage')
        page_files, swapped, encoded = stage_resources(args.res, staging, args.manifest)
        sources = {'glyphmaze.js': os.path.join(args.link, 'glyphmaze.js'),
                   'glyphmaze.wasm': os.path.join(args.link, 'glyphmaze.wasm')}
        for pkg in ('start', 'rest', 'music') + tuple(PICTURE_SETS.values()):
            if not os.path.isdir(os.path.join(staging, pkg)):
                continue  # a resource folder without that set
            data, js = run_packager(staging, pkg, work)
            sources[pkg + '.data'], sources[pkg + '.js'] = data, js
        sources.update(page_files)
        for size in ('180', '192', '512', 'maskable-512'):
            sources['icon-%s.png' % size] = os.path.join(args.res, 'web', 'icon-%s.png' % size)

        os.makedirs(args.out, exist_ok=True)
        files, written = {}, set()

        def publish(name, data):
            url = hashed_name(name, data)
            path = os.path.join(args.out, url)
            if not os.path.exists(path):
                with open(path + '.part', 'wb') as f:
                    f.write(data)
                os.replace(path + '.part', path)
            compress_beside(path, False)
            files[name] = {'url': url, 'size': len(data)}
            written.update({url, url + '.gz', url + '.br'})
            return url

        for name, src in sources.items():
            if not os.path.exists(src):
                fail('missing ' + src)
            with open(src, 'rb') as f:
                publish(name, f.read())

        manifest = {
            'name': 'Glyphmaze', 'short_name': 'Glyphmaze',
            'description': 'Swipe across letter tiles to find the hidden words.',
            'start_url': './', 'scope': './', 'display': 'standalone', 'orientation': 'portrait',
            'background_color': '#f3d19c', 'theme_color': '#d69e60',
            'icons': [{'src': files['icon-192.png']['url'], 'sizes': '192x192', 'type': 'image/png'},
                      {'src': files['icon-512.png']['url'], 'sizes': '512x512', 'type': 'image/png'},
                      {'src': files['icon-maskable-512.png']['url'], 'sizes': '512x512', 'type': 'image/png',
                       'purpose': 'maskable'}],
        }
        publish('manifest.webmanifest', json.dumps(manifest, indent=1).encode())

        version = digest(json.dumps(sorted(f['url'] for f in files.values())).encode())
        with open(os.path.join(args.src, 'index.html'), encoding='utf-8') as f:
            html = f.read()
        html = html.replace('/*@FILES@*/null', json.dumps(files, sort_keys=True)).replace('@VERSION@', version)
        html = html.replace('/*@SWAPPED@*/[]', json.dumps(swapped)).replace('@SWAP_DIR@', '/res/' + SWAP_DIR)
        html = html.replace('/*@ENCODED@*/[]', json.dumps(encoded)).replace('@BASE64_DIR@', '/res/' + BASE64_DIR)
        for name, entry in files.items():
            html = html.replace('@' + name + '@', entry['url'])
        with open(os.path.join(args.src, 'sw.js'), encoding='utf-8') as f:
            sw = f.read()
        # The larger sets are kept by the page once fetched: a phone keeps only the set it uses.
        precache = sorted(f['url'] for n, f in files.items()
                          if not n.startswith('icon-') and n.split('.')[0] not in PICTURE_SETS.values())
        sets = sorted(f['url'] for n, f in files.items() if n.split('.')[0] in PICTURE_SETS.values())
        sw = sw.replace('@VERSION@', version).replace('/*@PRECACHE@*/[]', json.dumps(precache))
        sw = sw.replace('/*@SETS@*/[]', json.dumps(sets))
        for name, text in (('index.html', html), ('sw.js', sw)):
            path = os.path.join(args.out, name)
            with open(path, 'w', encoding='utf-8') as f:
                f.write(text)
            compress_beside(path, True)
            written.update({name, name + '.gz', name + '.br'})

        licences = os.path.join(args.out, 'licenses')
        os.makedirs(licences, exist_ok=True)
        fonts = os.path.join(args.res, 'fonts')
        for name in sorted(os.listdir(fonts)):
            if name.endswith('.LICENSE.txt'):
                shutil.copyfile(os.path.join(fonts, name), os.path.join(licences, name))
                written.add('licenses/' + name)
        for root, _, names in os.walk(args.out):
            for name in names:
                rel = os.path.relpath(os.path.join(root, name), args.out).replace(os.sep, '/')
                if rel not in written:
                    os.remove(os.path.join(root, name))
        total = sum(f['size'] for f in files.values())
        print('publish: %s (version %s, %d files, %.1f MB before compression)' % (args.out, version, len(files),
                                                                                total / 1e6))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    main()
