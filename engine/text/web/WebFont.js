// The browser side of the web build's FontFreeType (FontFreeTypeWeb.cpp): font files from the virtual
// file system become FontFace objects, and glyphs are drawn white on a scratch canvas, whose alpha is
// the coverage handed back to the engine's glyph atlas.
mergeInto(LibraryManager.library, {
  $GMFont: {
    ids: {},      // full path -> id
    names: [],    // id -> CSS family name
    faces: [],    // id -> FontFace
    canvas: null,
    ctx: null,
    current: '',  // the font the context is set to: setting it is dear, so only when it changes
    widths: {},   // font -> {text -> measured width}, for the kerning of a pair

    // Registers the font file at `path`; returns its id, or -1 when the browser refuses it.
    register: function(path) {
      if (path in GMFont.ids) return GMFont.ids[path];
      var bytes;
      try {
        bytes = FS.readFile(path);
      } catch (e) {
        return -1;
      }
      var id = GMFont.names.length;
      var name = 'gmfont' + id;
      var face;
      try {
        face = new FontFace(name, bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength));
        document.fonts.add(face);
        face.load().catch(function() { console.warn('FontFreeType: the browser cannot read "' + path + '"'); });
      } catch (e) {
        return -1;
      }
      GMFont.ids[path] = id;
      GMFont.names.push(name);
      GMFont.faces.push(face);
      return id;
    },

    // Registers every font file below `dir` and calls done() once the browser has loaded them all.
    preload: function(dir, done) {
      var found = [];
      (function walk(d) {
        var names;
        try { names = FS.readdir(d); } catch (e) { return; }
        names.forEach(function(n) {
          if (n === '.' || n === '..') return;
          var p = d + '/' + n;
          var st = FS.stat(p);
          if (FS.isDir(st.mode)) walk(p);
          else if (/\.(ttf|otf)$/i.test(n)) found.push(p);
        });
      })(dir.replace(/\/$/, ''));
      var loads = found.map(function(p) {
        var id = GMFont.register(p);
        return id < 0 ? Promise.resolve() : GMFont.faces[id].loaded.catch(function() {});
      });
      Promise.all(loads).then(function() { done(); });
    },

    context: function(w, h) {
      if (!GMFont.canvas) {
        GMFont.canvas = document.createElement('canvas');
        GMFont.canvas.width = 256;
        GMFont.canvas.height = 256;
        GMFont.ctx = GMFont.canvas.getContext('2d', {willReadFrequently: true});
      }
      if (GMFont.canvas.width < w || GMFont.canvas.height < h) {
        // A resized canvas forgets its font.
        GMFont.canvas.width = Math.max(GMFont.canvas.width, w);
        GMFont.canvas.height = Math.max(GMFont.canvas.height, h);
        GMFont.current = '';
      }
      return GMFont.ctx;
    },

    font: function(id, px) {
      return px + 'px "' + GMFont.names[id] + '"';
    },

    // The context, `w` x `h` at least, set to font `id` at `px`.
    contextFor: function(id, px, w, h) {
      var ctx = GMFont.context(w, h);
      var font = GMFont.font(id, px);
      if (GMFont.current !== font) {
        ctx.font = font;
        GMFont.current = font;
      }
      return ctx;
    },

    width: function(id, px, text) {
      var font = GMFont.font(id, px);
      var known = GMFont.widths[font] || (GMFont.widths[font] = {});
      if (!(text in known)) known[text] = GMFont.contextFor(id, px, 1, 1).measureText(text).width;
      return known[text];
    },
  },
  $GMFont__deps: ['$FS'],
  $GMFont__postset: 'Module["gmFontPreload"] = function(dir, done) { GMFont.preload(dir, done); };',

  gm_font_register__deps: ['$GMFont'],
  gm_font_register: function(path) {
    return GMFont.register(UTF8ToString(path));
  },

  // Draws `codepoint`; writes [width, height, bearingX, bearingY, advance] to `info` (floats) and
  // width × height coverage bytes to `out` (at most `cap`). Returns 1, or 0 when it does not fit.
  gm_font_glyph__deps: ['$GMFont'],
  gm_font_glyph: function(id, px, codepoint, out, cap, info) {
    var ctx = GMFont.contextFor(id, px, 1, 1);
    var ch = String.fromCodePoint(codepoint);
    var m = ctx.measureText(ch);
    var f = info >> 2;
    HEAPF32[f + 4] = m.width;
    var x0 = Math.floor(-m.actualBoundingBoxLeft) - 1;
    var x1 = Math.ceil(m.actualBoundingBoxRight) + 1;
    var top = Math.ceil(m.actualBoundingBoxAscent) + 1;
    var bottom = Math.ceil(m.actualBoundingBoxDescent) + 1;
    var w = x1 - x0, h = top + bottom;
    if (!(w > 2 && h > 2) || /\s/.test(ch)) {
      HEAPF32[f] = 0; HEAPF32[f + 1] = 0; HEAPF32[f + 2] = 0; HEAPF32[f + 3] = 0;
      return 1;
    }
    ctx = GMFont.contextFor(id, px, w, h);
    ctx.clearRect(0, 0, w, h);
    ctx.fillStyle = '#fff';
    ctx.textBaseline = 'alphabetic';
    ctx.textAlign = 'left';
    ctx.fillText(ch, -x0, top);
    var data = ctx.getImageData(0, 0, w, h).data;
    // Trim to the drawn pixels, as a rasteriser's bitmap would be: rows first, then columns within them.
    var minX = w, minY = h, maxX = -1, maxY = -1;
    for (var y = 0; y < h; y++) {
      var rowAt = y * w * 4 + 3;
      var first = -1, last = -1;
      for (var x = 0; x < w; x++) {
        if (data[rowAt + x * 4]) {
          first = x;
          break;
        }
      }
      if (first < 0) continue;
      for (var xr = w - 1; xr >= first; xr--) {
        if (data[rowAt + xr * 4]) {
          last = xr;
          break;
        }
      }
      if (first < minX) minX = first;
      if (last > maxX) maxX = last;
      if (minY > y) minY = y;
      maxY = y;
    }
    if (maxX < 0) {
      HEAPF32[f] = 0; HEAPF32[f + 1] = 0; HEAPF32[f + 2] = 0; HEAPF32[f + 3] = 0;
      return 1;
    }
    var tw = maxX - minX + 1, th = maxY - minY + 1;
    if (tw * th > cap) return 0;
    for (var yy = 0; yy < th; yy++) {
      var row = ((yy + minY) * w + minX) * 4 + 3;
      var dst = out + yy * tw;
      for (var xx = 0; xx < tw; xx++) HEAPU8[dst + xx] = data[row + xx * 4];
    }
    HEAPF32[f] = tw;
    HEAPF32[f + 1] = th;
    HEAPF32[f + 2] = x0 + minX;
    HEAPF32[f + 3] = top - minY;
    return 1;
  },

  // Width of the pair minus the widths of its glyphs: the kerning the browser's shaper applies.
  gm_font_kerning__deps: ['$GMFont'],
  // Each glyph's own width is measured once per font; only the pair is new.
  gm_font_kerning: function(id, px, left, right) {
    var a = String.fromCodePoint(left), b = String.fromCodePoint(right);
    var pair = GMFont.contextFor(id, px, 1, 1).measureText(a + b).width;
    return pair - GMFont.width(id, px, a) - GMFont.width(id, px, b);
  },

  // The font's ascent and descent at `px` as the browser lays it out: [ascent, descent] floats.
  gm_font_metrics__deps: ['$GMFont'],
  gm_font_metrics: function(id, px, info) {
    var m = GMFont.contextFor(id, px, 1, 1).measureText('Hg');
    HEAPF32[info >> 2] = m.fontBoundingBoxAscent || px * 0.8;
    HEAPF32[(info >> 2) + 1] = m.fontBoundingBoxDescent || px * 0.2;
  },
});
