// The page side of the web host (WebHost.cpp), run inside the module before the game starts: the
// persistent folder, the canvas layout and presentation, input, downloads, and the `glyphmaze` debug hook
// that tests and curious players can use from the console.
(function() {
  var canvas = document.getElementById('screen');
  var statusLine = document.getElementById('status');
  var ctx2d = canvas.getContext('2d', {alpha: false});
  var image = null;
  var launched = false;
  // The game is laid out in 720 × 1280 points; more pixels than this only cost drawing time.
  var kMaxFrameHeight = 1280;
  var frameW = 720, frameH = 1280;

  function say(text) {
    if (!statusLine) return;
    statusLine.textContent = text;
    statusLine.style.display = text ? 'block' : 'none';
  }

  Module['print'] = function(text) { console.log(text); };
  Module['printErr'] = function(text) { console.warn(text); };
  Module['setStatus'] = function(text) { if (!launched) say(text ? 'Loading… ' + text.replace(/^Downloading data\.\.\. /, '') : ''); };
  Module['onAbort'] = function(what) { say('Glyphmaze stopped: ' + what); };

  // The writable folder lives on IndexedDB; it is loaded before main() runs.
  Module['preRun'] = Module['preRun'] || [];
  Module['preRun'].push(function() {
    FS.mkdir('/data');
    FS.mount(IDBFS, {}, '/data');
    addRunDependency('gm-store');
    FS.syncfs(true, function(err) {
      if (err) console.warn('UserDefault: the browser storage cannot be read (' + err + '); progress lasts this visit only');
      removeRunDependency('gm-store');
    });
  });

  // A portrait 9:16 canvas as large as the window allows, backed by device pixels up to the cap.
  function layout() {
    var vw = window.innerWidth, vh = window.innerHeight;
    var cssH = Math.min(vh, vw * 16 / 9), cssW = cssH * 9 / 16;
    canvas.style.width = Math.round(cssW) + 'px';
    canvas.style.height = Math.round(cssH) + 'px';
    var dpr = window.devicePixelRatio || 1;
    frameH = Math.max(16, Math.min(kMaxFrameHeight, Math.round(cssH * dpr)));
    frameW = Math.max(9, Math.round(frameH * 9 / 16));
  }

  Module['gmPresent'] = function(pixels, w, h) {
    if (canvas.width !== w || canvas.height !== h) {
      canvas.width = w;
      canvas.height = h;
    }
    image = new ImageData(pixels, w, h);  // a view of the frame buffer; putImageData copies it
    ctx2d.putImageData(image, 0, 0);
  };

  Module['gmPrepare'] = function() {
    say('Loading fonts…');
    Module['gmFontPreload']('/res', function() {
      layout();
      launched = true;
      say('');
      Module['_gm_launch'](frameW, frameH);
    });
  };

  Module['gmEnded'] = function() {
    say('Thanks for playing. Reload the page to play again.');
  };

  Module['gmDownloads'] = [];
  Module['gmOfferDownload'] = function(path, name) {
    var bytes;
    try { bytes = FS.readFile(path); } catch (e) { return console.warn('Web: no file ' + path + ' to download'); }
    var url = URL.createObjectURL(new Blob([bytes], {type: /\.png$/i.test(name) ? 'image/png' : 'application/octet-stream'}));
    var a = document.createElement('a');
    a.href = url;
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    Module['gmDownloads'].push(name);
    setTimeout(function() { URL.revokeObjectURL(url); }, 60000);
  };

  // --- input: pointers (mouse, pen, touch) become the engine's touches, Escape its Back key.
  function toFrame(clientX, clientY) {
    var r = canvas.getBoundingClientRect();
    return [(clientX - r.left) * canvas.width / r.width, (clientY - r.top) * canvas.height / r.height];
  }

  function unlockAudio() {
    if (Module['gmAudioUnlock']) Module['gmAudioUnlock']();
  }

  var touchIds = {};  // browser pointer id -> small engine touch id
  function touchId(pointerId) {
    if (pointerId in touchIds) return touchIds[pointerId];
    var used = {};
    for (var k in touchIds) used[touchIds[k]] = true;
    var id = 0;
    while (used[id]) id++;
    return (touchIds[pointerId] = id);
  }

  function send(phase, pointerId, clientX, clientY) {
    if (!launched) return;
    var p = toFrame(clientX, clientY);
    Module['_gm_touch'](phase, touchId(pointerId), p[0], p[1]);
    if (phase >= 2) delete touchIds[pointerId];
  }

  if (window.PointerEvent) {
    canvas.addEventListener('pointerdown', function(e) {
      unlockAudio();
      if (e.pointerType === 'mouse' && e.button !== 0) return;
      if (e.pointerId in touchIds) return;
      try { canvas.setPointerCapture(e.pointerId); } catch (err) {}
      send(0, e.pointerId, e.clientX, e.clientY);
      e.preventDefault();
    });
    canvas.addEventListener('pointermove', function(e) {
      if (e.pointerId in touchIds) send(1, e.pointerId, e.clientX, e.clientY);
    });
    canvas.addEventListener('pointerup', function(e) {
      if (e.pointerId in touchIds) send(2, e.pointerId, e.clientX, e.clientY);
    });
    canvas.addEventListener('pointercancel', function(e) {
      if (e.pointerId in touchIds) send(3, e.pointerId, e.clientX, e.clientY);
    });
  } else {
    // Browsers without pointer events: touch events, and the mouse as touch "mouse".
    var touches = function(phase) {
      return function(e) {
        if (phase === 0) unlockAudio();
        for (var i = 0; i < e.changedTouches.length; i++) {
          var t = e.changedTouches[i];
          if (phase === 0 || ('t' + t.identifier) in touchIds) send(phase, 't' + t.identifier, t.clientX, t.clientY);
        }
        e.preventDefault();
      };
    };
    canvas.addEventListener('touchstart', touches(0), {passive: false});
    canvas.addEventListener('touchmove', touches(1), {passive: false});
    canvas.addEventListener('touchend', touches(2), {passive: false});
    canvas.addEventListener('touchcancel', touches(3), {passive: false});
    canvas.addEventListener('mousedown', function(e) { unlockAudio(); if (e.button === 0) send(0, 'mouse', e.clientX, e.clientY); });
    window.addEventListener('mousemove', function(e) { if ('mouse' in touchIds) send(1, 'mouse', e.clientX, e.clientY); });
    window.addEventListener('mouseup', function(e) { if ('mouse' in touchIds) send(2, 'mouse', e.clientX, e.clientY); });
  }
  canvas.addEventListener('contextmenu', function(e) { e.preventDefault(); });

  // Typing keys: letters, Backspace, Tab and Enter, as character codes; shortcuts keep their meaning.
  function typingCode(e) {
    if (e.ctrlKey || e.altKey || e.metaKey) return 0;
    if (e.key.length === 1 && /[a-zA-Z]/.test(e.key)) return e.key.charCodeAt(0);
    return {Backspace: 8, Tab: 9, Enter: 13}[e.key] || 0;
  }
  window.addEventListener('keydown', function(e) {
    unlockAudio();
    if (e.key === 'Escape' && !e.repeat && launched) Module['_gm_key_back'](1);
    var code = typingCode(e);
    if (code && launched) {
      if (!e.repeat) Module['_gm_key'](code, 1);
      e.preventDefault();  // Tab would leave the page's canvas, Backspace may leave the page
    }
  });
  window.addEventListener('keyup', function(e) {
    if (e.key === 'Escape' && launched) Module['_gm_key_back'](0);
    var code = typingCode(e);
    if (code && launched) Module['_gm_key'](code, 0);
  });
  window.addEventListener('resize', function() {
    if (!launched) return;
    layout();
    Module['_gm_resize'](frameW, frameH);
  });
  document.addEventListener('visibilitychange', function() {
    if (launched) Module['_gm_visible'](document.hidden ? 0 : 1);
  });
  // Writes are synced as they happen; this only catches one still queued when the page goes away.
  window.addEventListener('pagehide', function() {
    var st = Module['gmStoreSync'];
    if (st && st.synced !== st.writes && !st.busy) FS.syncfs(false, function() {});
  });

  // --- the debug hook: the game's state with positions in page (client) coordinates.
  window.glyphmaze = {
    state: function() {
      if (!launched) return {running: false};
      var s = JSON.parse(UTF8ToString(Module['_gm_debug_state']()));
      var r = canvas.getBoundingClientRect();
      s.canvas = {x: r.left, y: r.top, width: r.width, height: r.height};
      function page(p) { return p && {x: r.left + p[0] * r.width / canvas.width, y: r.top + p[1] * r.height / canvas.height}; }
      if (s.playNow) s.playNow = page(s.playNow);
      if (s.tapToContinue) s.tapToContinue = page(s.tapToContinue);
      if (s.swipe) s.swipe = s.swipe.map(page);
      return s;
    },
    // Where the shown node with this image (file or frame name suffix) or text is, or null.
    find: function(what) {
      if (!launched) return null;
      var text = UTF8ToString(Module['ccall']('gm_debug_find', 'number', ['string'], [what]));
      if (!text) return null;
      var p = JSON.parse(text), r = canvas.getBoundingClientRect();
      return {x: r.left + p[0] * r.width / canvas.width, y: r.top + p[1] * r.height / canvas.height};
    },
    // True when every write to the store has reached the browser's storage.
    storeSynced: function() {
      var st = Module['gmStoreSync'];
      return !st || (st.synced === st.writes && !st.busy);
    },
    downloads: function() { return Module['gmDownloads'].slice(); },
    audio: function() { return Module['gmAudioState'] ? Module['gmAudioState']() : null; },
  };
})();
